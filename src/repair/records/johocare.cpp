/*
 * Shows the details of the repair selected in the repair window, on three tabs: its values with
 * the free items, the treatment with the parts lines, and the linked files. fillFields copies the
 * selected list row into the labels and puts the repair's key into Tag; the free items, parts
 * lines and linked files then build their queries from Tag, so it must be set before they are
 * filled. Changing the tab or stepping with the arrow keys goes through JohoTabLoad, which reads
 * the selection anew. List 0 is the repair list and list 1 the unpaid list throughout.
 */
#include "repair/records/johocare.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/freeitems.h"
#include "common/infowindow.h"
#include "common/linkedfiles.h"
#include "common/listengine.h"
#include "common/listrows.h"
#include "common/recordeditor.h"
#include "common/sides.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "repair/records/module3_care.h"
#include "repair/records/upcnaiyo.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"
#include "shell/msgboxf.h"

namespace {

// What a value label shows of its column.
enum class Shown { AsStored, PrintMark, Date, Estimate, Delivery };

// The index is the label's place in CareText and CareLabel and the number in its object name. One
// column may feed two labels: 見積納期 serves 14 and 15. Index 23 has no entry, as it is a heading
// without a value.
struct FieldDef {
    int index;
    const char16_t* column;  // the column of 修理
    Shown shown;
};

// The value labels of tab 0, then of tab 1 (index 19 repeats 受付番号 there).
constexpr FieldDef kFields[] = {
    {25, u"受付番号", Shown::AsStored}, {22, u"S印字", Shown::PrintMark}, {0, u"状況", Shown::AsStored},
    {1, u"区分", Shown::AsStored}, {17, u"受付者", Shown::AsStored}, {2, u"受付日", Shown::Date},
    {3, u"お客様名", Shown::AsStored}, {4, u"自宅TEL", Shown::AsStored}, {5, u"自宅住所", Shown::AsStored},
    {6, u"会社名", Shown::AsStored}, {7, u"会社TEL", Shown::AsStored}, {8, u"会社住所", Shown::AsStored},
    {9, u"メーカー名", Shown::AsStored}, {10, u"品名", Shown::AsStored}, {11, u"型番", Shown::AsStored},
    {12, u"シリアル", Shown::AsStored}, {13, u"付属品", Shown::AsStored}, {14, u"見積納期", Shown::Estimate},
    {15, u"見積納期", Shown::Delivery}, {16, u"故障内容", Shown::AsStored}, {19, u"受付番号", Shown::AsStored},
    {20, u"有無償", Shown::AsStored}, {24, u"入金", Shown::AsStored}, {18, u"担当者", Shown::AsStored},
    {21, u"処置内容", Shown::AsStored}, {26, u"備考", Shown::AsStored},
};

QFont gothic(double points, bool bold) { return common::InfoWindow::fieldFont(points, bold); }

QLabel* rule(QWidget* on, const QString& name) {
    auto* line = new QLabel(on);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// 受付日 "yyyy/mm/dd(aaa)" as "yyyy年mm月dd日 aaaa"; a text that is no date shows as stored.
QString receptionDate(const QString& stored) {
    if (stored.isEmpty()) return {};
    // Only the first ten characters are parsed, which drops the weekday in brackets; the weekday
    // shown is worked out from the date itself.
    const QDate d = QDate::fromString(stored.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) return stored;
    static const char16_t* days[7] = {u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日", u"日曜日"};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the - 1: "2026/12/14(月)" gives day
    // 1, entry 0, and so "2026年12月14日 月曜日".
    return d.toString(QStringLiteral("yyyy年MM月dd日 ")) + QString::fromUtf16(days[d.dayOfWeek() - 1]);
}

// One character of 見積納期: position 0 of the editor's choice is "必要".
QString needed(const QString& flag) {
    // Anything but "0" reads as 不必要, an empty text included, so a repair without a stored choice
    // shows 不必要.
    return flag == QStringLiteral("0") ? QStringLiteral("必要") : QStringLiteral("不必要");
}

QString shownText(const db::Recordset& rs, const FieldDef& f) {
    const db::Value v = rs.field(QString::fromUtf16(f.column));
    switch (f.shown) {
    case Shown::PrintMark:
        // A null or any number other than 1 shows as なし; the type is tested before toInt() is
        // called.
        return v.isNumber() && v.toInt() == 1 ? QStringLiteral("する") : QStringLiteral("なし");
    case Shown::Date:
        return receptionDate(v.toString());
    case Shown::Estimate:
        // 見積連絡 is read from the second character and 納期連絡 from the last. A text "001" would show
        // 必要 for the first and 不必要 for the second; in a text of two characters both labels read
        // the same one.
        return needed(v.toString().mid(1, 1));
    case Shown::Delivery:
        return needed(v.toString().right(1));
    case Shown::AsStored:
        break;
    }
    return v.toString();
}

// Null while the information window is not loaded. The functions below that fill or refresh it
// take null as nothing to do.
johocare* window() { return johocare::loaded() ? &johocare::instance() : nullptr; }

// The parts of Tag in order are 修理更新ID, 修理識別ID and 修理ID: "12-3-450" gives "3" as part 1 and "450"
// as part 2. Without a window the key is empty, and value() then yields empty strings instead of
// failing.
QStringList tagParts() {
    johocare* w = window();
    return common::splitKey(w ? w->Tag : QString());
}

bool unpaidInFront() { return care::loaded() && care::instance().unpaidShown(); }

// The list the user sees in the repair window, or null when that window is not loaded; callers
// must test for null.
common::PagedList* listInFront() {
    if (!care::loaded()) return nullptr;
    care& c = care::instance();
    return &c.list(c.unpaidShown() ? 1 : 0);
}

QList<QWidget*> owners() {
    QList<QWidget*> o;
    if (care::loaded()) o << &care::instance();
    if (johocare::loaded()) o << &johocare::instance();
    return o;
}

// Fills the value labels, the Tag and the caption from the selected row of a list
// of the repair window.
bool fillFields(int list) {
    // Failures, the missing repair window included, are reported here and come back as false, so
    // callers must not go on to the dependent lists after false.
    johocare& w = johocare::instance();
    try {
        if (!care::loaded()) throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        const db::Recordset& rs = common::selectedListRow(&care::instance().list(list));
        for (const FieldDef& f : kFields) w.CareText[static_cast<size_t>(f.index)]->setText(shownText(rs, f));
        // This order of the three ids is what tagParts and the linked files rely on; changing it
        // would make their queries look for the wrong repair.
        w.Tag = rs.field(QStringLiteral("修理更新ID")).toString() + QLatin1Char('-') +
                rs.field(QStringLiteral("修理識別ID")).toString() + QLatin1Char('-') +
                rs.field(QStringLiteral("修理ID")).toString();
        w.setCaption(Module3::CareSelKeyGet());
        // Fitted last, when every label holds its new text, since the fit depends on the values.
        w.fitValues();
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

}  // namespace

// ============================================================================ window

johocare::johocare()
    : InfoWindowOf({QStringLiteral("修理情報"), QStringLiteral("修理明細"), QStringLiteral("関連ファイル")},
                   {QStringLiteral("修 理 情 報"), QStringLiteral("修 理 詳 細"), QStringLiteral("関 連 フ ァ イ ル")},
                   {QColor(247, 250, 255), QColor(231, 247, 248), QColor(203, 230, 243)}) {
    // The names must be set before the pages are built, because buildPage0 and buildPage1 use
    // Picture1 and Picture2 as parents.
    Picture1 = pages[0];
    Picture2 = pages[1];
    Picture3 = pages[2];
    // One row of three tabs, each a third of the width.
    SSTab1->setDocumentMode(true);
    SSTab1->tabBar()->setExpanding(true);
    buildPage0();
    buildPage1();

    common::InfoWindowConfig config;
    config.copy.menuName = QStringLiteral("CareJohoCopy");
    config.copy.copyName = QStringLiteral("CareCopy");
    config.copy.copyCaption = QStringLiteral("修理情報各項目をコピー");
    config.copy.savePosition = [](double left, double top) { return Module3::CareJohoPosSave(left, top); };

    // ---- free items: the template of every item, then the repair's own texts of
    // the items shown for everyday use
    common::FreeItemListConfig& items = config.items;
    items.file = &Module3::CareFile();
    items.ownerIdField = QStringLiteral("修理ID");
    // Built anew at each fill, so it follows the current Tag. AND binds tighter than OR in the
    // condition: 通常表示 = 'する' restricts just the repair's own rows, while the template rows with
    // 修理ID 0 come through whatever their setting. Sorting by 修理ID first puts the template ahead of
    // a repair with a positive number.
    items.sql = [] {
        const QStringList t = tagParts();
        return QStringLiteral("SELECT 項目内容.項目内容更新ID, 項目内容.修理ID, 項目内容.修理識別ID, 自由項目名.項目識別ID, "
                              "自由項目名.項目ID, 自由項目名.項目名, 自由項目名.順位, 項目内容.項目内容, 項目内容.更新日時 "
                              "FROM 自由項目名 LEFT JOIN 項目内容 ON (自由項目名.項目識別ID = 項目内容.内容識別ID) AND "
                              "(自由項目名.項目ID = 項目内容.項目ID) Where (項目内容.修理ID = 0 ) or (項目内容.修理ID = ") +
               t.value(2) + QStringLiteral(" and 項目内容.修理識別ID = ") + t.value(1) +
               QStringLiteral(" ) And (自由項目名.通常表示 = 'する') ORDER BY 項目内容.修理ID, 自由項目名.順位");
    };
    // Tag and the owners are read when the editor is opened, not when the window is built, so the
    // editor gets the repair shown at that moment.
    items.openEditor = [this](const ui::ListItem& row) { upcnaiyo::instance().openFor(row, Tag, owners()); };

    // ---- linked files
    common::LinkedFilesConfig& files = config.files;
    files.file = &Module3::CareFile();
    files.side = &common::repairSide();
    files.numberCode = 4;
    files.table = QStringLiteral("修理関連ファイル");
    // The order matters: the row and delete statements below take part 0, 修理関連更新ID. Parts 1 and 2
    // hold origin and 修理ID at the same places as in Tag, which lets CareOfKeySql take either key.
    files.keyFields = {QStringLiteral("修理関連更新ID"), QStringLiteral("修理関連識別ID"), QStringLiteral("修理ID"),
                       QStringLiteral("修理関連ID"), QStringLiteral("更新日時")};
    files.owner = [this]() -> std::optional<common::LinkOwner> {
        const QStringList t = common::splitKey(Tag);
        // With fewer than three parts no repair has been shown yet, and there is no owner to list
        // or add links for.
        if (t.size() < 3) return std::nullopt;
        common::LinkOwner o;
        o.ownerSql = Module3::CareOfKeySql(t);
        o.listSql = QStringLiteral("SELECT * From 修理関連ファイル WHERE 修理ID =") + t.value(2) +
                    QStringLiteral(" and 修理関連識別ID=") + t.value(1);
        // A new link gets the same pair of values that listSql searches for, so it turns up in the
        // list afterwards. With Tag "12-3-450" both use 修理ID 450 and 修理関連識別ID 3; change the two
        // together.
        o.columns = {{QStringLiteral("修理関連識別ID"), db::Value(t.value(1))},
                     {QStringLiteral("修理ID"), db::Value(t.value(2))}};
        o.title = caption() + QStringLiteral(" 関連ﾌｧｲﾙ");
        return o;
    };
    files.rowSql = [](const QStringList& p) {
        return QStringLiteral("Select * From 修理関連ファイル Where 修理関連更新ID = ") + p.value(0);
    };
    files.deleteSql = [](const QStringList& p) {
        return QStringLiteral("DELETE FROM 修理関連ファイル Where 修理関連更新ID =") + p.value(0);
    };
    // A link names its repair by 修理ID (part 2) and its own origin (part 1).
    files.ownerSqlOfLink = [](const QStringList& p) { return Module3::CareOfKeySql(p); };
    config.mainWindow = []() -> QWidget* { return care::loaded() ? &care::instance() : nullptr; };
    config.ask = &msgboxf::ask;
    config.openSearch = [] {
        // The hook is looked up at each call, so it may be set after this window is built; while
        // it is unset nothing happens.
        if (care::hooks().search) care::hooks().search();
    };
    // The configuration is moved away here, so everything in it must be filled in before, and
    // nothing may read it afterwards.
    finish(std::move(config), ui::sizeFromTwips(9105, 5640));
}

johocare::~johocare() = default;

// Makes one value label with its caption and stores both under the index, but leaves placing them
// to the caller. It must run before CareText or CareLabel of that index goes into a layout. The
// widest argument is a sample text, not a value to be shown.
QLabel* johocare::value(int index, QWidget* on, const QString& name, const QString& widest, Kind kind) {
    const size_t i = static_cast<size_t>(index);
    CareText[i] = field(index, name, on, gothic(12, false), gothic(12, true), widest, kind);
    CareText[i]->setObjectName(QStringLiteral("CareText%1").arg(index));
    // The caption can be fetched once field() above has been called for the same index.
    CareLabel[i] = fieldCaption(index);
    CareLabel[i]->setObjectName(QStringLiteral("CareLabel%1").arg(index));
    QPalette pal = CareLabel[i]->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    CareLabel[i]->setPalette(pal);
    return CareText[i];
}

void johocare::buildPage0() {
    QWidget* p = Picture1;
    const QString name = QStringLiteral("勅使河原 三郎左衛門");
    const QString phone = QStringLiteral("03-9999-0000(代)");
    const QString address = QStringLiteral("東京都千代田区丸の内");
    auto* page = new QVBoxLayout(p);
    page->setSpacing(3);
    auto pair = [&](QBoxLayout* row, int i, const QString& caption, const QString& widest, int stretch,
                    Kind kind = Kind::Whole) {
        value(i, p, caption, widest, kind);
        row->addWidget(CareLabel[static_cast<size_t>(i)]);
        row->addWidget(CareText[static_cast<size_t>(i)], stretch);
    };
    // 受付番号 and 印字; 状況, 区分, 受付者 and 受付日
    auto* top = new QHBoxLayout;
    pair(top, 25, QStringLiteral("受付番号"), QStringLiteral("9999999999"), 1);
    pair(top, 22, QStringLiteral("印字"), QStringLiteral("なし"), 0);
    page->addLayout(top);
    auto* state = new QHBoxLayout;
    state->setSpacing(8);
    pair(state, 0, QStringLiteral("状況"), QStringLiteral("続行"), 0);
    pair(state, 1, QStringLiteral("区分"), QStringLiteral("出張"), 0);
    pair(state, 17, QStringLiteral("受付者"), name, 0, Kind::Lines);
    pair(state, 2, QStringLiteral("受付日"), QStringLiteral("2026年12月14日 水曜日"), 1);
    page->addLayout(state);
    Label1 = rule(p, QStringLiteral("Label1"));
    page->addWidget(Label1);
    // the customer, at home and at the company
    auto* people = new QGridLayout;
    people->setHorizontalSpacing(6);
    const int fields[2][3] = {{3, 4, 5}, {6, 7, 8}};
    const QString captions[2][3] = {{QStringLiteral("お客様"), QStringLiteral("TEL"), QStringLiteral("住所")},
                                    {QStringLiteral("会社名"), QStringLiteral("TEL"), QStringLiteral("住所")}};
    const QString widest[2][3] = {{name, phone, address}, {QStringLiteral("株式会社山田商事 東京本社営業部"), phone, address}};
    // Side 0 takes grid columns 0 and 1, side 1 columns 2 and 3. 会社TEL, index 7, is side 1 and r
    // 1, so its caption lands in row 1, column 2 and its value in column 3.
    for (int side = 0; side < 2; ++side)
        for (int r = 0; r < 3; ++r) {
            const int i = fields[side][r];
            // Names take further lines, the telephone numbers stay whole, the addresses wrap.
            value(i, p, captions[side][r], widest[side][r], r == 0 ? Kind::Lines : r == 1 ? Kind::Whole : Kind::Wrap);
            people->addWidget(CareLabel[static_cast<size_t>(i)], r, side * 2);
            people->addWidget(CareText[static_cast<size_t>(i)], r, side * 2 + 1);
        }
    // No column stretch: a stretched column is laid out from its least width, not from
    // the width its value needs; the value columns (expanding) share what is more.
    people->setRowMinimumHeight(2, QFontMetrics(gothic(12, true)).lineSpacing() * 2);
    page->addLayout(people);
    Label2 = rule(p, QStringLiteral("Label2"));
    page->addWidget(Label2);
    // the article on the left, the free items on the right
    auto* lower = new QHBoxLayout;
    auto* article = new QGridLayout;
    article->setHorizontalSpacing(6);
    const struct {
        int index;
        const char16_t* caption;
        const char16_t* widest;
    } rows[5] = {{9, u"ﾒｰｶｰ", u"ＡＢＣ電機株式会社"}, {10, u"品名 ", u"液晶パネル 15.6型 フルHD"}, {11, u"型番", u"LCD-156FHD-N01"},
                 {12, u"ｼﾘｱﾙ", u"SN0123456789"}, {13, u"付属品", u"ACアダプター、マウス"}};
    for (int r = 0; r < 5; ++r) {
        const int i = rows[r].index;
        // The maker and the product take further lines, the model and serial numbers go
        // on after one of their separators (they are read part by part).
        value(i, p, QString::fromUtf16(rows[r].caption), QString::fromUtf16(rows[r].widest),
              i == 13 ? Kind::Wrap : i == 11 || i == 12 ? Kind::Separators : Kind::Lines);
        article->addWidget(CareLabel[static_cast<size_t>(i)], r, 0);
        // The value spans columns 1 to 3 because row 5 below divides the same width between two
        // captions with their values, 見積連絡 and 納期連絡.
        article->addWidget(CareText[static_cast<size_t>(i)], r, 1, 1, 3);
    }
    value(14, p, QStringLiteral("見積連絡"), QStringLiteral("不必要"), Kind::Whole);
    value(15, p, QStringLiteral("納期連絡"), QStringLiteral("不必要"), Kind::Whole);
    article->addWidget(CareLabel[14], 5, 0);
    article->addWidget(CareText[14], 5, 1);
    article->addWidget(CareLabel[15], 5, 2);
    article->addWidget(CareText[15], 5, 3);
    value(16, p, QStringLiteral("故障内容"), QStringLiteral("電源が入らない。"), Kind::Note);
    article->addWidget(CareLabel[16], 6, 0, Qt::AlignTop);
    // A value of Kind::Note goes into the layout as its fieldCell, not as the bare label; 21 and
    // 26 on the second tab are placed the same way. The stretch on row 6 gives this note the spare
    // height.
    article->addWidget(fieldCell(16), 6, 1, 1, 3);
    article->setRowStretch(6, 1);
    // The article and the free items each take the width their values need, and share
    // what is more.
    lower->addLayout(article);
    // The list is not made here; it is moved onto this tab before it joins the layout.
    ListView4->setParent(p);
    lower->addWidget(ListView4);
    page->addLayout(lower, 1);
}

void johocare::buildPage1() {
    QWidget* p = Picture2;
    auto* page = new QVBoxLayout(p);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto pair = [&](int i, const QString& caption, const QString& widest, int stretch) {
        value(i, p, caption, widest, i == 18 ? Kind::Lines : Kind::Whole);
        top->addWidget(CareLabel[static_cast<size_t>(i)]);
        top->addWidget(CareText[static_cast<size_t>(i)], stretch);
    };
    pair(19, QStringLiteral("受付番号"), QStringLiteral("9999999999"), 0);
    pair(20, QStringLiteral("有無償"), QStringLiteral("無償"), 0);
    pair(24, QStringLiteral("入金"), QStringLiteral("未入"), 0);
    pair(18, QStringLiteral("担当者"), QStringLiteral("勅使河原 三郎左衛門"), 1);
    page->addLayout(top);
    value(21, p, QStringLiteral("処置内容"), QStringLiteral("基板を交換し、動作を確認しました。"), Kind::Note);
    page->addWidget(CareLabel[21]);
    CareText[21]->setContentsMargins(6, 0, 0, 0);
    // Keeps room for three lines of the bold value font however short the text is; 備考 below keeps
    // two.
    fieldCell(21)->setMinimumHeight(QFontMetrics(gothic(12, true)).lineSpacing() * 3);
    page->addWidget(fieldCell(21));
    // Made by hand instead of through value(), since it heads the parts list and has no value
    // label. CareText[23] is therefore not set here, and code running over the indices must leave
    // it out.
    CareLabel[23] = new QLabel(QStringLiteral("修理明細"), p);
    CareLabel[23]->setObjectName(QStringLiteral("CareLabel23"));
    CareLabel[23]->setFont(gothic(12, false));
    QPalette pal = CareLabel[23]->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    CareLabel[23]->setPalette(pal);
    page->addWidget(CareLabel[23]);
    ListView3 = new ui::ListView(p);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    ListView3->addColumn(QStringLiteral("No"), 600);
    ListView3->addColumn(QStringLiteral("名称"), 2520);
    ListView3->addColumn(QStringLiteral("部番"), 2350);
    ListView3->addColumn(QStringLiteral("定価"), 1000, Qt::AlignRight);
    ListView3->addColumn(QStringLiteral("売値"), 1000, Qt::AlignRight);
    ListView3->addColumn(QStringLiteral("仕切"), 1000, Qt::AlignRight);
    // fitColumn counts columns from 1: column 1 is No, and 4 to 6 are the prices 定価, 売値 and 仕切.
    ListView3->fitColumn(1, QStringLiteral("999"));
    for (int c = 4; c <= 6; ++c) ListView3->fitColumn(c, QStringLiteral("999999999"));
    page->addWidget(ListView3, 1);
    auto* note = new QHBoxLayout;
    value(26, p, QStringLiteral("備考"), QStringLiteral("保証期間内のため無償。"), Kind::Note);
    fieldCell(26)->setMinimumHeight(QFontMetrics(gothic(12, true)).lineSpacing() * 2);
    note->addWidget(CareLabel[26], 0, Qt::AlignTop);
    note->addWidget(fieldCell(26), 1);
    page->addLayout(note);
}

void johocare::SSTab1_Click(int /*previousTab*/) { Module3::JohoTabLoad(); }

// Lets the arrow keys on the tabs move the selection of the list in front while this window keeps
// the focus. Setting key.key to 0 marks the key as used, so the tab bar does not act on it too.
// Keys returned from earlier, as with an empty list, are left untouched.
void johocare::SSTab1_KeyDown(ui::KeyArgs& key) {
    common::PagedList* list = listInFront();
    if (!list || list->controls().list->count() == 0) return;
    if (key.key != Qt::Key_Up && key.key != Qt::Key_Down) return;
    // The mask ignores other modifier bits such as the keypad's, and Ctrl+Shift does not count as
    // Shift alone.
    const bool shiftAlone = (key.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                            Qt::ShiftModifier;
    if (shiftAlone && !list->pagedMode()) {
        // A page step on a list shown whole moves nothing; the log list follows the
        // selected repair all the same.
        key.key = 0;
        Module3::RogListForSelectedRepair();
        Module3::CareRogSearchOn = false;
        return;
    }
    if (!common::infoWindowStep(list, key)) return;
    key.key = 0;
    // The selection has moved by now. The log list is changed to the selected repair and its
    // search flag dropped before this window reloads its tab.
    Module3::RogListForSelectedRepair();
    Module3::CareRogSearchOn = false;
    Module3::JohoTabLoad();
}

// ============================================================================ Module3

namespace Module3 {

bool CareJohoHyouzi() { return fillFields(0); }

bool MisyuJohoHyouzi() { return fillFields(1); }

bool NaiyoListHyouzi() {
    johocare* w = window();
    // The fill runs the free-item statement, which takes its key from Tag, so Tag must already
    // name the repair.
    return w && w->freeItems()->fill();
}

bool MeisaiJohoHyouzi() {
    johocare* w = window();
    if (!w) return false;
    const QStringList t = common::splitKey(w->Tag);
    try {
        // A missing or closed connection is thrown as an error so that it is reported by the same
        // handler as a failed query.
        if (!CareCn || !CareCn->isOpen())
            throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        // The arguments run the other way round from Tag: 修理ID, part 2, comes first and the
        // origin, part 1, second.
        return MeisaiListFill(*w->ListView3, *CareCn, t.value(2), t.value(1));
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

void JohoTabLoad() {
    johocare* w = window();
    if (!w) return;
    try {
        // Both the repair window and a selected row are required; otherwise the error is reported
        // below and the window keeps its present contents.
        if (!care::loaded() || !care::instance().visibleList()->selectedItem())
            throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
        // Module1::KeyParts is read for the Tag soon after this call, so keep the two close
        // together: the field is shared, and other code, such as the settings form, overwrites it.
        const QString name = CareSelKeyGet();
        w->setCaption(name);
        // Whatever the tab, the window now names the selected repair, so that what is
        // added on any tab goes to the repair on show.
        w->Tag = QStringList(Module1::KeyParts.mid(0, 3)).join(QLatin1Char('-'));
        const int list = unpaidInFront() ? 1 : 0;
        switch (w->SSTab1->tab()) {
        case 0:
            // The second list is filled only after fillFields succeeds, as it depends on the
            // values and the Tag set there.
            if (fillFields(list)) NaiyoListHyouzi();
            break;
        case 1:
            if (fillFields(list)) MeisaiJohoHyouzi();
            break;
        case 2:
            // This tab does not go through fillFields; its links are found by the Tag set above
            // from the selected row.
            w->Command5->setEnabled(false);
            CareFileListHyouzi();
            break;
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

void CareFileListHyouzi() {
    if (johocare* w = window()) w->linkedFiles()->listLinks();
}

void openCareJoho(int list) {
    johocare& w = johocare::instance();
    // Filled first: the window takes the size its values need, then its place.
    const bool filled = list == 0 ? CareJohoHyouzi() : MisyuJohoHyouzi();
    w.placeAt(CareSettei[32], CareSettei[33], care::loaded() ? care::instance().list(list).controls().list : nullptr);
    // The window appears only if the values and the free items were both filled. When the values
    // fail, the free items are not queried at all.
    if (filled && NaiyoListHyouzi()) w.showModeless();
}

void registerJohoCare() {
    care::Hooks& h = care::hooks();
    // Both hooks open the same window and differ just in the list whose selected row is read.
    h.repairInfo = [] { openCareJoho(0); };
    h.unpaidInfo = [] { openCareJoho(1); };
    // While the free-item editor or the unlink question is open the repair window is
    // disabled; its activation then leaves the window to them.
    h.unloadInfo = [] {
        if (care::loaded() && !care::instance().isEnabled()) return;
        ui::unload<johocare>();
    };
}

}  // namespace Module3
