/*
 * Builds the administrator window and runs its pages: the choice in Combo1 hides every panel, then
 * loads and shows the one that belongs to the entry. On a list page, clicking a row enables the
 * change and delete buttons, add or change opens the edit panel, and the panel's run button checks
 * the boxes, calls the catalogue or master functions and reloads the list. The run button's
 * caption is the mode of an open panel, and the old values captured when a change starts must last
 * until that change is run. The product and part pages share one set of master functions, which
 * take a MasterPage and look up what differs by its kind.
 */
#include "shell/admin.h"

#include <QFile>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QTimer>

#include "common/recordeditor.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "shell/module1.h"

using Module1::MsgText;
using Module1::ShowMessage;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// These two titles are state as well as text: dataSide() compares Label4 with kRepairTitle to tell
// which side's data files are shown.
const QString kCustomerTitle = QStringLiteral("顧客管理データ");
const QString kRepairTitle = QStringLiteral("修理管理データ");
// The run handlers compare the run button's text with these captions to tell adding from changing,
// so a caption set anywhere else must use the same constants.
const QString kAddCaption = QStringLiteral("追加");
const QString kChangeCaption = QStringLiteral("変更");

// What the two master pages say and check, by kind.
struct MasterTexts {
    QString listTitle;
    QString editTitle;
    std::array<QString, 5> listColumns;
    std::array<int, 5> columnWidths;  // twips
    std::array<QString, 5> boxLabels;
    int requiredBoxes;       // boxes 0 .. requiredBoxes-1 must not be empty
    QString requiredMessage;
    bool pricesTested;       // the prices must be numbers before anything is stored
    bool minusAllowed;       // "-" may be typed into the price boxes
    int nameBoxes;           // boxes 0 .. nameBoxes-1 take the input method in hiragana
    // The length of this list decides how many boxes, counted from box 0, the message names; it
    // may not exceed the five fields.
    QStringList addLabels;   // one line per box shown in the add message
    QStringList changeLabels;
    // Read with the same index as changeLabels, so both lists need the same length.
    QStringList changeEnds;
    QStringList deleteLabels;
};

// Any kind other than kProductMaster gets the part texts. The tables are function statics, so the
// returned reference stays valid for the whole run.
const MasterTexts& textsOf(int kind) {
    // The values are matched to MasterTexts by position, so a field added to the struct needs a
    // value at the same place in both tables. Here boxes 0 and 1 are required, and the messages
    // name the first three fields without the prices.
    static const MasterTexts product{
        QStringLiteral("共通商品データ"),
        QStringLiteral("共通商品管理データ編集"),
        {QStringLiteral("ﾒｰｶｰ名"), QStringLiteral("商品名"), QStringLiteral("型名"), QStringLiteral("定価"),
         QStringLiteral("仕切")},
        {1920, 2280, 1680, 1020, 1020},
        {QStringLiteral("ﾒｰｶｰ名："), QStringLiteral("商品名："), QStringLiteral("型番："), QStringLiteral("定価："),
         QStringLiteral("仕切：")},
        2,
        QStringLiteral("ﾒｰｶｰ名・品名は空白禁止です。"),
        false,
        false,
        2,
        {QStringLiteral("ﾒｰｶｰ名 『 "), QStringLiteral("品名 『 "), QStringLiteral("型番 『 ")},
        {QStringLiteral("ﾒｰｶｰ名 『 "), QStringLiteral("品名が 『 "), QStringLiteral("型番が 『 ")},
        {QStringLiteral(" 』 に変更されました。"), QStringLiteral(" 』 に変更されました。"),
         QStringLiteral(" 』に変更されました。")},
        {QStringLiteral("ﾒｰｶｰ名 『 "), QStringLiteral("商品名 『 "), QStringLiteral("型番 『 ")}};
    // Only box 0 is required here, and the prices are tested before storing. The add and change
    // messages show all five fields, while the delete question names just the first two.
    static const MasterTexts part{
        QStringLiteral("共通部品データ"),
        QStringLiteral("共通部品管理データ編集"),
        {QStringLiteral("名称"), QStringLiteral("部番"), QStringLiteral("定価"), QStringLiteral("売値"),
         QStringLiteral("仕切")},
        {2400, 1920, 1140, 1140, 1140},
        {QStringLiteral("名称："), QStringLiteral("部番："), QStringLiteral("定価："), QStringLiteral("売値："),
         QStringLiteral("仕切：")},
        1,
        QStringLiteral("名称は空白禁止です。"),
        true,
        true,
        1,
        {QStringLiteral("名称 『 "), QStringLiteral("部番 『 "), QStringLiteral("定価 『 "), QStringLiteral("売値 『 "),
         QStringLiteral("仕切 『 ")},
        {QStringLiteral("名称が 『 "), QStringLiteral("部番が 『 "), QStringLiteral("定価が 『 "),
         QStringLiteral("売値が 『 "), QStringLiteral("仕切が 『 ")},
        {QStringLiteral(" 』 に変更されました。"), QStringLiteral(" 』 に変更されました。"),
         QStringLiteral(" 』 に変更されました。"), QStringLiteral(" 』 に変更されました。"),
         QStringLiteral(" 』 に変更されました。")},
        {QStringLiteral("名称 『 "), QStringLiteral("部番 『 ")}};
    return kind == Module1::kProductMaster ? product : part;
}

// A whole number as the part page's boxes admit it: digits with an optional minus.
bool isNumberText(const QString& t) {
    // The anchors make the whole text count: "-5" and "120" pass, while "", "-" and "1-2" fail.
    // The last two can be typed, because the key filter admits a minus at any position.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+$"));
    return re.match(t).hasMatch();
}

// A price shown in a list as a whole number; empty counts as 0.
QString wholeNumber(const QString& t) {
    bool ok = false;
    // A text that does not parse as an integer becomes 0 like an empty one: "1500" stays "1500",
    // while "1,200" gives "0".
    const qlonglong n = t.toLongLong(&ok);
    return QString::number(ok ? n : 0);
}

QFrame* panel(QWidget* parent, double left, double top, double width, double height) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setGeometry(ui::rectFromTwips(left, top, width, height));
    // Panels start hidden, and their child controls with them; Combo1_Click or an add or change
    // button shows them when needed.
    f->hide();
    return f;
}

QLabel* label(QWidget* parent, const QString& text, double left, double top, double width,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::rectFromTwips(left, top, width, 300));
    l->setAlignment(align);
    return l;
}

QLineEdit* box(QWidget* parent, double left, double top, double width) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(ui::rectFromTwips(left, top, width, 300));
    return e;
}

QPushButton* button(QWidget* parent, const QString& text, double left, double top) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(ui::rectFromTwips(left, top, 1200, 375));
    return b;
}

void maskPassword(QLineEdit* e) {
    // The mask affects the display only; text() still returns what was typed, which is what the
    // save calls receive.
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
}

// Selects a price box's whole text whenever it takes the focus, so typing replaces it.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // The selection waits for the next turn of the event loop, because the mouse press that
        // gave the focus is handled after FocusIn and would place the cursor and clear a selection
        // made now. With the box as context, the timer is dropped if the box is destroyed first.
        if (e->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        // The event is passed on, so the box still does its own focus handling.
        return false;
    }
};

// Geometry of the pages, in twips.
constexpr double kPanelLeft = 240, kListTop = 720, kPanelWidth = 10080, kListHeight = 3720;
// The list panel ends at 720 + 3720 = 4440, so the edit panel starts 120 twips below it and ends
// at 7080, above the close button at 7200.
constexpr double kEditTop = 4560, kEditHeight = 2520;
}  // namespace

// Creates all pages at once, hidden, and connects the signals last, when every control exists. No
// data is read into the lists here; that happens when a page is chosen.
admin::admin() {
    setCaption(QStringLiteral("管理者メニュー"));
    setFixedSize(ui::sizeFromTwips(10560, 7800));

    Combo1 = new QComboBox(this);
    Combo1->setGeometry(ui::rectFromTwips(240, 240, 3000, 330));
    // The order must match the Page enum, since Combo1_Click switches on the index: entry 2, 顧客管理,
    // is CustomerFiles.
    Combo1->addItems({QStringLiteral("選択して下さい"), QStringLiteral("管理者"), QStringLiteral("顧客管理"),
                      QStringLiteral("修理管理"), QStringLiteral("共通商品"), QStringLiteral("共通部品")});

    // Account page.
    PictureA[0] = panel(this, kPanelLeft, kListTop, kPanelWidth, 2160);
    label(PictureA[0], QStringLiteral("管理者名変更"), 240, 120, 3000);
    label(PictureA[0], QStringLiteral("管理者名："), 480, 600, 1440, Qt::AlignRight | Qt::AlignVCenter);
    adminText[0] = box(PictureA[0], 2040, 600, 3600);
    label(PictureA[0], QStringLiteral("パスワード："), 480, 1080, 1440, Qt::AlignRight | Qt::AlignVCenter);
    adminText[1] = box(PictureA[0], 2040, 1080, 3600);
    maskPassword(adminText[1]);
    Command1 = button(PictureA[0], QStringLiteral("変　更"), 6000, 1050);
    for (QLineEdit* e : adminText) {
        ui::setCharacterLimit(e, 50);
        ui::setImeMode(e, ui::ImeMode::Off);
    }

    // Data-file page.
    PictureA[1] = panel(this, kPanelLeft, kListTop, kPanelWidth, kListHeight);
    Label4 = label(PictureA[1], kCustomerTitle, 240, 120, 4000);
    ListView1 = new ui::ListView(PictureA[1]);
    ListView1->setGeometry(ui::rectFromTwips(240, 480, 8160, 3000));
    ListView1->addColumn(QStringLiteral("データ名"), 5400);
    ListView1->addColumn(QStringLiteral("パスワード"), 2400);
    kokyakuAdd = button(PictureA[1], QStringLiteral("追加"), 8640, 480);
    kokyakuUp = button(PictureA[1], QStringLiteral("変更"), 8640, 960);
    kokyakuDel = button(PictureA[1], QStringLiteral("削除"), 8640, 1440);
    PictureA[2] = panel(this, kPanelLeft, kEditTop, kPanelWidth, kEditHeight);
    Label5 = label(PictureA[2], QString(), 240, 120, 4000);
    label(PictureA[2], QStringLiteral("データ名："), 480, 600, 1440, Qt::AlignRight | Qt::AlignVCenter);
    kokyaku[0] = box(PictureA[2], 2040, 600, 3600);
    label(PictureA[2], QStringLiteral("パスワード："), 480, 1080, 1440, Qt::AlignRight | Qt::AlignVCenter);
    kokyaku[1] = box(PictureA[2], 2040, 1080, 3600);
    maskPassword(kokyaku[1]);
    kokyakuRun = button(PictureA[2], kAddCaption, 6000, 1050);
    kokyakuExit = button(PictureA[2], QStringLiteral("閉じる"), 7440, 1050);
    for (QLineEdit* e : kokyaku) ui::setCharacterLimit(e, 50);
    ui::setImeMode(kokyaku[0], ui::ImeMode::Hiragana);
    ui::setImeMode(kokyaku[1], ui::ImeMode::Off);

    // Master pages.
    products_.kind = Module1::kProductMaster;
    products_.old = &OldSyohin;
    buildMasterPage(products_, 3, 4, Label8, Label9, Command3);
    // The public members are copies of the pointers in products_, so they can be filled only after
    // the page is built, and both names reach the same control.
    ListView2 = products_.list;
    syohinAdd = products_.add;
    syohinUp = products_.up;
    syohinDel = products_.del;
    syohin = products_.boxes;
    syohinRun = products_.run;
    parts_.kind = Module1::kPartMaster;
    parts_.old = &OldBuhin;
    buildMasterPage(parts_, 5, 6, Label15, Label20, Command4);
    ListView3 = parts_.list;
    buhinAdd = parts_.add;
    buhinUp = parts_.up;
    buhinDel = parts_.del;
    buhin = parts_.boxes;
    buhinRun = parts_.run;

    exit = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(exit);  // Escape presses it
    exit->setGeometry(ui::rectFromTwips(9120, 7200, 1200, 375));

    // Change and delete work on the selected row, so they stay disabled until a row click enables
    // them.
    for (QPushButton* b : {kokyakuUp, kokyakuDel, syohinUp, syohinDel, buhinUp, buhinDel}) b->setEnabled(false);

    // Enter goes from box to box and on to the panel's button, which a further Enter presses.
    setTabOrder(adminText[0], adminText[1]);
    setTabOrder(adminText[1], Command1);
    setTabOrder(kokyaku[0], kokyaku[1]);
    setTabOrder(kokyaku[1], kokyakuRun);
    ui::enterMovesFocus(this);

    // Connected after the entries were added, so filling the combo box does not load a page. When
    // the user picks another entry, Qt emits currentIndexChanged first and activated second: the
    // first loads the page and raises the flag, and the second sees the flag, skips a second load
    // and lowers it. Picking the shown entry emits activated alone, with the flag down, so the
    // page loads there.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
        indexChanged_ = true;
        Combo1_Click();
    });
    // Choosing the entry that is shown already reloads its page as well.
    connect(Combo1, &QComboBox::activated, this, [this] {
        if (!indexChanged_) Combo1_Click();
        indexChanged_ = false;
    });
    connect(Command1, &QPushButton::clicked, this, &admin::Command1_Click);
    connect(exit, &QPushButton::clicked, this, &admin::exit_Click);
    connect(Command3, &QPushButton::clicked, this, &admin::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &admin::Command4_Click);
    connect(ListView1, &ui::ListView::itemClick, this, &admin::ListView1_ItemClick);
    connect(ListView2, &ui::ListView::itemClick, this, &admin::ListView2_ItemClick);
    connect(ListView3, &ui::ListView::itemClick, this, &admin::ListView3_ItemClick);
    connect(kokyakuAdd, &QPushButton::clicked, this, &admin::kokyakuAdd_Click);
    connect(kokyakuUp, &QPushButton::clicked, this, &admin::kokyakuUp_Click);
    connect(kokyakuRun, &QPushButton::clicked, this, &admin::kokyakuRun_Click);
    connect(kokyakuDel, &QPushButton::clicked, this, &admin::kokyakuDel_Click);
    connect(kokyakuExit, &QPushButton::clicked, this, &admin::kokyakuExit_Click);
    connect(syohinAdd, &QPushButton::clicked, this, &admin::syohinAdd_Click);
    connect(syohinUp, &QPushButton::clicked, this, &admin::syohinUp_Click);
    connect(syohinRun, &QPushButton::clicked, this, &admin::syohinRun_Click);
    connect(syohinDel, &QPushButton::clicked, this, &admin::syohinDel_Click);
    connect(buhinAdd, &QPushButton::clicked, this, &admin::buhinAdd_Click);
    connect(buhinUp, &QPushButton::clicked, this, &admin::buhinUp_Click);
    connect(buhinRun, &QPushButton::clicked, this, &admin::buhinRun_Click);
    connect(buhinDel, &QPushButton::clicked, this, &admin::buhinDel_Click);
}

// Fills the page's control pointers and hands the two titles and the close button back through
// reference parameters. The two numbers are indexes into PictureA, and Combo1_Click shows the list
// panel by the same index.
void admin::buildMasterPage(MasterPage& page, int listPanel, int editPanel, QLabel*& listTitle,
                            QLabel*& editTitle, QPushButton*& close) {
    const MasterTexts& t = textsOf(page.kind);
    PictureA[listPanel] = panel(this, kPanelLeft, kListTop, kPanelWidth, kListHeight);
    QFrame* lp = PictureA[listPanel];
    listTitle = label(lp, t.listTitle, 240, 120, 4000);
    page.list = new ui::ListView(lp);
    page.list->setGeometry(ui::rectFromTwips(240, 480, 8160, 3000));
    for (int i = 0; i < 5; ++i) {
        const bool price = Module1::masterSpec(page.kind).isPrice(i);
        page.list->addColumn(t.listColumns[i], t.columnWidths[i], price ? Qt::AlignRight : Qt::AlignLeft);
        // Prices as wide as an eight-digit amount needs; the names share the rest.
        if (price) page.list->fitColumn(i + 1, QStringLiteral("99999999"));
    }
    page.add = button(lp, QStringLiteral("追加"), 8640, 480);
    page.up = button(lp, QStringLiteral("変更"), 8640, 960);
    page.del = button(lp, QStringLiteral("削除"), 8640, 1440);

    PictureA[editPanel] = panel(this, kPanelLeft, kEditTop, kPanelWidth, kEditHeight);
    page.panel = PictureA[editPanel];
    editTitle = label(page.panel, t.editTitle, 240, 60, 4000);
    // One filter object serves all price boxes of the panel and is deleted with it.
    auto* selectAll = new SelectAllOnFocus(page.panel);
    for (int i = 0; i < 5; ++i) {
        const bool price = Module1::masterSpec(page.kind).isPrice(i);
        // The rows start at 420, 810, 1200, 1590 and 1980; the last box ends at 2280, inside the
        // panel's height of 2520.
        const double top = 420 + i * 390;
        label(page.panel, t.boxLabels[i], 480, top, 1440, Qt::AlignRight | Qt::AlignVCenter);
        page.boxes[i] = box(page.panel, 2040, top, price ? 1800 : 4200);
        ui::setImeMode(page.boxes[i], i < t.nameBoxes ? ui::ImeMode::Hiragana : ui::ImeMode::Off);
        if (price) {
            page.boxes[i]->setAlignment(Qt::AlignRight);
            page.boxes[i]->installEventFilter(selectAll);
            // Copied into a local for the lambda, which runs on key presses long after this
            // function has returned.
            const bool minus = t.minusAllowed;
            ui::onKeyPress(page.boxes[i], [minus](ui::KeyArgs& k) {
                const QString& c = k.text;
                // Enter must be let through for moving between the boxes, and backspace arrives as
                // a character too. Clearing the text of any other key drops it, so on the product
                // page, where minus is false, "-" never reaches the box.
                const bool keep = k.isEnter() || c == QLatin1String("\b") ||
                                  (c.size() == 1 && c[0] >= QLatin1Char('0') && c[0] <= QLatin1Char('9')) ||
                                  (minus && c == QLatin1String("-"));
                if (!keep) k.text.clear();
            });
        }
        if (i > 0) setTabOrder(page.boxes[i - 1], page.boxes[i]);
    }
    // The name boxes take at most their columns' lengths in the open catalogue.
    if (Module1::MainCn && Module1::MainCn->isOpen()) {
        const Module1::MasterSpec& spec = Module1::masterSpec(page.kind);
        QList<std::pair<QWidget*, QString>> named;
        // Boxes and spec columns share their index, and the columns before firstPrice are the
        // names, so price boxes get no limit here.
        for (int i = 0; i < spec.firstPrice && i < 5; ++i) named.push_back({page.boxes[i], spec.columns[i]});
        common::limitToColumns(*Module1::MainCn, spec.table, named);
    }
    // The top works out at 420 + 1560 - 30 = 1950. The button is taller than a box, so starting 30
    // above the last box, at 1980, puts the two nearly level at their middles.
    page.run = button(page.panel, kAddCaption, 6960, 420 + 4 * 390 - 30);
    close = button(page.panel, QStringLiteral("閉じる"), 8400, 420 + 4 * 390 - 30);
    setTabOrder(page.boxes[4], page.run);
    setTabOrder(page.run, close);
}

// Any title other than the repair one counts as the customer side, so Label4 must be set before
// anything asks for the side.
common::Side admin::dataSide() const {
    return Label4->text() == kRepairTitle ? common::Side::Repair : common::Side::Customer;
}

void admin::Form_Load() {
    Combo1->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits nothing when the index is 0 already. If the
    // index did change, the second call only hides the panels and disables the buttons again.
    Combo1_Click();
}

void admin::Form_Unload(bool& cancel) { shell::showMenu(); }

void admin::exit_Click() { unload(); }

// ------------------------------------------------------------------ page switching

void admin::Combo1_Click() {
    // The edit panels are hidden too, so switching pages abandons an edit that was not run.
    for (QFrame* p : PictureA) p->hide();
    // A page shown anew has no row chosen yet.
    for (QPushButton* b : {kokyakuUp, kokyakuDel, syohinUp, syohinDel, buhinUp, buhinDel}) b->setEnabled(false);
    switch (Combo1->currentIndex()) {
    case Account: {
        QString name;
        // AdminLoad shows its own error message, so nothing is reported here.
        Module1::AdminLoad(name);
        adminText[0]->setText(name);
        adminText[1]->clear();  // the stored password is never shown; empty keeps it
        // Kept for the message in Command1_Click, which names the old and the new name after the
        // box has been edited.
        OldAdminName = adminText[0]->text();
        PictureA[0]->show();
        break;
    }
    case CustomerFiles:
    case RepairFiles:
        // The title comes first because dataSide() on the next line reads it.
        Label4->setText(Combo1->currentIndex() == CustomerFiles ? kCustomerTitle : kRepairTitle);
        Module1::DataListLoad(dataSide(), *ListView1);
        PictureA[1]->show();
        break;
    case Products:
        masterListLoad(products_);
        PictureA[3]->show();
        break;
    case Parts:
        masterListLoad(parts_);
        PictureA[5]->show();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ account page

void admin::Command1_Click() {
    // AdminSave reports its own failure; the page then stays open with what was typed. An empty
    // password box leaves the stored password as it is.
    if (!Module1::AdminSave(adminText[0]->text(), adminText[1]->text())) return;
    MsgText = QStringLiteral("管理者名が 『 ") + OldAdminName + QStringLiteral(" 』 から 『 ") +
              adminText[0]->text() + QStringLiteral(" 』 に変更されました。");
    ShowMessage(MsgText, ui::OkOnly | ui::Information);
    adminText[1]->clear();
    // Combo1 still shows the account entry after this; choosing it again reloads the page through
    // the activated signal.
    PictureA[0]->hide();
}

// ------------------------------------------------------------------ data-file page

void admin::ListView1_ItemClick() {
    kokyakuUp->setEnabled(true);
    kokyakuDel->setEnabled(true);
    // A panel open for a change belongs to the row selected when it was opened. Closing it on a
    // row click keeps the old name of one row from being used with the key of another.
    PictureA[2]->hide();
}

void admin::kokyakuAdd_Click() {
    Label5->setText(dataSide() == common::Side::Repair ? QStringLiteral("修理管理データ編集")
                                                       : QStringLiteral("顧客管理データ編集"));
    kokyaku[0]->clear();
    kokyaku[1]->clear();
    // While the panel is open neither button can be pressed; a click on a row enables them and
    // closes the panel.
    kokyakuUp->setEnabled(false);
    kokyakuDel->setEnabled(false);
    kokyakuRun->setText(kAddCaption);
    PictureA[2]->show();
    kokyaku[0]->setFocus();
}

void admin::kokyakuUp_Click() {
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    Label5->setText(dataSide() == common::Side::Repair ? QStringLiteral("修理管理データ編集")
                                                       : QStringLiteral("顧客管理データ編集"));
    // DataUpdate compares this with the name now in the catalogue, which is how it notices that
    // another user renamed or deleted the entry since the list was loaded.
    OldDataName = item.text();
    kokyaku[0]->setText(item.text());
    kokyaku[1]->clear();  // the lock password is never shown; empty keeps it
    kokyakuRun->setText(kChangeCaption);
    kokyakuUp->setEnabled(false);
    kokyakuDel->setEnabled(false);
    PictureA[2]->show();
    kokyaku[0]->setFocus();
}

// Checks the name, adds or changes the entry according to the button's caption, then reloads the
// list and closes the panel. The checks against the list are a quick first test; DataAdd and
// DataUpdate look at the catalogue again under its write lock. They also show their own messages
// when they fail.
void admin::kokyakuRun_Click() {
    const QString name = kokyaku[0]->text();
    const bool changing = kokyakuRun->text() == kChangeCaption;
    const ui::ListItem selected = ListView1->selectedItem();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("データ名は空白禁止です。"), ui::OkOnly | ui::Critical);
        return;
    }
    // The name becomes the name of the .mdb file in the data folder, so characters a file name
    // cannot hold are refused before anything is stored.
    if (!Module1::isPlainDataName(name)) {
        ShowMessage(Module1::dataNameCharactersText(), ui::OkOnly | ui::Critical);
        return;
    }
    // Rows count from 1. When changing, the selected row is skipped, or keeping the name and
    // changing just the password would be refused as a duplicate. The comparison is exact, so
    // names that differ in case pass.
    for (int i = 1; i <= ListView1->count(); ++i) {
        const ui::ListItem item = ListView1->item(i);
        if (changing && item == selected) continue;
        if (item.text() == name) {
            ShowMessage(QStringLiteral("同じデータ名が存在します。"), ui::OkOnly | ui::Critical);
            return;
        }
    }
    if (!changing) {
        const Module1::DataChange added = Module1::DataAdd(dataSide(), name, kokyaku[1]->text());
        if (!added) {
            // Another user added the name meanwhile: the list shows it; the panel stays.
            if (added.outcome() == Module1::DataChange::Outdated) Module1::DataListLoad(dataSide(), *ListView1);
            return;
        }
        MsgText = QStringLiteral("データ名 『 ") + name + QStringLiteral(" 』 が追加されました。");
    } else {
        if (!selected) return;
        // DataListLoad makes the key from "@" and the entry's number, so "@12" without its first
        // character gives 12.
        const QString key = selected.key();
        const Module1::DataChange changed =
            Module1::DataUpdate(dataSide(), key.mid(1).toLongLong(), OldDataName, name, kokyaku[1]->text());
        switch (changed.outcome()) {
        case Module1::DataChange::Done: break;
        // Nothing was changed, so the panel keeps the typed values for another try.
        case Module1::DataChange::Refused: return;
        case Module1::DataChange::Outdated:
            // The entry is not what the panel was opened on any more.
            Module1::DataListLoad(dataSide(), *ListView1);
            PictureA[2]->hide();
            return;
        case Module1::DataChange::EntryOnly:
            // The entry has its new name (its file did not follow): the panel stays on it.
            Module1::DataListLoad(dataSide(), *ListView1);
            // Reloading cleared the list and its selection. The row is found again by its key,
            // which a rename does not alter, because the next press of the run button works on the
            // selected row.
            if (ui::ListItem again = ListView1->findItem(key)) again.setSelected();
            // The entry carries the new name now, so a further change must be compared with that
            // one.
            OldDataName = name;
            return;
        }
        MsgText = QStringLiteral("データ名が 『 ") + OldDataName + QStringLiteral(" 』 から 『 ") + name +
                  QStringLiteral(" 』 に変更されました。");
    }
    ShowMessage(MsgText, ui::OkOnly | ui::Information);
    kokyaku[1]->clear();
    // Reloading drops the selection, and the change and delete buttons, disabled when the panel
    // was opened, wait for a click in the new list.
    Module1::DataListLoad(dataSide(), *ListView1);
    PictureA[2]->hide();
}

void admin::kokyakuDel_Click() {
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    const QString name = item.text();
    const qint64 no = item.key().mid(1).toLongLong();
    // A refusal known before the question is told instead of it: nobody is asked to
    // confirm a delete that cannot be made.
    const Module1::DataChange::Outcome known = Module1::DataDeleteCheck(dataSide(), no, name).outcome();
    if (known == Module1::DataChange::Refused) return;
    // The remaining outcome is Outdated: the entry was changed or deleted by another user, which
    // the check has already told, so no question is asked and the list is reloaded.
    if (known == Module1::DataChange::Done) {
        MsgText = name + QStringLiteral(" を削除しますか？");
        if (ShowMessage(MsgText, ui::YesNo | ui::Exclamation) == ui::No) return;
        // Checked again, as things may have changed while the question was open: a
        // file in use is refused and keeps its row; a missing file only loses its row.
        if (Module1::DataDelete(dataSide(), no, name).outcome() == Module1::DataChange::Refused) return;
    }
    Module1::DataListLoad(dataSide(), *ListView1);
    kokyakuUp->setEnabled(false);
    kokyakuDel->setEnabled(false);
}

// Change and delete stay disabled until a row is clicked; add and change fill the boxes afresh, so
// text left in them does no harm to the next edit.
void admin::kokyakuExit_Click() { PictureA[2]->hide(); }

// ------------------------------------------------------------------ master pages

void admin::syohinAdd_Click() { masterAddClick(products_); }
void admin::syohinUp_Click() { masterUpClick(products_); }
void admin::syohinRun_Click() { masterRunClick(products_); }
void admin::syohinDel_Click() { masterDelClick(products_); }
void admin::buhinAdd_Click() { masterAddClick(parts_); }
void admin::buhinUp_Click() { masterUpClick(parts_); }
void admin::buhinRun_Click() { masterRunClick(parts_); }
void admin::buhinDel_Click() { masterDelClick(parts_); }
void admin::ListView2_ItemClick() { masterItemClick(products_); }
void admin::ListView3_ItemClick() { masterItemClick(parts_); }
void admin::Command3_Click() { products_.panel->hide(); }
void admin::Command4_Click() { parts_.panel->hide(); }

void admin::masterListLoad(MasterPage& page) { Module1::MasterListLoad(page.kind, *page.list); }

void admin::masterItemClick(MasterPage& page) {
    page.up->setEnabled(true);
    page.del->setEnabled(true);
    page.panel->hide();
}

void admin::masterAddClick(MasterPage& page) {
    const Module1::MasterSpec& masterDef = Module1::masterSpec(page.kind);
    // Prices start at "0", so a part added without touching them passes the number test in
    // masterRunClick.
    for (int i = 0; i < 5; ++i) page.boxes[i]->setText(masterDef.isPrice(i) ? QStringLiteral("0") : QString());
    page.up->setEnabled(false);
    page.del->setEnabled(false);
    page.run->setText(kAddCaption);
    page.panel->show();
    page.boxes[0]->setFocus();
}

void admin::masterUpClick(MasterPage& page) {
    const ui::ListItem item = page.list->selectedItem();
    if (!item) return;
    const Module1::MasterSpec& masterDef = Module1::masterSpec(page.kind);
    Module1::MasterFields& old = *page.old;
    for (int i = 0; i < 5; ++i) {
        // The first column is the item's own text, and columns 1 to 4 are its sub-items.
        const QString t = i == 0 ? item.text() : item.subItem(i);
        old[i] = masterDef.isPrice(i) ? wholeNumber(t) : t;
        // Box and old value start out the same, normalised price included, so the later message
        // compares like with like.
        page.boxes[i]->setText(old[i]);
    }
    page.run->setText(kChangeCaption);
    page.up->setEnabled(false);
    page.del->setEnabled(false);
    page.panel->show();
    page.boxes[0]->setFocus();
}

// Tests the boxes, stores them as a new record or over the selected one, then tells the result,
// reloads the list and closes the panel. Any early return leaves the panel open with the typed
// values.
void admin::masterRunClick(MasterPage& page) {
    const MasterTexts& t = textsOf(page.kind);
    for (int i = 0; i < t.requiredBoxes; ++i) {
        if (page.boxes[i]->text().isEmpty()) {
            ShowMessage(t.requiredMessage, ui::OkOnly | ui::Critical);
            return;
        }
    }
    if (t.pricesTested) {
        for (int i = Module1::masterSpec(page.kind).firstPrice; i < 5; ++i) {
            if (!isNumberText(page.boxes[i]->text())) {
                ShowMessage(QStringLiteral("定価・売値・仕切：数値認識エラーです。"), ui::OkOnly | ui::Critical);
                return;
            }
        }
    }
    Module1::MasterFields fields;
    for (int i = 0; i < 5; ++i) fields[i] = page.boxes[i]->text();
    QStringList lines;
    // The caption set by masterAddClick or masterUpClick decides; every other caption than 追加 is
    // taken as a change.
    if (page.run->text() == kAddCaption) {
        if (!Module1::MasterAdd(page.kind, fields)) return;
        Module1::MasterIdSet(page.kind);
        for (int i = 0; i < t.addLabels.size(); ++i) lines << t.addLabels[i] + fields[i] + QStringLiteral(" 』");
        lines << QStringLiteral("　　　が追加されました。");
    } else {
        const ui::ListItem item = page.list->selectedItem();
        if (!item) return;
        // The record number is the part of the key before the first "-": "15-3" gives 15. KeyParts
        // is shared by the module, so it is filled right before it is used.
        Module1::KeyParts = item.key().split(QLatin1Char('-'));
        if (!Module1::MasterUpdate(page.kind, Module1::KeyParts.value(0).toLongLong(), fields)) return;
        // The boxes and the message below both use fields as it stands after MasterUpdate.
        for (int i = 0; i < 5; ++i) page.boxes[i]->setText(fields[i]);
        // One line per label, for unchanged fields as well. With a part number changed from A1 to
        // B2, the second line reads 部番が 『 A1 』 から 『 B2 』 に変更されました。
        for (int i = 0; i < t.changeLabels.size(); ++i)
            lines << t.changeLabels[i] + (*page.old)[i] + QStringLiteral(" 』 から 『 ") + fields[i] + t.changeEnds[i];
    }
    MsgText = lines.join(kCrLf);
    ShowMessage(MsgText, ui::OkOnly | ui::Information);
    // The message is built before this point because reloading replaces the rows, and item refers
    // to one of them.
    masterListLoad(page);
    page.panel->hide();
}

void admin::masterDelClick(MasterPage& page) {
    const ui::ListItem item = page.list->selectedItem();
    if (!item) return;
    const MasterTexts& t = textsOf(page.kind);
    QStringList lines;
    // The question names the record by its leading columns only, taken from the list row and not
    // from the edit boxes.
    for (int i = 0; i < t.deleteLabels.size(); ++i)
        lines << t.deleteLabels[i] + (i == 0 ? item.text() : item.subItem(i)) + QStringLiteral(" 』");
    lines << QStringLiteral("　　　を削除しますか？");
    MsgText = lines.join(kCrLf);
    if (ShowMessage(MsgText, ui::YesNo | ui::Exclamation) == ui::No) return;
    Module1::KeyParts = item.key().split(QLatin1Char('-'));
    Module1::MasterDelete(page.kind, Module1::KeyParts.value(0).toLongLong());
    masterListLoad(page);
    // The reloaded list has no chosen row, so both buttons wait for the next click.
    page.up->setEnabled(false);
    page.del->setEnabled(false);
}
