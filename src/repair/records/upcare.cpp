/*
 * Builds the repair editor, a reception page and a details page, and tells the shared record
 * editor how to save, delete and refresh a repair. The constructor makes the controls, settles the
 * focus order and fills the RecordProtocol with callbacks that lead to the Module3 procedures.
 * Those callbacks hand the chosen repair on through the shared Module1::KeyParts and
 * Module1::SqlText, so their order matters. Form_Load fills the name lists from the open repair
 * file, and parts lines are edited in the upcsearch2 dialog. While a repair is being added the
 * details page is closed off twice, by the tab click and by a focus filter.
 */
#include "repair/records/upcare.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/treeindex.h"
#include "platform/db/error.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_care.h"
#include "repair/records/module3_masters.h"
#include "repair/records/upcsearch1.h"
#include "repair/records/upcsearch2.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {

QComboBox* makeCombo(QWidget* parent, const char* name, bool editable, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->addItems(items);
    // Typed text stays in the box; without this, Enter would add it to the list.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    c->view();  // its list made before the drop-down watches the box
    common::dropDownOnFocus(c);
    return c;
}

// A heading across a page, as the design's bars.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: #000080; color: white; font-weight: bold; padding: 2px;"));
    // The bar keeps its own height, so spare room on the page goes to the groups below it.
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// The details page's controls in add mode: the focus goes on to Command1.
class ToSaveButton : public QObject {
public:
    // The form is its parent, so the filter is destroyed together with the form it points to.
    explicit ToSaveButton(upcare* f) : QObject(f), f_(f) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The mode is asked at each focus event, so one filter serves both modes without being
        // removed for a change.
        if (e->type() == QEvent::FocusIn && f_->addMode()) f_->Command1->setFocus(Qt::TabFocusReason);
        // False lets the control receive the event as well; the filter moves the focus on but
        // swallows nothing.
        return false;
    }

private:
    upcare* f_;
};

}  // namespace

// The controls are made first, because finishFields, the tab order, the focus filter and the
// protocol's column pairs all take their pointers.
upcare::upcare() : RecordEditorOf(QStringLiteral("修理情報編集"), true) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    SSTab1 = new ui::TabStrip(body);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    column->addWidget(SSTab1, 1);
    // The order of the two calls fixes the tab numbers: 修理受付 is 0 and 修理明細 is 1, which
    // SSTab1_Click relies on.
    QWidget* accept = SSTab1->addPage(QStringLiteral("修理受付"));
    QWidget* details = SSTab1->addPage(QStringLiteral("修理明細"));

    // The order counts: 見積納期 is built from the list positions, 0 for 必要 and 1 for 不必要. Combo8 and
    // Combo9 share this list.
    const QStringList needed = {QStringLiteral("必要"), QStringLiteral("不必要")};
    // ---------------------------------------------------------------- page one
    auto* p1 = new QVBoxLayout(accept);
    p1->addWidget(heading(QStringLiteral("修 理 受 付"), accept));

    auto* basic = new QGroupBox(QStringLiteral("基本情報"), accept);
    auto* g1 = new QGridLayout(basic);
    Combo11 = makeCombo(basic, "Combo11", false, {QStringLiteral("続行"), QStringLiteral("完了")});
    Combo5 = makeCombo(basic, "Combo5", false, {QStringLiteral("持込"), QStringLiteral("出張")});
    DTPicker8 = new ui::DatePicker(basic);
    DTPicker8->setObjectName(QStringLiteral("DTPicker8"));
    DTPicker1 = new ui::DatePicker(basic);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    // Combo6, Combo7 and Combo14 start empty and get their names in Form_Load, as these depend on
    // the open file.
    Combo6 = makeCombo(basic, "Combo6", true, {});
    ui::setImeMode(Combo6, ui::ImeMode::Hiragana);
    g1->addWidget(new QLabel(QStringLiteral("状況"), basic), 0, 0);
    g1->addWidget(Combo11, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("区分"), basic), 0, 2);
    g1->addWidget(Combo5, 0, 3);
    g1->addWidget(new QLabel(QStringLiteral("受付者"), basic), 0, 4);
    g1->addWidget(Combo6, 0, 5);
    g1->addWidget(new QLabel(QStringLiteral("受付日"), basic), 1, 0);
    g1->addWidget(DTPicker8, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("完了日"), basic), 1, 2);
    g1->addWidget(DTPicker1, 1, 3);
    auto* note = new QLabel(QStringLiteral("状況が完了時に完了日更新続行中は日付クリア"), basic);
    note->setStyleSheet(QStringLiteral("color: #800000;"));
    g1->addWidget(note, 1, 4, 1, 2);
    g1->setColumnStretch(5, 1);
    p1->addWidget(basic);

    // The boxes: multi-line for addresses, accessories, fault, work done and remarks.
    struct Box {
        const char16_t* caption;
        bool multiLine;
        ui::ImeMode ime;
    };
    // The index is also the index into CareText and into the column names given to the protocol
    // further down. Moving an entry means moving it in both places and adjusting the loops that
    // place the boxes.
    const Box boxes[14] = {
        {u"お客様名", false, ui::ImeMode::Hiragana}, {u"自宅TEL", false, ui::ImeMode::Off},
        {u"自宅住所", true, ui::ImeMode::Hiragana},  {u"会社名", false, ui::ImeMode::Hiragana},
        {u"会社TEL", false, ui::ImeMode::Off},       {u"会社住所", true, ui::ImeMode::Hiragana},
        {u"品名", false, ui::ImeMode::Hiragana},     {u"型番", false, ui::ImeMode::Off},
        {u"シリアル", false, ui::ImeMode::Off},      {u"付属品", true, ui::ImeMode::Hiragana},
        {u"故障内容", true, ui::ImeMode::Hiragana},  {u"受付番号", false, ui::ImeMode::Off},
        {u"処置内容", true, ui::ImeMode::Hiragana},  {u"備考", true, ui::ImeMode::Hiragana},
    };
    // Creates box i and records it in CareText[i]. Each index from 0 to 13 has to be made once
    // before the focus order is built, which dereferences nothing but passes all the pointers on.
    auto makeBox = [&](int i, QWidget* parent) {
        QWidget* w;
        if (boxes[i].multiLine) {
            auto* e = new QPlainTextEdit(parent);
            // Tab moves to the next field; otherwise it would be typed into the text and the
            // keyboard could not leave the box that way.
            e->setTabChangesFocus(true);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            e->setMinimumHeight(44);
            w = e;
        } else {
            w = new QLineEdit(parent);
        }
        w->setObjectName(QStringLiteral("CareText%1").arg(i));
        ui::setImeMode(w, boxes[i].ime);
        CareText[static_cast<size_t>(i)] = w;
        return w;
    };
    auto caption = [&](int i, QWidget* parent) { return new QLabel(QString::fromUtf16(boxes[i].caption), parent); };

    auto* customer = new QGroupBox(QStringLiteral("顧客情報"), accept);
    auto* g2 = new QGridLayout(customer);
    for (int i = 0; i < 6; ++i) {
        QWidget* box = makeBox(i, customer);
        // Three rows in two halves, home on the left and company on the right. Index 4 (会社TEL)
        // gives row 1, column 2, beside index 1 (自宅TEL) in row 1, column 0; the box itself goes
        // one column further right.
        const int row = i % 3, col = (i / 3) * 2;
        g2->addWidget(caption(i, customer), row, col, Qt::AlignTop);
        g2->addWidget(box, row, col + 1);
    }
    p1->addWidget(customer);

    auto* article = new QGroupBox(QStringLiteral("修理品情報"), accept);
    auto* g3 = new QGridLayout(article);
    Combo7 = makeCombo(article, "Combo7", true, {});
    ui::setImeMode(Combo7, ui::ImeMode::Hiragana);
    g3->addWidget(new QLabel(QStringLiteral("メーカー"), article), 0, 0);
    g3->addWidget(Combo7, 0, 1);
    for (int i = 6; i <= 8; ++i) {
        QWidget* box = makeBox(i, article);
        // Box 6 sits beside Combo7 in row 0, column 2. Boxes 7 and 8 share row 1, at columns 0 and
        // 2.
        const int row = i == 6 ? 0 : 1, col = i == 6 ? 2 : (i - 7) * 2;
        g3->addWidget(caption(i, article), row, col);
        g3->addWidget(box, row, col + 1);
    }
    g3->addWidget(caption(9, article), 2, 0, Qt::AlignTop);
    g3->addWidget(makeBox(9, article), 2, 1, 1, 3);
    Combo8 = makeCombo(article, "Combo8", false, needed);
    Combo9 = makeCombo(article, "Combo9", false, needed);
    auto* flags = new QHBoxLayout;
    flags->addWidget(new QLabel(QStringLiteral("見積"), article));
    flags->addWidget(Combo8);
    flags->addSpacing(12);
    flags->addWidget(new QLabel(QStringLiteral("納期"), article));
    flags->addWidget(Combo9);
    flags->addStretch(1);
    g3->addLayout(flags, 3, 0, 1, 4);
    g3->addWidget(caption(10, article), 4, 0, Qt::AlignTop);
    g3->addWidget(makeBox(10, article), 4, 1, 1, 3);
    g3->setColumnStretch(1, 1);
    g3->setColumnStretch(3, 1);
    p1->addWidget(article, 1);

    // ---------------------------------------------------------------- page two
    auto* p2 = new QVBoxLayout(details);
    p2->addWidget(heading(QStringLiteral("修 理 明 細"), details));
    auto* reception = new QGroupBox(QStringLiteral("受付情報"), details);
    auto* g4 = new QGridLayout(reception);
    // The empty first item lets the user go back to no entry. Being editable, the box can also
    // show a stored text that is not in its list.
    Combo12 = makeCombo(reception, "Combo12", true, {QString(), QStringLiteral("無償"), QStringLiteral("有償")});
    Combo13 = makeCombo(reception, "Combo13", true, {QString(), QStringLiteral("未入"), QStringLiteral("済み")});
    Combo14 = makeCombo(reception, "Combo14", true, {});
    ui::setImeMode(Combo14, ui::ImeMode::Hiragana);
    g4->addWidget(caption(11, reception), 0, 0);
    g4->addWidget(makeBox(11, reception), 0, 1);
    g4->addWidget(new QLabel(QStringLiteral("有無償"), reception), 0, 2);
    g4->addWidget(Combo12, 0, 3);
    g4->addWidget(new QLabel(QStringLiteral("入金"), reception), 1, 0);
    g4->addWidget(Combo13, 1, 1);
    g4->addWidget(new QLabel(QStringLiteral("担当者"), reception), 1, 2);
    g4->addWidget(Combo14, 1, 3);
    g4->addWidget(caption(12, reception), 2, 0, Qt::AlignTop);
    g4->addWidget(makeBox(12, reception), 2, 1, 1, 3);
    g4->addWidget(caption(13, reception), 3, 0, Qt::AlignTop);
    g4->addWidget(makeBox(13, reception), 3, 1, 1, 3);
    g4->setColumnStretch(1, 1);
    g4->setColumnStretch(3, 1);
    // The height limit on 処置内容 and 備考 leaves the rest of the page to the parts list, which has the
    // stretch.
    for (size_t i : {12, 13}) CareText[i]->setMaximumHeight(80);
    p2->addWidget(reception);

    auto* partsBox = new QGroupBox(QStringLiteral("修理明細"), details);
    auto* g5 = new QVBoxLayout(partsBox);
    auto* partsHead = new QHBoxLayout;
    partsHead->addWidget(new QLabel(QStringLiteral("ダブルクリックで編集"), partsBox));
    partsHead->addStretch(1);
    Command6 = new QPushButton(QStringLiteral("追加"), partsBox);
    Command6->setObjectName(QStringLiteral("Command6"));
    // In a dialog an auto-default button can be pressed by Enter from another field; this one is
    // to be pressed on purpose.
    Command6->setAutoDefault(false);
    partsHead->addWidget(Command6);
    g5->addLayout(partsHead);
    ListView1 = new ui::ListView(partsBox);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // The columns are filled by MeisaiListFill and read back by openPartsLine through their
    // positions, so their order must match both.
    ListView1->addColumn(QStringLiteral("No"), 600);
    ListView1->addColumn(QStringLiteral("名称"), 1560);
    ListView1->addColumn(QStringLiteral("部番"), 1500);
    ListView1->addColumn(QStringLiteral("定価"), 800, Qt::AlignRight);
    ListView1->addColumn(QStringLiteral("売値"), 800, Qt::AlignRight);
    ListView1->addColumn(QStringLiteral("仕切"), 800, Qt::AlignRight);
    // The position and the amounts (a total of many eight-digit lines) as wide as they
    // need; 名称 and 部番 share the rest.
    ListView1->fitColumn(1, QStringLiteral("999"));
    // fitColumn counts from 1, so 4 to 6 are 定価, 売値 and 仕切. Nine digits hold ten lines of
    // 99999999, which add up to 999999990.
    for (int c = 4; c <= 6; ++c) ListView1->fitColumn(c, QStringLiteral("999999999"));
    g5->addWidget(ListView1, 1);
    p2->addWidget(partsBox, 1);

    // ---------------------------------------------------------------- below the tabs
    chkcare = new QCheckBox(QStringLiteral("印刷出力"), body);
    chkcare->setObjectName(QStringLiteral("chkcare"));
    chkcare->setChecked(true);
    column->addWidget(chkcare);

    // The look-up button sits in the customer group's title row.
    Command5 = new QPushButton(QStringLiteral("検索"), customer);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setAutoDefault(false);
    // The boxes of this group use columns 0 to 3, so column 4 is free for the button.
    g2->addWidget(Command5, 0, 4, Qt::AlignTop);

    // The order in which the fields are worked through, first page then second. Combo8 and Combo9
    // come between boxes 9 and 10 because they stand there on the page.
    QList<QWidget*> order = {Combo11, Combo5, DTPicker8, DTPicker1, Combo6};
    for (int i = 0; i <= 5; ++i) order << CareText[static_cast<size_t>(i)];
    order << Combo7;
    for (int i = 6; i <= 9; ++i) order << CareText[static_cast<size_t>(i)];
    order << Combo8 << Combo9 << CareText[10] << CareText[11] << Combo12 << Combo13 << Combo14 << CareText[12]
          << CareText[13] << chkcare;
    // Called before the setTabOrder lines, so that these have the last word on where the look-up
    // button and the parts controls stand.
    finishFields(body, order);
    // Off the Enter chain: the look-up button, and the parts list with its button, which
    // Tab reaches right after 備考, where they stand on the details page.
    QWidget::setTabOrder(Command3, Command5);
    // The list is placed first and its button after it. In reverse order, moving the list would
    // separate it from the button already placed behind it.
    QWidget::setTabOrder(CareText[13], ListView1);
    QWidget::setTabOrder(ListView1, Command6);

    // In add mode nothing on the details page takes the focus.
    auto* toSave = new ToSaveButton(this);
    // The casts give the braced list one element type. chkcare is not in it, since it stands below
    // the tabs and stays usable in add mode.
    for (QWidget* w : {CareText[11], CareText[12], CareText[13], static_cast<QWidget*>(Combo12),
                       static_cast<QWidget*>(Combo13), static_cast<QWidget*>(Combo14),
                       static_cast<QWidget*>(ListView1), static_cast<QWidget*>(Command6)})
        w->installEventFilter(toSave);

    connect(SSTab1, &ui::TabStrip::click, this, &upcare::SSTab1_Click);
    connect(Command5, &QPushButton::clicked, this, &upcare::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &upcare::Command6_Click);
    // ListView1_DblClick receives no position, so the place of the last button release is kept for
    // its hit test.
    connect(ListView1, &ui::ListView::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { lastUp_ = QPoint(x, y); });
    connect(ListView1, &ui::ListView::dblClick, this, &upcare::ListView1_DblClick);
    // Enter works on the row itself and needs no hit test, so it goes straight to openPartsLine.
    connect(ListView1, &ui::ListView::itemEnter, this, [this](ui::ListItem row) { openPartsLine(row); });

    common::RecordProtocol& p = protocol();
    p.file = &Module3::CareFile();
    // A name in either box; blanks count as a name.
    p.requiredEmpty = [this] { return common::fieldText(CareText[0]).isEmpty() && common::fieldText(CareText[3]).isEmpty(); };
    p.requiredMessage = QStringLiteral("お客様名・会社名はどちらか入力必要です。");
    p.table = QStringLiteral("修理");
    {
        // Same order as the boxes: CareText[6] goes with 品名, as boxes[6] does. A mismatch would
        // tie a box to another field's column.
        static const char16_t* columns[] = {u"お客様名", u"自宅TEL", u"自宅住所", u"会社名",  u"会社TEL",
                                            u"会社住所", u"品名",    u"型番",     u"シリアル", u"付属品",
                                            u"故障内容", u"受付番号", u"処置内容", u"備考"};
        for (size_t i = 0; i < std::size(columns); ++i)
            p.textColumns.push_back({CareText[i], QString::fromUtf16(columns[i])});
        // The editable combos hold free text and are paired with columns like the boxes. Combo5,
        // Combo8, Combo9 and Combo11 offer fixed choices and are left out.
        p.textColumns.push_back({Combo7, QStringLiteral("メーカー名")});
        p.textColumns.push_back({Combo6, QStringLiteral("受付者")});
        p.textColumns.push_back({Combo12, QStringLiteral("有無償")});
        p.textColumns.push_back({Combo13, QStringLiteral("入金")});
        p.textColumns.push_back({Combo14, QStringLiteral("担当者")});
    }
    // The key parts are ignored, because a new repair takes nothing from an existing key.
    p.add = [](const QStringList&) { return Module3::CareAdd(); };
    // CareAdd leaves the new row unnumbered; code 1 numbers a repair, where a parts line uses 3.
    p.numberingCode = 1;
    // HatsubanSet's 0 counts as failure and any other number as success.
    p.number = [](int code) { return Module3::HatsubanSet(code) != 0; };
    // The repair changed or deleted is the one selected in the repair window's visible list.
    p.recordKey = [] {
        // Puts the selected repair's parts into Module1::KeyParts, from which the key is joined. A
        // key such as "12-1-42-" followed by the stamp has 修理更新ID 12, 修理識別ID 1 and 修理ID 42.
        Module3::CareSelKeyGet();
        return Module1::KeyParts.join(QLatin1Char('-'));
    };
    // Part 3 is the repair's 更新日時 as the list holds it, the stamp for the update check.
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        // Besides returning the SELECT, this leaves the parts and the text in the shared globals
        // for the procedures that read them there. Part 0 alone picks the row: "12" gives "Where
        // 修理更新ID = 12".
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 修理 Where 修理更新ID = ") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        // CareUpdate finds its row through Module1::SqlText, not through an argument. The text is
        // set right before the call, so that whatever ran since rowSql cannot have left another
        // query there.
        Module1::SqlText = sql;
        return Module3::CareUpdate();
    };
    p.deleteStatements = [](const QStringList& parts) { return Module3::CareDeleteStatements(parts); };
    // The visible list again, and the log pane empty.
    p.refresh = [](common::EditorAction) {
        // Without a loaded repair window there is no list to refresh, and the instance below must
        // not be asked for.
        if (!care::loaded()) return;
        care& c = care::instance();
        // The list on show decides which set runs. In both, the old query is closed, then run
        // again, then shown, so that the saved or deleted repair appears in its present state.
        if (c.unpaidShown()) {
            Module3::MisyuListClose();
            Module3::MisyuListQuery();
            Module3::MisyuListHyouzi();
        } else {
            Module3::CareListClose();
            Module3::CareListQuery();
            Module3::CareListHyouzi();
        }
        // The log pane still holds the entries of the repair selected before the lists were
        // rebuilt.
        common::emptyLogList(c.list(2), c.lblRohyozi);
    };
    p.clear = [] { Module3::CareEditClear(); };
}

void upcare::Form_Load() {
    // Centred across the screen, the frame's top (its title bar) at the screen's top.
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        // The size is settled first, since the centring uses width(). On an available width of
        // 1920 a window 1000 wide starts 460 from the left edge.
        adjustSize();
        moveFrame(QPoint(r.left() + (r.width() - width()) / 2, r.top()));
    }
    // Cleared before filling, so that loading the form again does not double the names. The same
    // holds for Combo14 and Combo6.
    Combo7->clear();
    Combo7->addItems(Module3::cboMeka);
    Combo14->clear();
    Combo14->addItems(Module3::cboTanto);
    Combo6->clear();
    // The receivers' names are copied from the repair window's own combo. Without that window the
    // list stays empty, but a name can still be typed.
    if (care::loaded()) {
        const QComboBox* siyo = care::instance().cboSiyo;
        for (int i = 0; i < siyo->count(); ++i) Combo6->addItem(siyo->itemText(i));
    }
}

void upcare::SSTab1_Click(int) {
    // Also ends the matter if setTab below raises the click again: the tab is then 0 and no second
    // message appears.
    if (!addMode() || SSTab1->tab() != 1) return;
    // The first page is brought back before the message, so the details page does not stand open
    // behind it.
    SSTab1->setTab(0);
    common::message(QStringLiteral("修理受付後から編集できます。"), ui::Exclamation);
}

void upcare::Command5_Click() { upcsearch1::instance().showModal(); }

void upcare::Command6_Click() {
    upcsearch2& d = upcsearch2::instance();
    d.setAddCaptions();
    // The dialog is a single instance and may still hold the line edited last.
    d.clearFields();
    d.showAs(common::EditorShow::Modal);
}

void upcare::ListView1_DblClick() {
    // A double-click on the empty area below the rows must not open the line that happens to be
    // selected.
    if (!ListView1->hitTest(lastUp_.x(), lastUp_.y())) return;
    openPartsLine(ListView1->selectedItem());
}

void upcare::openPartsLine(const ui::ListItem& row) {
    // A null row, as when nothing is selected, is tested first, since its subItem could not be
    // read.
    if (!row || row.subItem(1).isEmpty()) return;  // the totals row has no name
    upcsearch2& d = upcsearch2::instance();
    // Shifted by one because the No column is not edited: field 0 takes subItem 1 (名称) and field 4
    // takes subItem 5 (仕切).
    for (int i = 0; i < 5; ++i) d.Meisai[static_cast<size_t>(i)]->setText(row.subItem(i + 1));
    d.setChangeCaptions();
    d.showAs(common::EditorShow::Modal);
}
