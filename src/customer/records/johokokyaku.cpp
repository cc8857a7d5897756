/*
 * Shows one customer on three tabs: details with free items, deliveries with their lease, and
 * linked files. The selected row of the main window's front list decides the customer: JohoTabLoad
 * splits its key into Module1::KeyParts, writes the first three parts to the window's Tag and
 * refills the tab in front. The queries read the customer from the Tag or from KeyParts, so both
 * must be set before a page is filled. Choosing a delivery replaces KeyParts with that row's key,
 * which keeps the customer in the same positions. Delivery and lease editors are reached through
 * johoEditors().
 */
#include "customer/records/johokokyaku.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

#include "common/datacore.h"
#include "common/freeitems.h"
#include "common/infowindow.h"
#include "common/linkedfiles.h"
#include "common/listengine.h"
#include "common/recordeditor.h"
#include "common/sides.h"
#include "customer/records/editorparts.h"
#include "customer/records/johoeditors.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/upknaiyo.h"
#include "customer/window/kokyaku.h"
#include "customer/window/ksearch.h"
#include "customer/window/module2_core.h"
#include "customer/window/module2_lists.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/sharecolumns.h"
#include "platform/ui/shell.h"
#include "platform/ui/twips.h"
#include "shell/module1.h"
#include "shell/msgboxf.h"

namespace {

using Kind = common::InfoWindow::Kind;

// Caption, column of ユーザー, type size and weight of each field of the first tab,
// the widest value the window makes room for, and how the value gives way when the
// screen is too narrow for all: names and addresses take further lines, telephone and
// fax numbers stay whole, the e-mail and web addresses stay whole or go on after one of
// their separators, and the note scrolls.
struct FieldDef {
    const char* caption;
    const char* column;
    double points;
    bool bold;
    const char* widest;
    Kind kind;
};
// The position in this table is the field's number everywhere else: in UserText and Label, in the
// layout calls of buildFields, in the click handlers (13 for the mail address, 14 for the web
// address) and in kPrintMark. Inserting or moving an entry means changing all of these. Several
// captions occur more than once, so only the column name tells such fields apart.
constexpr FieldDef kFields[17] = {
    {"ﾌﾘｶﾞﾅ", "表示名ﾌﾘｶﾞﾅ", 8.25, false, "ﾔﾏﾀﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞｲｼｬ", Kind::Lines},
    {"表示名", "表示名", 15.75, true, "株式会社山田商事 勅使河原 三郎左衛門", Kind::Lines},
    {"ﾌﾘｶﾞﾅ", "会社名ﾌﾘｶﾞﾅ", 8.25, false, "ﾔﾏﾀﾞｼｮｳｼﾞｶﾌﾞｼｷｶﾞｲｼｬ", Kind::Lines},
    {"会社名", "会社名", 12, true, "株式会社山田商事 東京本社営業部", Kind::Lines},
    {"部署", "部署", 12, true, "東京本社営業本部第一営業部", Kind::Lines},
    {"ﾌﾘｶﾞﾅ", "ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ", 8.25, false, "ﾔﾏﾀﾞ ﾀﾛｳ", Kind::Lines},
    {"ﾕｰｻﾞｰ", "ﾕｰｻﾞｰ名", 12, true, "勅使河原 三郎左衛門", Kind::Lines},
    {"TEL", "会社TEL", 12, true, "03-9999-0000(代)", Kind::Whole},
    {"FAX", "会社FAX", 12, true, "03-9999-0000(代)", Kind::Whole},
    {"住所", "会社住所", 12, true, "東京都千代田区丸の内", Kind::Lines},
    {"TEL", "自宅TEL", 12, true, "03-9999-0000(代)", Kind::Whole},
    {"FAX", "自宅FAX", 12, true, "03-9999-0000(代)", Kind::Whole},
    {"住所", "自宅住所", 12, true, "東京都千代田区丸の内", Kind::Lines},
    {"E-MAIL", "E-MAIL", 12, true, "sales-department.tokyo@yamada-shoji-holdings.co.jp", Kind::Separators},
    {"URL", "URL", 12, true, "https://www.yamada-shoji-holdings.co.jp/support/", Kind::Separators},
    {"備考", "備考", 12, true, "東京都千代田区丸の内", Kind::Note},
    {"印字", "Y印字", 12, false, "なし", Kind::Whole},
};
// Index of Y印字 in kFields, the one field shown as a word in place of its stored value.
constexpr int kPrintMark = 16;

QFont pGothic(double points, bool bold) { return common::InfoWindow::fieldFont(points, bold); }

void heading(QLabel* label, const QString& text) { common::InfoWindow::heading(label, text); }

// Null while the window is not loaded, which the refill functions in Module2 take as nothing to
// do.
johokokyaku* window() { return johokokyaku::loaded() ? &johokokyaku::instance() : nullptr; }

// The customer SELECT of the shown customer, from the window's Tag.
QString customerSql(const QStringList& tag) {
    // Key parts run update number, 識別ID, ID, so a Tag of "8-3-45" asks for ﾕｰｻﾞｰID 45 with
    // ﾕｰｻﾞｰ識別ID 3. The parts enter the SQL unquoted and must be numbers. Part 0 is not used, which
    // is why keys of other tables work here too if they hold the customer in parts 1 and 2.
    return QStringLiteral("SELECT * From ユーザー WHERE ﾕｰｻﾞｰID = ") + tag.value(2) +
           QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") + tag.value(1);
}

QStringList tagParts() {
    johokokyaku* w = window();
    return common::splitKey(w ? w->Tag : QString());
}

// The main window's list in front: the customer list on its first tab, else the subject list.
bool customerListInFront() {
    const Module2::KokyakuLink& l = Module2::kokyakuLink();
    // A missing tab accessor counts as the first tab, as it does in openSubjectAdd.
    return !l.tab || l.tab() == 0;
}
common::PagedList* listInFront() {
    const Module2::KokyakuLink& l = Module2::kokyakuLink();
    const auto& which = customerListInFront() ? l.customerList : l.subjectList;
    return which ? which() : nullptr;
}

// Fills the first tab from the current row of a main list's recordset.
bool fillFields(const std::function<common::PagedList*()>& which, bool subjectRow) {
    johokokyaku& w = johokokyaku::instance();
    try {
        // Throws when there is no open recordset or no selected row. That and any failing field
        // below end in the catch as a reported error and false, on which openKyakuJoho does not
        // show the window and JohoTabLoad leaves the free items alone.
        db::Recordset& rs = Module2::selectedListRow(which);
        for (int i = 0; i < 17; ++i) {
            const db::Value v = rs.field(QString::fromUtf8(kFields[i].column));
            // Only the number 1 reads する; any other number, and a value that is not a number,
            // reads なし.
            if (i == kPrintMark)
                w.UserText[i]->setText(v.isNumber() && v.toInt() == 1 ? QStringLiteral("する") : QStringLiteral("なし"));
            else
                w.UserText[i]->setText(v.toString());
        }
        // Only the first part depends on the list: a subject row supplies 件名更新ID, a customer row
        // ﾕｰｻﾞｰ更新ID. Parts 1 and 2 name the customer either way, and they are the ones the queries
        // of this window read.
        w.Tag = rs.field(subjectRow ? QStringLiteral("件名更新ID") : QStringLiteral("ﾕｰｻﾞｰ更新ID")).toString() +
                QLatin1Char('-') + rs.field(QStringLiteral("ﾕｰｻﾞｰ識別ID")).toString() + QLatin1Char('-') +
                rs.field(QStringLiteral("ﾕｰｻﾞｰID")).toString();
        w.setCaption(rs.field(QStringLiteral("表示名")).toString());
        // Comes after all texts are set, since the fit depends on the values now shown.
        w.fitValues();
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

}  // namespace

// ============================================================================ window

johokokyaku::johokokyaku()
    : InfoWindowOf({QStringLiteral("ユーザー情報"), QStringLiteral("納品リスト"), QStringLiteral("関連ファイル")},
                   {QStringLiteral("ユ ー ザ ー 情 報"), QStringLiteral("納 品 リ ス ト"),
                    QStringLiteral("関 連 フ ァ イ ル")}) {
    // The builders have to run before the connections at the end of the constructor, which use the
    // widgets created here.
    buildFields(pages[0]);
    buildDeliveries(pages[1]);

    common::InfoWindowConfig config;
    config.copy.menuName = QStringLiteral("KyakuJohoCopy");
    config.copy.copyName = QStringLiteral("KyakuCopy");
    config.copy.copyCaption = QStringLiteral("顧客情報各項目をコピー");
    config.copy.savePosition = [](double left, double top) { return Module2::KyakuJohoPosSave(left, top); };

    // ---- free items
    common::FreeItemListConfig& items = config.items;
    items.file = &Module2::KyakuFile();
    items.ownerIdField = QStringLiteral("ﾕｰｻﾞｰID");
    // The SQL is put together from the Tag at the time of the call, so one configuration serves
    // whichever customer is shown. Content rows with ﾕｰｻﾞｰID 0 pass the filter for every customer,
    // beside the customer's own rows. Sorting by ﾕｰｻﾞｰID before 順位 keeps the two groups apart,
    // each in its display order.
    items.sql = [] {
        const QStringList t = tagParts();
        return QStringLiteral("SELECT 項目内容.項目内容更新ID, 項目内容.ﾕｰｻﾞｰID, 項目内容.ﾕｰｻﾞｰ識別ID, 自由項目名.項目ID, "
                              "自由項目名.項目識別ID, 自由項目名.項目名, 自由項目名.順位, 項目内容.項目内容, 項目内容.更新日時 "
                              "FROM 自由項目名 LEFT JOIN 項目内容 ON (自由項目名.項目識別ID = 項目内容.内容識別ID) AND "
                              "(自由項目名.項目ID = 項目内容.項目ID) WHERE (項目内容.ﾕｰｻﾞｰID = 0 or (項目内容.ﾕｰｻﾞｰID = ") +
               t.value(2) + QStringLiteral(" and 項目内容.ﾕｰｻﾞｰ識別ID = ") + t.value(1) +
               QStringLiteral(")) and 自由項目名.通常表示 = 'する' ORDER BY 項目内容.ﾕｰｻﾞｰID, 自由項目名.順位");
    };
    items.openEditor = [this](const ui::ListItem& row) {
        upknaiyo::instance().openFor(row, Tag, Module2::johoOwners());
    };

    // ---- linked files
    common::LinkedFilesConfig& files = config.files;
    files.file = &Module2::KyakuFile();
    files.side = &common::customerSide();
    files.numberCode = 6;
    files.table = QStringLiteral("ユーザー関連ファイル");
    // This order fixes what each part of a link's key means to the lambdas below: part 1 is the
    // 識別ID, part 2 the customer and part 3 the link itself. Reordering the fields would point
    // rowSql and deleteSql at other records.
    files.keyFields = {QStringLiteral("ﾕｰｻﾞｰ関連更新ID"), QStringLiteral("ﾕｰｻﾞｰ関連識別ID"), QStringLiteral("ﾕｰｻﾞｰID"),
                       QStringLiteral("ﾕｰｻﾞｰ関連ID"), QStringLiteral("更新日時")};
    files.owner = [this]() -> std::optional<common::LinkOwner> {
        const QStringList t = common::splitKey(Tag);
        // Both statements below need parts 1 and 2. With fewer than three parts they would compare
        // with nothing, so the answer is that there is no owner.
        if (t.size() < 3) return std::nullopt;
        common::LinkOwner o;
        o.ownerSql = customerSql(t);
        o.listSql = QStringLiteral("SELECT * From ユーザー関連ファイル WHERE ﾕｰｻﾞｰID =") + t.value(2) +
                    QStringLiteral(" and ﾕｰｻﾞｰ関連識別ID=") + t.value(1);
        // The same two columns and values that listSql filters by; a link stored with others would
        // not appear in this customer's list.
        o.columns = {{QStringLiteral("ﾕｰｻﾞｰ関連識別ID"), db::Value(t.value(1))},
                     {QStringLiteral("ﾕｰｻﾞｰID"), db::Value(t.value(2))}};
        o.title = caption() + QStringLiteral(" 関連ﾌｧｲﾙ");
        return o;
    };
    files.rowSql = [](const QStringList& p) {
        return QStringLiteral("Select * From ユーザー関連ファイル Where ﾕｰｻﾞｰ関連ID =") + p.value(3) +
               QStringLiteral(" AND ﾕｰｻﾞｰ関連識別ID =") + p.value(1);
    };
    files.deleteSql = [](const QStringList& p) {
        return QStringLiteral("DELETE FROM ユーザー関連ファイル Where ﾕｰｻﾞｰ関連ID =") + p.value(3) +
               QStringLiteral(" and ﾕｰｻﾞｰ関連識別ID=") + p.value(1);
    };
    // A link's key holds the customer in parts 1 and 2 just as the Tag does, so customerSql serves
    // both.
    files.ownerSqlOfLink = [](const QStringList& p) { return customerSql(p); };
    config.mainWindow = []() -> QWidget* { return kokyaku::loaded() ? &kokyaku::instance() : nullptr; };
    config.ask = &msgboxf::ask;
    config.openSearch = [] { ksearch::instance().showModal(); };
    // Moves the configuration away, so every setting has to be made above this call.
    finish(std::move(config), ui::sizeFromTwips(9105, 5640));

    connect(MAIL, &QPushButton::clicked, this, [this] { MAIL_Click(); });
    connect(URL, &QPushButton::clicked, this, [this] { URL_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(ListView5, &ui::ListView::itemClick, this, [this](ui::ListItem) { ListView5_ItemClick(); });
    connect(ListView5, &ui::ListView::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { ListView5_MouseUp(x, y); });
    connect(ListView5, &ui::ListView::dblClick, this, [this] { ListView5_DblClick(); });
}

johokokyaku::~johokokyaku() = default;

void johokokyaku::buildFields(QWidget* page) {
    for (int i = 0; i < 17; ++i) {
        const FieldDef& d = kFields[i];
        const size_t n = static_cast<size_t>(i);
        // The caption takes the value's type size but never its bold weight.
        UserText[n] = field(i, QString::fromUtf8(d.caption), page, pGothic(d.points, false), pGothic(d.points, d.bold),
                            QString::fromUtf8(d.widest), d.kind);
        UserText[n]->setObjectName(QStringLiteral("UserText%1").arg(i));
        Label[n] = fieldCaption(i);
    }
    Label25 = new QLabel(QStringLiteral("会社連絡先"), page);
    Label26 = new QLabel(QStringLiteral("個人連絡先"), page);
    MAIL = new QPushButton(QStringLiteral("送る"), page);
    MAIL->setObjectName(QStringLiteral("MAIL"));
    URL = new QPushButton(QStringLiteral("見る"), page);
    URL->setObjectName(QStringLiteral("URL"));

    auto grid = [] {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(8);
        return g;
    };
    // Caption in column 0, value cell in column 1. `i` is the field's number in kFields, while
    // `row` counts within the given grid, so the two differ in most calls.
    auto put = [&](QGridLayout* g, int i, int row, int colSpan = 1) {
        g->addWidget(Label[static_cast<size_t>(i)], row, 0);
        g->addWidget(fieldCell(i), row, 1, 1, colSpan);
    };
    // The reading and the display name over the whole width, then three columns: the
    // names, the contacts, the e-mail and web addresses with the note and the free
    // items. Each column lays its rows out from the top at their own heights (an
    // address of three lines moves no name beside it), what the page has more lying
    // below them; the page scrolls when the window is smaller than its values.
    auto* top = grid();
    put(top, 0, 0);
    put(top, 1, 1);
    auto* names = grid();
    for (int i = 2; i <= 6; ++i) put(names, i, i - 2);
    // Fields 2 to 6 fill rows 0 to 4. Row 5 is empty and takes the spare height, which would
    // otherwise spread the names apart.
    names->setRowStretch(5, 1);
    // The names' captions line up with those of the reading and the display name.
    int captions = 0;
    for (int i = 0; i <= 6; ++i) captions = std::max(captions, Label[static_cast<size_t>(i)]->sizeHint().width());
    top->setColumnMinimumWidth(0, captions);
    names->setColumnMinimumWidth(0, captions);
    auto* contacts = grid();
    contacts->addWidget(Label25, 0, 0, 1, 2);
    put(contacts, 7, 1);
    put(contacts, 8, 2);
    put(contacts, 9, 3);
    // The second heading stands in row 4, between the company's fields 7 to 9 in rows 1 to 3 and
    // the private fields 10 to 12 in rows 5 to 7. Row 8 is empty and takes the spare height.
    contacts->addWidget(Label26, 4, 0, 1, 2);
    put(contacts, 10, 5);
    put(contacts, 11, 6);
    put(contacts, 12, 7);
    contacts->setRowStretch(8, 1);
    auto* web = grid();
    put(web, 13, 0);
    web->addWidget(MAIL, 0, 2, Qt::AlignTop);
    put(web, 14, 1);
    web->addWidget(URL, 1, 2, Qt::AlignTop);
    // Spans two columns because the note has no button: it also uses the column in which the two
    // rows above hold MAIL and URL.
    put(web, 15, 2, 2);
    put(web, 16, 3);
    web->addWidget(ListView4, 4, 0, 1, 3);
    // Here the stretch goes to a filled row, so the free-item list grows with the window.
    web->setRowStretch(4, 1);
    // Each column asks for the width its values need on one line, and they share what
    // the window has more or less (ValueLabel's fits): the names and the addresses take
    // further lines alike, the numbers stay whole, and the e-mail and web addresses go
    // on after a separator, their buttons beside their first lines.
    auto* columns = new ui::ShareColumns(16);
    columns->addLayout(names);
    columns->addLayout(contacts);
    columns->addLayout(web);
    auto* box = new QVBoxLayout(page);
    box->addLayout(top);
    box->addLayout(columns, 1);
}

void johokokyaku::buildDeliveries(QWidget* page) {
    auto* box = new QVBoxLayout(page);
    Label27 = new QLabel(page);
    Label27->setObjectName(QStringLiteral("Label27"));
    // The heading contains the customer's name. With its width hint ignored, a long name cannot
    // force the window wider.
    Label27->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(Label27);
    ListView5 = new ui::ListView(page);
    ListView5->setObjectName(QStringLiteral("ListView5"));
    const char* columns[9] = {"納入日", "ﾒｰｶｰ", "品名", "型番", "ｼﾘｱﾙ", "定価", "売値", "仕切", "備考"};
    const int widths[9] = {1500, 1000, 1400, 1100, 1100, 800, 800, 800, 1500};
    for (int i = 0; i < 9; ++i)
        ListView5->addColumn(QString::fromUtf8(columns[i]), widths[i], i >= 5 && i <= 7 ? Qt::AlignRight : Qt::AlignLeft);
    ListView5->fitColumn(1, QStringLiteral("2026/12/14(月)"));
    // fitColumn counts columns from 1, the loop above from 0: columns 6 to 8 here are the
    // right-aligned indexes 5 to 7, the three amounts.
    for (int i = 6; i <= 8; ++i) ListView5->fitColumn(i, QStringLiteral("99,999,999"));
    box->addWidget(ListView5, 1);
    // Caption and value side by side, a gap before the next pair.
    auto* lease = new QGridLayout;
    lease->setHorizontalSpacing(6);
    const char* leaseCaptions[5] = {"ﾘｰｽ名", "開始日", "終了日", "月々支払", "備考"};
    const char* leaseWidest[5] = {"山田リース株式会社", "2026/12/14(月)", "2026/12/14(月)", "99,999,999", "山田リース株式会社"};
    for (int i = 0; i < 5; ++i) {
        auto* value = new ui::ValueLabel(page);
        value->setObjectName(QStringLiteral("risu%1").arg(i + 1));
        value->setWidest(QString::fromUtf8(leaseWidest[i]));
        // The name and the note take further lines, the dates and the amount stay whole.
        value->setFit(i == 0 || i == 4 ? ui::ValueLabel::Lines : ui::ValueLabel::Whole);
        risu[static_cast<size_t>(i)] = value;
        auto* name = new QLabel(QString::fromUtf8(leaseCaptions[i]), page);
        name->setContentsMargins(i % 3 ? 12 : 0, 0, 0, 0);
        // Three pairs to a row, each taking two grid columns. For i = 4 the row is 4 / 3 = 1, the
        // caption's column (4 % 3) * 2 = 2 and the value's column 3. Only the value columns
        // stretch.
        lease->addWidget(name, i / 3, (i % 3) * 2);
        lease->addWidget(value, i / 3, (i % 3) * 2 + 1);
        lease->setColumnStretch((i % 3) * 2 + 1, 1);
    }
    box->addLayout(lease);
    auto* buttons = new QHBoxLayout;
    Command9 = new QPushButton(QStringLiteral("追加"), page);
    Command9->setObjectName(QStringLiteral("Command9"));
    Command10 = new QPushButton(QStringLiteral("ﾘｰｽ情報"), page);
    Command10->setObjectName(QStringLiteral("Command10"));
    Command11 = new QPushButton(QStringLiteral("編集"), page);
    Command11->setObjectName(QStringLiteral("Command11"));
    // Both lease buttons wait for a chosen delivery. RisuHyouzi then enables Command10 when the
    // delivery has no lease and Command11 when it has one, not both together.
    Command10->setEnabled(false);
    Command11->setEnabled(false);
    buttons->addWidget(Command9);
    buttons->addStretch(1);
    buttons->addWidget(Command10);
    buttons->addWidget(Command11);
    box->addLayout(buttons);
}

void johokokyaku::SSTab1_Click(int /*previousTab*/) { Module2::JohoTabLoad(); }

void johokokyaku::SSTab1_KeyDown(ui::KeyArgs& key) {
    const bool customers = customerListInFront();
    // When no step was made the key is left untouched and nothing is reloaded. After a step the
    // selection in the main window's list has already moved, and the JohoTabLoad below picks up
    // the new row from there.
    if (!common::infoWindowStep(listInFront(), key)) return;
    key.key = 0;
    // The log list follows the subject now selected.
    if (!customers && kokyaku::loaded()) {
        Module2::RogListForSelectedSubject();
        // The log list now holds the selected subject's entries, so it no longer counts as a
        // search result.
        Module2::RogSearchOn = false;
    }
    Module2::JohoTabLoad();
}

void johokokyaku::MAIL_Click() {
    QString address = UserText[13]->text();
    if (address.isEmpty()) return;
    // The comparison ignores case, so an address stored with "MAILTO:" does not get the scheme
    // twice. A bare address needs it for the shell to treat it as mail.
    if (address.left(7).toLower() != QStringLiteral("mailto:")) address.prepend(QStringLiteral("mailto:"));
    ui::shellOpen(address);
}

void johokokyaku::URL_Click() {
    const QString address = UserText[14]->text();
    if (address.isEmpty()) return;
    ui::shellOpen(address);
}

// ---- deliveries and leases

void johokokyaku::Command9_Click() {
    if (const auto& open = Module2::johoEditors().deliveryAdd) open(caption() + QStringLiteral(" の納品情報追加"));
}

void johokokyaku::ListView5_DblClick() {
    // The double-click signal brings no position, so the one kept by the last ListView5_MouseUp is
    // used. A double click that hits no row opens nothing.
    ui::ListItem row = ListView5->hitTest(mouseX_, mouseY_);
    if (!row) return;
    row.setSelected();
    // The date goes without its weekday, as in "2026/12/14(月)" to "2026/12/14". With sub-items 1
    // to 8 after it, the list has nine texts in column order.
    QStringList texts{row.text().left(10)};
    for (int i = 1; i <= 8; ++i) texts << row.subItem(i);
    if (const auto& open = Module2::johoEditors().deliveryChange)
        open(caption() + QStringLiteral(" の納品情報編集"), texts);
}

void johokokyaku::Command10_Click() {
    const ui::ListItem row = ListView5->selectedItem();
    if (!row) return;
    if (const auto& open = Module2::johoEditors().leaseAdd) open(row.subItem(2) + QStringLiteral(" のリース情報"));
}

void johokokyaku::Command11_Click() {
    const ui::ListItem row = ListView5->selectedItem();
    if (!row) return;
    QStringList lease;
    // The labels follow the order of leaseCaptions, so entries 1 and 2 are the start and end
    // dates, which are cut to ten characters like the delivery date.
    for (QLabel* l : risu) lease << l->text();
    lease[1] = lease[1].left(10);
    lease[2] = lease[2].left(10);
    if (const auto& open = Module2::johoEditors().leaseChange)
        open(row.subItem(2) + QStringLiteral(" のリース情報編集"), lease);
}

void johokokyaku::ListView5_ItemClick() {
    // A click waits for the release over the rows (a key closes the window).
    if (!ListView5->choosingByKey()) deliveryClicked_ = true;
}

void johokokyaku::ListView5_MouseUp(int x, int y) {
    // The area that counts as a hit ends at the right edge of column 9, the last one, and one row
    // height more than the number of rows down: with 3 deliveries that is 4 * kPagedRowTwips.
    const long right = std::lround(static_cast<double>(ListView5->columnLeft(9) + ListView5->columnWidth(9)));
    const long bottom = std::lround((ListView5->count() + 1) * common::kPagedRowTwips);
    // Stored for every release, also one outside the rows, because ListView5_DblClick looks up its
    // row from this position.
    mouseX_ = x;
    mouseY_ = y;
    if (deliveryClicked_ && x < right && y < bottom) Module2::RisuHyouzi();
    // Cleared whether or not the release hit the rows, so that a later release cannot act on an
    // old click.
    deliveryClicked_ = false;
}

// ============================================================================ Module2

namespace Module2 {

bool KyakuJohoHyouzi() { return fillFields(kokyakuLink().customerList, false); }

// The subject list's recordset is read for the same customer columns as the customer list's, so
// both share fillFields.
bool KenKyakuJohoHyouzi() { return fillFields(kokyakuLink().subjectList, true); }

// Refills only the tab in front. The others need no refresh here, because changing the tab leads
// back to this function through SSTab1_Click and reads the row selected at that time.
void JohoTabLoad() {
    johokokyaku* w = window();
    if (!w) return;
    try {
        const bool customers = customerListInFront();
        common::PagedList* list = listInFront();
        const ui::ListItem row = list ? list->controls().list->selectedItem() : ui::ListItem();
        // Thrown rather than returned, so that a missing row is reported in the same way as a
        // database error.
        if (!row) throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
        // The customer's name is the row text in the customer list but sub-item 1 in the subject
        // list.
        w->setCaption(customers ? row.text() : row.subItem(1));
        // Has to come before the switch: NohinListHyouzi takes the customer from KeyParts, and the
        // Tag built from them feeds the free items and the linked files.
        Module1::KeyParts = common::splitKey(row.key());
        // Whatever the tab, the window now names the selected row's customer, so
        // that what is added on any tab goes to the customer on show.
        w->Tag = QStringList(Module1::KeyParts.mid(0, 3)).join(QLatin1Char('-'));
        switch (w->SSTab1->tab()) {
        case 0:
            // The free items are read only after the fields were filled, so a failed load does not
            // put them beside another customer's details.
            if (customers ? KyakuJohoHyouzi() : KenKyakuJohoHyouzi()) NaiyoListHyouzi();
            break;
        case 1:
            heading(w->Label27, w->caption() + QStringLiteral(" 納品ﾘｽﾄ"));
            w->Command10->setEnabled(false);
            NohinListHyouzi();
            break;
        case 2:
            w->Command5->setEnabled(false);
            KyakuFileListHyouzi();
            break;
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

// False stands for a window that is not loaded as well as for a failed fill; openKyakuJoho shows
// the window only on true.
bool NaiyoListHyouzi() {
    johokokyaku* w = window();
    return w && w->freeItems()->fill();
}

void NohinListHyouzi() {
    johokokyaku* w = window();
    if (!w) return;
    // Parts 1 and 2 must name the customer. Keys of the main lists and delivery keys both do, so
    // the list can be refilled after either has been put into KeyParts.
    const QStringList& p = Module1::KeyParts;
    Module1::SqlText = QStringLiteral("SELECT * From 納品リスト WHERE ﾕｰｻﾞｰID =") + p.value(2) +
                       QStringLiteral(" and 納品識別ID=") + p.value(1) + QStringLiteral(" ORDER BY 納入日 DESC");
    // Declared outside the try so that the catch can still close it.
    db::Recordset rs;
    try {
        rs.open(Module1::SqlText, editorConnection());
        // Cleared only once the query has opened, so a failing query leaves the old rows in place.
        w->ListView5->clear();
        int color = common::kColorBlue, step = common::kColorBlue;
        const char* columns[8] = {"メーカー", "品名", "型番", "シリアル", "定価", "売値", "仕切", "備考"};
        while (!rs.eof()) {
            // Five parts: update number, 識別ID, customer, delivery, time stamp. RisuHyouzi finds
            // the lease by parts 1 and 3, and parts 1 and 2 let NohinListHyouzi find the customer
            // again, so the order must stay.
            const QString key = rs.field(QStringLiteral("納品更新ID")).toString() + QLatin1Char('-') +
                                rs.field(QStringLiteral("納品識別ID")).toString() + QLatin1Char('-') +
                                rs.field(QStringLiteral("ﾕｰｻﾞｰID")).toString() + QLatin1Char('-') +
                                rs.field(QStringLiteral("納品ID")).toString() + QLatin1Char('-') +
                                common::stampText(rs.field(QStringLiteral("更新日時")));
            ui::ListItem row = w->ListView5->add(key, rs.field(QStringLiteral("納入日")).toString());
            for (int i = 0; i < 8; ++i) row.setSubItem(i + 1, rs.field(QString::fromUtf8(columns[i])).toString());
            // The sign flips before the colour is set. Starting from blue, the first row gets step
            // -blue and colour 0, the second step +blue and colour blue, and so on in turn.
            step = -step;
            color += step;
            row.setRowForeColor(ui::qbColor(color));
            rs.moveNext();
        }
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
    // A refilled list has no chosen delivery, so the lease shown for the earlier one goes and both
    // lease buttons are off. This also runs after an error, which was caught above.
    for (QLabel* l : w->risu) l->clear();
    w->Command11Tag.clear();
    w->Command10->setEnabled(false);
    w->Command11->setEnabled(false);
}

void RisuHyouzi() {
    johokokyaku* w = window();
    if (!w) return;
    // Covers two cases: without a chosen delivery a lease can be neither added nor edited, while a
    // delivery that has none yet leaves Command10 on for adding one.
    auto empty = [w](bool leaseButton) {
        for (QLabel* l : w->risu) l->clear();
        w->Command11Tag.clear();
        w->Command11->setEnabled(false);
        w->Command10->setEnabled(leaseButton);
    };
    const ui::ListItem row = w->ListView5->selectedItem();
    if (w->ListView5->count() == 0 || !row) {
        empty(false);
        return;
    }
    // From here on KeyParts describe the delivery instead of the main list's row, and `p` refers
    // to these new parts. For a key starting "7-3-45-12" the query asks for 納品ID 12 with ﾘｰｽ識別ID
    // 3.
    Module1::KeyParts = common::splitKey(row.key());
    const QStringList& p = Module1::KeyParts;
    Module1::SqlText = QStringLiteral("SELECT * From リースリスト WHERE 納品ID =") + p.value(3) +
                       QStringLiteral(" and ﾘｰｽ識別ID=") + p.value(1);
    db::Recordset rs;
    try {
        rs.open(Module1::SqlText, editorConnection());
        // Only the first record found is shown. Once there is one, adding is switched off and
        // editing on, which keeps the window to one lease per delivery.
        if (rs.eof()) {
            empty(true);
        } else {
            const char* columns[5] = {"リース名", "開始日", "終了日", "月々支払", "備考"};
            for (int i = 0; i < 5; ++i) w->risu[static_cast<size_t>(i)]->setText(rs.field(QString::fromUtf8(columns[i])).toString());
            // Part 2 is the lease's number here, not the customer as in a delivery key. This key
            // is therefore kept in its own field and not in KeyParts, from which NohinListHyouzi
            // would read the wrong customer.
            w->Command11Tag = rs.field(QStringLiteral("ﾘｰｽ更新ID")).toString() + QLatin1Char('-') +
                              rs.field(QStringLiteral("ﾘｰｽ識別ID")).toString() + QLatin1Char('-') +
                              rs.field(QStringLiteral("ﾘｰｽID")).toString() + QLatin1Char('-') +
                              common::stampText(rs.field(QStringLiteral("更新日時")));
            w->Command11->setEnabled(true);
            w->Command10->setEnabled(false);
        }
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}

void KyakuFileListHyouzi() {
    if (johokokyaku* w = window()) w->linkedFiles()->listLinks();
}

void openKyakuJoho(int list) {
    johokokyaku& w = johokokyaku::instance();
    const KokyakuLink& link = kokyakuLink();
    const auto& from = list == 0 ? link.customerList : link.subjectList;
    common::PagedList* paged = from ? from() : nullptr;
    // Filled first: the window takes the size its values need, then its place.
    const bool filled = list == 0 ? KyakuJohoHyouzi() : KenKyakuJohoHyouzi();
    w.placeAt(SetteiValues[32], SetteiValues[33], paged ? paged->controls().list : nullptr);
    // The order matters: the free items are selected by the Tag that the field load has just
    // written. If either step fails, this call does not show the window.
    if (filled && NaiyoListHyouzi()) w.showModeless();
}

// Has to run before the customer window uses these hooks. The number tells openKyakuJoho which
// list to read: 0 for customers, 1 for subjects.
void connectJohoKokyaku() {
    kokyaku::customerDetailHook() = [] { openKyakuJoho(0); };
    kokyaku::subjectDetailHook() = [] { openKyakuJoho(1); };
    // While an editor opened from the window is open the customer window is
    // disabled; its activation then leaves the window to the editor.
    kokyaku::floatingWindows().unloadInfo = [] {
        // Without this return the information window would be unloaded while an editor opened from
        // it is still at work for its customer.
        if (kokyaku::loaded() && !kokyaku::instance().isEnabled()) return;
        ui::unload<johokokyaku>();
    };
}

}  // namespace Module2
