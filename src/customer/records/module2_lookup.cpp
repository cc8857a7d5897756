/*
 * Fills two caller-owned lists for the repair editor: customers found by reading, then the
 * deliveries of one of them. The item text made by the first search is the input of the second, so
 * its "origin-ID" form ties the two together. Both leave their statement in Module1::SqlText, and
 * the second also replaces Module1::KeyParts.
 */
#include "customer/records/module2_lookup.h"

#include "common/datacore.h"
#include "customer/records/editorparts.h"
#include "customer/window/module2_core.h"
#include "platform/ui/controls.h"
#include "shell/module1.h"

namespace Module2 {

void KyakuFuriganaSearch(const QString& text, ui::ListView& customers) {
    QString t = text;
    // Doubling keeps a quote inside the SQL literal: O'N becomes O''N. An empty text gives Like
    // '%%', which matches every non-null reading.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    Module1::SqlText = QStringLiteral("SELECT ユーザー識別ID, ユーザーID, ") + QStringLiteral("表示名ﾌﾘｶﾞﾅ, 表示名, ユーザー名, ") +
                       QStringLiteral("自宅TEL,自宅住所,会社名,会社TEL,会社住所 ") + QStringLiteral("FROM ユーザー ") +
                       QStringLiteral("WHERE (表示名ﾌﾘｶﾞﾅ Like '%") + t + QStringLiteral("%') ") +
                       QStringLiteral("ORDER BY 表示名ﾌﾘｶﾞﾅ");
    db::Recordset rs;
    try {
        // Opened before the list is cleared, so a failing query leaves the former rows on show.
        rs.open(Module1::SqlText, editorConnection());
        customers.clear();
        // The order here is the order of sub-items 1 to 8; the loop below has to match the number
        // of names.
        static const char16_t* columns[] = {u"自宅TEL", u"自宅住所",   u"会社TEL", u"会社住所",
                                            u"ユーザー名", u"会社名", u"表示名ﾌﾘｶﾞﾅ", u"表示名"};
        for (; !rs.eof(); rs.moveNext()) {
            Module1::ListItemX = customers.add(QString(), rs.field(QStringLiteral("ユーザー識別ID")).toString() +
                                                              QLatin1Char('-') +
                                                              rs.field(QStringLiteral("ユーザーID")).toString());
            for (int i = 0; i < 8; ++i) Module1::ListItemX.setSubItem(i + 1, rs.field(QString::fromUtf16(columns[i])).toString());
        }
        rs.close();
    } catch (const std::exception& e) {
        // An error while rows are being read arrives with the recordset still open, so it is
        // closed before the message appears.
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}

void KyakuNohinSearch(const QString& customerText, ui::ListView& deliveries) {
    Module1::KeyParts = customerText.split(QLatin1Char('-'));
    db::Recordset rs;
    try {
        // The customer's own numbers, bound: the item text is the program's, but
        // nothing typed reaches the statement this way.
        Module1::SqlText = QStringLiteral("SELECT * From 納品リスト WHERE ﾕｰｻﾞｰID = ? AND 納品識別ID = ?");
        // For the item text "3-45", part 1 gives ﾕｰｻﾞｰID 45 and part 0 gives 納品識別ID 3. A missing
        // or non-numeric part converts to 0.
        rs.open(Module1::SqlText, editorConnection(),
                {db::Value(Module1::KeyParts.value(1).toLongLong()), db::Value(Module1::KeyParts.value(0).toLongLong())});
        deliveries.clear();
        for (; !rs.eof(); rs.moveNext()) {
            ui::ListItem row = deliveries.add(QString(), rs.field(QStringLiteral("ﾒｰｶｰ")).toString());
            row.setSubItem(1, rs.field(QStringLiteral("品名")).toString());
            row.setSubItem(2, rs.field(QStringLiteral("型番")).toString());
            row.setSubItem(3, rs.field(QStringLiteral("ｼﾘｱﾙ")).toString());
        }
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}

}  // namespace Module2
