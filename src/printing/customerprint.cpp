/*
 * Builds the SQL texts and headings the customer print form needs and ties each report to its
 * layout. The ticked kana rows become a condition with one parenthesis left open, which
 * customerListCommand closes before adding the order. The list commands are SHAPE texts that hang
 * work table rows under each customer by a pair of keys, so those tables must be filled before a
 * command is run. The display procedures at the end differ just in the layout they pass on.
 */
#include "printing/customerprint.h"

#include "printing/customerlayouts.h"

namespace printing {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// The condition of each kana row on the reading of the display name; each ends with a blank.
const std::array<QString, kKanaRows>& kanaRowConditions() {
    // The entries stand in the same order as kanaRowCaptions and the form's boxes, since one index
    // serves all three. Each pattern tests the first character of the reading.
    static const std::array<QString, kKanaRows> c = {
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[あ-おぁ-ぉｱ-ｵｧ-ｫ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ｶ-ｺ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ｻ-ｿ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾀ-ﾄ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾅ-ﾉ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾊ-ﾎ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾏ-ﾓ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾔ-ﾖ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾗ-ﾛ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ﾜ-ﾝ]%' "),
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[A-Z]%' "),
        // Every other reading: none of the rows above.
        s("ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ｱ-ｵ]%' ") +
            s("and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ｶ-ｺ]%' and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ｻ-ｿ]%' ") +
            s("and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾀ-ﾄ]%' and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾅ-ﾉ]%' ") +
            s("and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾊ-ﾎ]%' and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾏ-ﾓ]%' ") +
            s("and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾔ-ﾖ]%' and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾗ-ﾛ]%' ") +
            s("and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!ﾜ-ﾝ]%' and ユーザー.表示名ﾌﾘｶﾞﾅ Like '[!A-Z]%' "),
    };
    return c;
}

}  // namespace

const std::array<QString, kKanaRows>& kanaRowCaptions() {
    static const std::array<QString, kKanaRows> c = {s("あ行"), s("か行"), s("さ行"), s("た行"),
                                                     s("な行"), s("は行"), s("ま行"), s("や行"),
                                                     s("ら行"), s("わ行"), s("ABC"),  s("他行")};
    return c;
}

// With あ行 and ABC ticked, the heading is "あ行 ABC " and the condition is " WHERE ((", the two tests
// joined by "or ", then ") and Y印字 =1 ".
CustomerListChoice customerListChoice(const std::array<bool, kKanaRows>& ticked) {
    int count = 0;
    for (bool t : ticked) count += t ? 1 : 0;
    // This is wider than joining all twelve tests: a customer with an empty reading matches none
    // of the patterns but is listed here.
    if (count == kKanaRows) return {s(" WHERE (Y印字 =1 "), s("全ユーザー")};
    // The inner parenthesis keeps the "or" chain together. Without it, "and Y印字 =1" would apply to
    // the last ticked row alone.
    CustomerListChoice c{s(" WHERE (("), QString()};
    bool first = true;
    for (int i = 0; i < kKanaRows; ++i) {
        if (!ticked[static_cast<size_t>(i)]) continue;
        if (!first) c.condition += s("or ");
        first = false;
        // The last row's test is a chain of "and" terms without parentheses of its own, which is
        // fine here because "and" binds tighter than "or".
        c.condition += kanaRowConditions()[static_cast<size_t>(i)];
        c.title += kanaRowCaptions()[static_cast<size_t>(i)] + s(" ");
    }
    c.condition += s(") and Y印字 =1 ");
    return c;
}

// The added parenthesis closes the condition, and the order must come after it.
QString customerListCommand(const QString& condition, const QString& order, const QString& order2) {
    return s("SHAPE {SELECT * FROM ユーザー ") + condition + s(")") + order + order2 +
           s(" }  AS ユーザーリスト APPEND ({SELECT * FROM `２印刷自由項目内容`}  AS 印刷自由項目内容リスト "
             "RELATE 'ﾕｰｻﾞｰID' TO '上部連結','ﾕｰｻﾞｰ識別ID' TO '上部連結識別') AS 印刷自由項目内容リスト");
}

// The month is written into the text, not bound, so pass the result of endingLeaseMonth. DISTINCT
// lists a customer with several ending leases once; the leases appear as its child rows.
QString endingLeaseCommand(const QString& month) {
    return s("SHAPE {SELECT DISTINCT ユーザー.ユーザーID, ユーザー.ユーザー識別ID, ユーザー.表示名ﾌﾘｶﾞﾅ, ユーザー.表示名 "
             "FROM リースリスト LEFT JOIN ユーザー ON (リースリスト.ﾘｰｽ識別ID = ユーザー.ﾕｰｻﾞｰ識別ID) "
             "AND (リースリスト.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID) WHERE リースリスト.終了日 LIKE '") +
           month +
           s("%' ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ}  AS 終了リース APPEND ({SELECT * FROM `３印刷納品`}  AS 終了品 "
             "RELATE 'ユーザーID' TO '上部連結','ユーザー識別ID' TO '上部連結識別') AS 終了品");
}

// 5 March 2024 gives "2024年03月の終了リース"; 年 and 月 are not format letters and are copied as they
// stand.
QString endingLeaseTitle(const QDate& today) { return today.toString(s("yyyy年MM月")) + s("の終了リース"); }

QString scheduleTitle(const QString& from, const QString& to) { return from + s("～") + to + s("の予定"); }

}  // namespace printing

namespace Module2 {

bool Report1Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport1(), print, title);
}
bool Report2Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport2(), print, title);
}
bool Report3Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport3(), print, title);
}
bool Report9Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport9(), print, title);
}
bool Report10Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport10(), print, title);
}

}  // namespace Module2
