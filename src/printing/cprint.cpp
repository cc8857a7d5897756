/*
 * Builds a three-tab form in code and turns its choices into report prints on the repair file's
 * connection. The constructor creates the pages before it connects its signals, because the
 * handlers use widgets that the page builders assign. showCprint sets the shown list before the
 * modal run, since the repair report takes its record from the selected row there. A print handler
 * opens the connection, makes a fresh data environment, fills in a command where the report needs
 * it, sets Module1::ReportTitle and calls the matching Module3 procedure. Exceptions on that path
 * are caught in the handler and go to common::reportError.
 */
#include "printing/cprint.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/datacore.h"
#include "common/worktables.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "printing/repairenv.h"
#include "printing/repairprepare.h"
#include "shell/dopen.h"
#include "shell/module1.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Throws instead of returning null, so callers can use the reference at once. The three print
// handlers call it inside their try blocks, which turn the exception into a reported error.
common::SideFile& careFile() {
    const shell::SideWindow* w = shell::sideWindow(common::Side::Repair);
    if (!w || !w->file) throw std::runtime_error("the repair window is not registered");
    return *w->file;
}

// Scales the inherited font instead of naming a size: a 10 pt form font gives a 14 pt heading.
QLabel* heading(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(s(caption), parent);
    l->setObjectName(s(name));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    l->setFont(f);
    return l;
}

QPushButton* printButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(s("印刷プレビュー　＆　印刷"), parent);
    b->setObjectName(s(name));
    return b;
}

// Fills a control array with one exclusive group of radio buttons. The index in out, the group id
// and the number in the object name agree, so Option4[1] is the button of the second caption. N
// comes from the member array, and captions must not hold more than N entries because each button
// is stored by index.
template <std::size_t N>
void options(std::array<QRadioButton*, N>& out, QWidget* parent, const char* name, std::initializer_list<const char*> captions,
             QLayout* into) {
    auto* group = new QButtonGroup(parent);
    int i = 0;
    for (const char* caption : captions) {
        auto* o = new QRadioButton(s(caption), parent);
        // The second button of Option3 is named "Option3(1)".
        o->setObjectName(s("%1(%2)").arg(s(name)).arg(i));
        group->addButton(o, i);
        into->addWidget(o);
        out[static_cast<std::size_t>(i++)] = o;
    }
    // One choice is on from the start, so the handlers can treat "none of the earlier ones" as the
    // last choice. setChecked does not emit clicked, so this does not run Option6_Click.
    out[0]->setChecked(true);
}

}  // namespace

cprint::cprint() {
    // The lists printed are the repair file's: the form goes with that file.
    new common::FileBond(this, [] { return shell::sideFile(common::Side::Repair); });
    setCaption(s("印刷"));
    SSTab2 = new ui::TabStrip(this);
    SSTab2->setObjectName(s("SSTab2"));
    buildReportTab(SSTab2->addPage(s("修理ﾚﾎﾟｰﾄ")));
    buildListTab(SSTab2->addPage(s("修理リスト")));
    buildOtherTab(SSTab2->addPage(s("その他リスト")));
    Command5 = new QPushButton(s("閉じる"), this);
    setCancelButton(Command5);  // Escape presses it
    Command5->setObjectName(s("Command5"));

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(SSTab2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command5);
    outer->addLayout(bottom);

    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    // i is captured by value because the loop variable is gone by the time a button is pressed.
    for (int i = 0; i < 3; ++i)
        connect(Option6[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { Option6_Click(i); });
    connect(SSTab2, &ui::TabStrip::click, this, [this](int previous) { SSTab2_Click(previous); });
    // The design's size, or more where the options need it in this font.
    resize(QSize(ui::twipsToPx(6300), ui::twipsToPx(5400)).expandedTo(sizeHint()));
}

void cprint::buildReportTab(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    Label8 = heading(page, "Label8", "修理ﾚﾎﾟｰﾄ");
    v->addWidget(Label8);
    // Label[0] is not created by this or the other page builders and stays null, so a loop over
    // the array has to skip it.
    Label[1] = new QLabel(s("印刷する項目を選択してください"), page);
    v->addWidget(Label[1]);
    // Command3_Click reads only the second button: checked means the shop's copy, otherwise the
    // customer's copy is printed.
    options(Option3, page, "Option3", {"お客様用レポート", "レポート控え"}, v);
    Frame4 = new QGroupBox(s("印刷表示オプション"), page);
    Check4 = new QCheckBox(s("自由項目"), Frame4);
    Check4->setObjectName(s("Check4"));
    Check4->setChecked(true);
    (new QVBoxLayout(Frame4))->addWidget(Check4);
    v->addWidget(Frame4);
    v->addStretch(1);
    Command3 = printButton(page, "Command3");
    v->addWidget(Command3, 0, Qt::AlignRight);
}

void cprint::buildListTab(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    Label2 = heading(page, "Label2", "修理リスト");
    v->addWidget(Label2);
    Frame3 = new QWidget(page);
    auto* f3 = new QVBoxLayout(Frame3);
    f3->setContentsMargins(0, 0, 0, 0);
    Label[2] = new QLabel(s("印刷する項目を選択してください"), Frame3);
    f3->addWidget(Label[2]);
    options(Option5, Frame3, "Option5", {"修理リスト", "未集金リスト"}, f3);
    Frame2 = new QGroupBox(Frame3);
    auto* g = new QGridLayout(Frame2);
    Label9 = new QLabel(s("区分"), Frame2);
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(s("Combo1"));
    // Command4_Click puts the chosen text itself into its SQL, so an entry must equal the stored
    // 区分 value and hold no apostrophe.
    Combo1->addItems({s("持込"), s("出張")});
    // Nothing is selected until SSTab2_Click picks the first entry when this tab is entered.
    Combo1->setCurrentIndex(-1);
    g->addWidget(Label9, 0, 0);
    g->addWidget(Combo1, 0, 1);
    g->setColumnStretch(2, 1);  // the drop-down beside its label
    auto* states = new QVBoxLayout;
    // A group of its own, so picking a state leaves the choice between 修理リスト and 未集金リスト alone.
    options(Option4, Frame2, "Option4", {"続行中の修理", "完了済の修理"}, states);
    g->addLayout(states, 1, 0, 1, 2);
    f3->addWidget(Frame2);
    Frame6 = new QGroupBox(s("印刷表示オプション"), Frame3);
    Check5 = new QCheckBox(s("自由項目"), Frame6);
    Check5->setObjectName(s("Check5"));
    Check5->setChecked(true);
    (new QVBoxLayout(Frame6))->addWidget(Check5);
    f3->addWidget(Frame6);
    v->addWidget(Frame3);
    v->addStretch(1);
    Command4 = printButton(page, "Command4");
    v->addWidget(Command4, 0, Qt::AlignRight);
}

void cprint::buildOtherTab(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    Label11 = heading(page, "Label11", "その他リスト");
    v->addWidget(Label11);
    Label[3] = new QLabel(s("印刷する項目を選択してください"), page);
    v->addWidget(Label[3]);
    Frame7 = new QWidget(page);
    auto* f7 = new QVBoxLayout(Frame7);
    f7->setContentsMargins(0, 0, 0, 0);
    // The position of a caption decides the report in Command7_Click, and Option6_Click tests for
    // index 2, so reordering the captions means changing both handlers.
    options(Option6, Frame7, "Option6", {"メーカー一覧", "担当者一覧", "予定一覧"}, f7);
    auto* dates = new QHBoxLayout;
    DTPicker1 = new ui::DatePicker(Frame7);
    DTPicker1->setObjectName(s("DTPicker1"));
    DTPicker2 = new ui::DatePicker(Frame7);
    DTPicker2->setObjectName(s("DTPicker2"));
    for (ui::DatePicker* d : {DTPicker1, DTPicker2}) {
        d->setValue(QDate::currentDate());
        d->setEnabled(false);  // only for 予定一覧
    }
    dates->addSpacing(ui::twipsToPx(300));
    dates->addWidget(DTPicker1);
    dates->addWidget(new QLabel(s("～"), Frame7));
    dates->addWidget(DTPicker2);
    dates->addStretch(1);
    f7->addLayout(dates);
    v->addWidget(Frame7);
    v->addStretch(1);
    Command7 = printButton(page, "Command7");
    v->addWidget(Command7, 0, Qt::AlignRight);
}

void cprint::Command5_Click() { unload(); }

// Index 2 enables both pickers, 0 and 1 disable them. buildOtherTab starts them disabled to match
// its initial choice, index 0.
void cprint::Option6_Click(int index) {
    DTPicker1->setEnabled(index == 2);
    DTPicker2->setEnabled(index == 2);
}

// Restores the defaults at each entry, so a 区分 or a date chosen before leaving the tab is not
// kept. The argument is ignored; the decision rests on tab() alone.
void cprint::SSTab2_Click(int) {
    if (SSTab2->tab() == 1) {
        Combo1->setCurrentIndex(0);
    } else if (SSTab2->tab() == 2) {
        DTPicker1->setValue(QDate::currentDate());
        DTPicker2->setValue(QDate::currentDate());
    }
}

// Each print button hands its print to the report's display procedure, which builds
// the report, unloads this form and shows the preview; after a failure it has shown,
// the form stays open with the choices made. A failure before that point (no repair
// file open, say) is shown here and also keeps the form.
void cprint::Command3_Click() {
    try {
        // The repair to print: the selected row of the list the window shows; its key is
        // 修理更新ID-修理識別ID-修理ID-更新日時.
        const ui::ListItem row = shown ? shown->selectedItem() : ui::ListItem();
        // A null list, an empty list and a list without a selection all end here with the form
        // still open. The null test comes first because count() needs a list.
        if (!shown || shown->count() == 0 || !row) {
            common::message(s("修理を選択してください"), ui::Exclamation);
            return;
        }
        // A key "8-2-15-T" splits into 8, 2, 15 and T, so origin becomes 2 and id 15. In a shorter
        // key value() yields an empty string, which toLongLong turns into 0.
        Module1::KeyParts = row.key().split(QLatin1Char('-'));
        const QStringList parts = Module1::KeyParts;
        const qint64 origin = parts.value(1).toLongLong(), id = parts.value(2).toLongLong();
        const bool shopCopy = Option3[1]->isChecked();

        db::Connection& cn = careFile().openConnection();
        // env owns the environment and destroys it when the handler ends, so nothing may use it
        // after the display procedure has returned.
        auto env = printing::makeDataEnvironment2(cn);
        // Both commands take the same two parameters; only the name depends on the copy.
        report::Command& command = env->command(shopCopy ? s("修理レポート自社") : s("修理レポート"));
        command.setParameter(s("修理ID"), QString::number(id));
        command.setParameter(s("修理識別ID"), QString::number(origin));
        const printing::PrintJob job{
            cn, common::repairReportWorkTables() + common::repairLabelTables(),
            [&cn, id, origin, shopCopy] { printing::prepareRepairReport(cn, id, origin, shopCopy); },
            common::repairLabelTables()};
        // A ticked box passes an empty list, a cleared one a list holding 4. The preparation is
        // handed over either way, unlike in Command4_Click, where the box decides whether
        // job.prepare is set.
        const printing::FormPrint print{job, *env, Check4->isChecked() ? QList<int>{} : QList<int>{4}, this};
        Module1::ReportTitle = shopCopy ? s("修理レポート（控）印刷") : s("修理レポート");
        if (shopCopy) Module3::Report5Show(print, Module1::ReportTitle);
        else Module3::Report4Show(print, Module1::ReportTitle);
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

// Writes one filter in two forms: condition, with columns qualified by 修理, goes to
// prepareRepairFreeItems, and where, with its own WHERE keyword, goes to repairListCommand. Change
// both together, or the free items prepared would belong to other repairs than those listed.
void cprint::Command4_Click() {
    try {
        common::SideFile& file = careFile();
        db::Connection& cn = file.openConnection();
        QString condition, where, order;
        if (Option5[0]->isChecked()) {
            // 区分 and 状況 come from fixed choices, never from typed text.
            const QString status = Option4[0]->isChecked() ? s("続行") : s("完了");
            // The text is empty while no entry is selected, so the filter relies on SSTab2_Click
            // having chosen one.
            const QString kind = Combo1->currentText();
            // For 持込 and 続行 this gives (修理.区分 = '持込') AND (修理.状況 = '続行') AND 修理.Ｓ印字 = 1, and the
            // title becomes 持込-続行の修理リスト.
            condition = s("(修理.区分 = '") + kind + s("') AND (修理.状況 = '") + status + s("') AND 修理.Ｓ印字 = 1 ");
            where = s(" WHERE 区分 = '") + kind + s("' AND 状況 = '") + status + s("' AND S印字 = 1 ");
            // Index 0 supplies the repair list's order, index 1 the unpaid list's. The two parts
            // are joined without a separator, so a space needed between them must be in the
            // strings.
            order = file.lists[0].order + file.lists[0].order2;
            Module1::ReportTitle = kind + s("-") + status + s("の修理リスト");
        } else {
            // The unpaid list takes no account of 区分 or 状況, so the choices in Frame2 have no
            // effect on it.
            condition = s("修理.入金 = '未入' AND 修理.Ｓ印字 = 1 ");
            where = s(" WHERE 修理.入金 = '未入'  AND S印字 = 1 ");
            order = file.lists[1].order + file.lists[1].order2;
            Module1::ReportTitle = s("未収リスト");
        }
        auto env = printing::makeDataEnvironment2(cn);
        // The text is set on this environment's command; the next press makes another environment
        // and sets its own.
        env->command(s("修理リスト")).setText(printing::repairListCommand(where, order));
        printing::PrintJob job{cn, {s("２印刷自由項目内容")}};
        job.preparedInPieces = true;
        // Without the free items the table stays empty and every repair prints without them.
        if (Check5->isChecked()) job.prepare = [&cn, condition] { printing::prepareRepairFreeItems(cn, condition); };
        Module3::Report6Show({job, *env, {}, this}, Module1::ReportTitle);
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

void cprint::Command7_Click() {
    try {
        db::Connection& cn = careFile().openConnection();
        auto env = printing::makeDataEnvironment2(cn);
        // This button keeps the form under its preview and closes it afterwards.
        const printing::FormPrint print{printing::PrintJob{cn, {}}, *env, {}, this, true};
        // The first two lists set no parameters. The date check sits in the last branch, so a
        // wrongly typed day does not hold them up.
        if (Option6[0]->isChecked()) {
            Module1::ReportTitle = s("メーカー一覧");
            Module3::Report7Show(print, Module1::ReportTitle);
        } else if (Option6[1]->isChecked()) {
            Module1::ReportTitle = s("担当者名一覧");
            Module3::Report8Show(print, Module1::ReportTitle);
        } else {
            // A typed day that does not exist is named, never printed as another one.
            if (!ui::typedDatesAccepted(this)) return;
            // The same two texts serve as parameters and in the title, so the heading names the
            // range that was asked for.
            const QString from = DTPicker1->storedText(), to = DTPicker2->storedText();
            report::Command& command = env->command(s("予定"));
            command.setParameter(s("開始日"), from);
            command.setParameter(s("終了日"), to);
            Module1::ReportTitle = from + s("～") + to + s("の予定");
            Module3::Report11Show(print, Module1::ReportTitle);
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

namespace printing {

// Keeps only a pointer, so the list must stay alive while the form is up. The row is read when
// Command3 is pressed, not here.
void showCprint(const ui::ListView& shown) {
    cprint& f = cprint::instance();
    f.shown = &shown;
    f.showModal();
}

// Replaces whatever the hook held before.
void registerCarePrint(std::function<void(const ui::ListView&)>& printHook) { printHook = &showCprint; }

}  // namespace printing
