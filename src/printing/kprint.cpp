/*
 * Shows the customer print form and turns its choices into report prints. Its three pages cover
 * one customer or the customer list, the subject list, and the ending leases or the schedule. Each
 * print button follows the same path: get the customer file's connection, build a data
 * environment, set the command's text or parameters, note the sections to hide, and hand a print
 * job to a display procedure. Reports that need work tables give the job a preparation to run; the
 * others read through their command alone. The customer list shown in the calling window must be
 * set before the form opens.
 */
#include "printing/kprint.h"

#include <QDate>
#include <QFont>

#include "common/recordeditor.h"
#include "common/sidefile.h"
#include "common/worktables.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "printing/customerenv.h"
#include "printing/customerprepare.h"
#include "printing/customerprint.h"
#include "shell/dopen.h"
#include "shell/module1.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

const QString kPrintButton = s("印刷プレビュー　＆　印刷");
const QString kOptions = s("印刷表示オプション");
const QString kChoose = s("印刷する項目を選択してください");
const QString kUntickAll = s("全ﾁｪｯｸを外す");
const QString kTickAll = s("全ﾁｪｯｸを付ける");

// Sizes and positions are in twips. The widget is returned so that it can be created, placed and
// stored in one expression.
template <class W>
W* place(W* w, double left, double top, double width, double height) {
    w->setGeometry(ui::rectFromTwips(left, top, width, height));
    return w;
}

QLabel* heading(const QString& text, QWidget* page) {
    auto* l = place(new QLabel(text, page), 240, 120, 4000, 420);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() + 5);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QGroupBox* frame(const QString& caption, QWidget* parent, double left, double top, double width, double height) {
    return place(new QGroupBox(caption, parent), left, top, width, height);
}

// A frame without a border: it only groups its option buttons.
QWidget* plainFrame(QWidget* parent, double left, double top, double width, double height) {
    return place(new QWidget(parent), left, top, width, height);
}

// The customer file open in the customer window; nullptr after its "not open" text was shown.
common::SideFile* customerFile() {
    const shell::SideWindow* w = shell::sideWindow(common::Side::Customer);
    return w ? w->file : nullptr;
}

// Goes through the shared Module1::MsgText, which keeps the text after the message is closed.
void warn(const QString& text) {
    Module1::MsgText = text;
    Module1::ShowMessage(Module1::MsgText, ui::OkOnly | ui::Exclamation);
}

}  // namespace

// Builds the pages first and connects the signals last. The initial ticks therefore run no
// handler, and the enabled state that Option1_Click and Option7_Click would set has to be set by
// hand here.
kprint::kprint() {
    // The lists printed are the customer file's: the form goes with that file.
    new common::FileBond(this, [] { return shell::sideFile(common::Side::Customer); });
    setCaption(s("印刷"));
    setFixedSize(ui::sizeFromTwips(7260, 5760));

    SSTab1 = place(new ui::TabStrip(this), 120, 120, 7020, 4920);
    Command5 = place(new QPushButton(s("閉じる"), this), 5700, 5160, 1440, 420);
    setCancelButton(Command5);  // Escape presses it

    // ---- page 0: one customer or the customer list
    QWidget* page = SSTab1->addPage(s("顧客印刷"));
    Label4 = heading(s("顧客印刷"), page);
    Label[0] = place(new QLabel(kChoose, page), 240, 600, 4200, 270);
    Option1[0] = place(new QRadioButton(s("ユーザー 個別"), page), 240, 960, 2700, 300);
    Option1[1] = place(new QRadioButton(s("ユーザー 一覧"), page), 3120, 960, 2700, 300);
    Option1[0]->setChecked(true);

    Frame[0] = frame(kOptions, page, 240, 1320, 2700, 1440);
    const char* const sheetBoxes[] = {"自由項目", "納品・ﾘｰｽ情報", "件名・ログ"};
    for (int i = 0; i < 3; ++i) {
        Check1[static_cast<size_t>(i)] = place(new QCheckBox(s(sheetBoxes[i]), Frame[0]), 180, 330 + i * 340, 2400, 300);
        Check1[static_cast<size_t>(i)]->setChecked(true);
    }

    Frame[1] = frame(kOptions, page, 3120, 1320, 3600, 2520);
    // Three boxes to a row: i = 11 falls in column 2 of row 3, at left 2420 and top 1320.
    for (int i = 0; i < printing::kKanaRows; ++i)
        Check2[static_cast<size_t>(i)] = place(new QCheckBox(printing::kanaRowCaptions()[static_cast<size_t>(i)], Frame[1]),
                                               180 + (i % 3) * 1120, 330 + (i / 3) * 330, 1080, 300);
    // Index 12 follows the twelve kana boxes, so loops up to kKanaRows leave the free-item box
    // out.
    Check2[12] = place(new QCheckBox(s("自由項目"), Frame[1]), 180, 1740, 2400, 300);
    // All boxes start ticked, which is the state the first caption of Command6, kUntickAll, stands
    // for.
    for (QCheckBox* box : Check2) box->setChecked(true);
    Command6 = place(new QPushButton(kUntickAll, Frame[1]), 180, 2070, 1800, 360);
    // Matches Option1[0] being chosen at the start; disabling the frame disables the boxes inside
    // it.
    Frame[1]->setEnabled(false);

    Command1 = place(new QPushButton(kPrintButton, page), 240, 3960, 3600, 450);

    // ---- page 1: the subject list
    page = SSTab1->addPage(s("件名印刷"));
    Label6 = heading(s("件名印刷"), page);
    Label1 = place(new QLabel(kChoose, page), 240, 600, 4200, 270);
    Frame1 = plainFrame(page, 240, 960, 3000, 720);
    Option2[0] = place(new QRadioButton(s("続行中の件名"), Frame1), 0, 0, 2700, 300);
    Option2[1] = place(new QRadioButton(s("完了の件名"), Frame1), 0, 360, 2700, 300);
    Option2[0]->setChecked(true);
    Frame5 = frame(kOptions, page, 240, 1800, 2700, 720);
    Check3 = place(new QCheckBox(s("ログ"), Frame5), 180, 330, 2400, 300);
    Check3->setChecked(true);
    Command2 = place(new QPushButton(kPrintButton, page), 240, 3960, 3600, 450);

    // ---- page 2: the ending leases or the schedule
    page = SSTab1->addPage(s("その他リスト"));
    Label13 = heading(s("その他リスト"), page);
    Label15 = place(new QLabel(kChoose, page), 240, 600, 4200, 270);
    // Radio buttons exclude each other within one parent, so this frame makes the two options a
    // group.
    Frame8 = plainFrame(page, 240, 960, 6500, 1320);
    Option7[0] = place(new QRadioButton(s("今月終了リースリスト"), Frame8), 0, 0, 3000, 300);
    Option7[1] = place(new QRadioButton(s("予定リスト"), Frame8), 0, 360, 3000, 300);
    Option7[0]->setChecked(true);
    DTPicker1 = place(new ui::DatePicker(Frame8), 240, 780, 2760, 360);
    Label17 = place(new QLabel(s("から"), Frame8), 3090, 810, 480, 300);
    DTPicker2 = place(new ui::DatePicker(Frame8), 3600, 780, 2760, 360);
    // The dates serve the schedule, and the ending leases are chosen at the start.
    DTPicker1->setEnabled(false);
    DTPicker2->setEnabled(false);
    Command8 = place(new QPushButton(kPrintButton, page), 240, 3960, 3600, 450);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    // A change of choice toggles two buttons, one off and one on. Acting on the one switched on
    // runs the handler once, with the new index.
    for (int i = 0; i < 2; ++i) {
        connect(Option1[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option1_Click(i);
        });
        connect(Option7[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option7_Click(i);
        });
    }
    connect(SSTab1, &ui::TabStrip::click, this, [this](int previous) { SSTab1_Click(previous); });
}

// The tests for one customer run from left to right, so the list is not touched when none was set.
// The key needs at least three parts because oneCustomer reads parts 1 and 2.
void kprint::Command1_Click() {
    if (Option1[0]->isChecked()) {
        // A customer is needed: the list must have rows and one of them chosen.
        if (!customers_ || customers_->count() == 0 || customers_->selectedItem().isNull() ||
            common::splitKey(customers_->selectedItem().key()).size() < 3) {
            warn(s("ﾕｰｻﾞｰを選択してください"));
            return;
        }
        oneCustomer();
        return;
    }
    // Meets the rule of customerListChoice that at least one row is ticked. The free-item box does
    // not count: ticking it alone still brings the warning.
    bool any = false;
    for (int i = 0; i < printing::kKanaRows; ++i) any = any || Check2[static_cast<size_t>(i)]->isChecked();
    if (!any) {
        warn(s("印刷する項目をチェックしてください"));
        return;
    }
    customerList();
}

// Prints the sheet of the selected customer. Command1_Click has already checked the selection,
// which is read here without another test.
void kprint::oneCustomer() {
    common::SideFile* file = customerFile();
    // Without a file or a connection the print ends here, before any shared text is changed.
    db::Connection* cn = file ? file->connectionReported() : nullptr;
    if (!cn) return;
    // The origin number comes before the customer number in the key: parts 1 and 2 being "3" and
    // "120" mean customer 120 of origin 3. They are copied out of the shared KeyParts so that the
    // preparation does not depend on it.
    Module1::KeyParts = common::splitKey(customers_->selectedItem().key());
    const QString originId = Module1::KeyParts[1], userId = Module1::KeyParts[2];
    // These are the layout's section numbers. With just the free items ticked the list is 5, 6, 7.
    // Hiding affects the layout alone: prepareCustomerSheet fills all its tables whatever is
    // ticked.
    QList<int> hidden;
    if (!Check1[0]->isChecked()) hidden << 4;
    if (!Check1[1]->isChecked()) hidden << 5;
    if (!Check1[2]->isChecked()) hidden << 6 << 7;
    Module1::ReportTitle = s("ユーザー情報");
    // List 1 is the subject list, so the sheet shows subjects in the order the customer window
    // uses, with the tie-break after it.
    const QString subjectOrder = file->lists[1].order + file->lists[1].order2;
    auto env = printing::makeDataEnvironment1(*cn);
    // The command gets the key parts as text and the preparation gets them as numbers. Both must
    // name the same customer, or the sheet's head would not match the rows below it.
    report::Command& command = env->command(s("ユーザー"));
    command.setParameter(s("ユーザーID"), userId);
    command.setParameter(s("ユーザー識別ID"), originId);
    // The preparation runs later, inside the display procedure, so it holds copies of the texts.
    // The connection is held as a pointer and has to stay open until then.
    printing::PrintJob job{*cn, common::customerWorkTables(), [cn, userId, originId, subjectOrder] {
                               printing::prepareCustomerSheet(*cn, userId.toLongLong(), originId.toLongLong(),
                                                              subjectOrder);
                           }};
    // The environment is passed by reference and lives until this method ends, which covers the
    // call. The call unloads this form, so no member is used after it.
    Module2::Report1Show({job, *env, hidden, this}, Module1::ReportTitle);
}

// Prints the ticked kana rows. One choice supplies the heading, the command's condition and the
// free items' condition, so the three always describe the same customers.
void kprint::customerList() {
    common::SideFile* file = customerFile();
    db::Connection* cn = file ? file->connectionReported() : nullptr;
    if (!cn) return;
    std::array<bool, printing::kKanaRows> ticked{};
    for (int i = 0; i < printing::kKanaRows; ++i) ticked[static_cast<size_t>(i)] = Check2[static_cast<size_t>(i)]->isChecked();
    const printing::CustomerListChoice choice = printing::customerListChoice(ticked);
    Module1::ReportTitle = choice.title;
    auto env = printing::makeDataEnvironment1(*cn);
    // The whole command text is replaced because the condition and order vary in shape and could
    // not be passed as parameters. List 0 is the customer list.
    env->command(s("ユーザーリスト"))
        .setText(printing::customerListCommand(choice.condition, file->lists[0].order, file->lists[0].order2));
    QList<int> hidden;
    // The job starts without a preparation; one is added below when the free-item box is ticked,
    // and otherwise section 4 is hidden.
    printing::PrintJob job{*cn, common::customerWorkTables()};
    job.preparedInPieces = true;
    // Free items are prepared only for a list that shows them.
    if (Check2[12]->isChecked())
        job.prepare = [cn, condition = choice.condition] { printing::prepareCustomerFreeItems(*cn, condition); };
    else
        hidden << 4;
    Module2::Report2Show({job, *env, hidden, this}, Module1::ReportTitle);
}

// Prints the subjects that are under way or completed. The job has no work tables and no
// preparation, as the command reads the data directly.
void kprint::Command2_Click() {
    common::SideFile* file = customerFile();
    db::Connection* cn = file ? file->connectionReported() : nullptr;
    if (!cn) return;
    const bool completed = Option2[1]->isChecked();
    Module1::ReportTitle = completed ? s("完了の件名") : s("続行中の件名");
    auto env = printing::makeDataEnvironment1(*cn);
    // The parameter is the value compared with 判定, "完了" or "続行", and not the longer heading text.
    env->command(s("件名一覧")).setParameter(s("判定"), completed ? s("完了") : s("続行"));
    QList<int> hidden;
    if (!Check3->isChecked()) hidden << 4;
    Module2::Report3Show({printing::PrintJob{*cn, {}}, *env, hidden, this}, Module1::ReportTitle);
}

void kprint::Command5_Click() { unload(); }

// The button's caption is its state. After kUntickAll the twelve kana boxes are cleared and the
// caption becomes kTickAll, so the next click ticks them again. Ticking boxes by hand does not
// change the caption, and the free-item box keeps its tick.
void kprint::Command6_Click() {
    const bool untick = Command6->text() == kUntickAll;
    for (int i = 0; i < printing::kKanaRows; ++i) Check2[static_cast<size_t>(i)]->setChecked(!untick);
    Command6->setText(untick ? kTickAll : kUntickAll);
}

// Prints the ending leases of the current month or the schedule between two dates, depending on
// Option7.
void kprint::Command8_Click() {
    common::SideFile* file = customerFile();
    db::Connection* cn = file ? file->connectionReported() : nullptr;
    if (!cn) return;
    auto env = printing::makeDataEnvironment1(*cn);
    if (Option7[0]->isChecked()) {
        // The month is taken once: the preparation, the command and the heading agree
        // even when the print runs over midnight at the end of a month.
        const QDate today = QDate::currentDate();
        const QString month = printing::endingLeaseMonth(today);
        Module1::ReportTitle = printing::endingLeaseTitle(today);
        env->command(s("終了リース")).setText(printing::endingLeaseCommand(month));
        // The command set above reads the tables this preparation fills, so both are given the
        // same month; the lambda keeps its own copy of it.
        printing::PrintJob job{*cn, printing::endingLeaseTables(),
                               [cn, month] { printing::prepareEndingLeases(*cn, month); }};
        job.preparedInPieces = true;
        Module2::Report9Show({job, *env, {}, this}, Module1::ReportTitle);
        return;
    }
    // A typed day that does not exist is named, never printed as another one.
    if (!ui::typedDatesAccepted(this)) return;
    // Read once, after the typed dates were accepted, so the command's limits and the heading show
    // the same two texts.
    const QString from = DTPicker1->storedText(), to = DTPicker2->storedText();
    report::Command& command = env->command(s("予定"));
    command.setParameter(s("開始日"), from);
    command.setParameter(s("終了日"), to);
    Module1::ReportTitle = printing::scheduleTitle(from, to);
    Module2::Report10Show({printing::PrintJob{*cn, {}}, *env, {}, this}, Module1::ReportTitle);
}

// The options of the other choice are disabled but keep their ticks, so they are as before when
// the user switches back.
void kprint::Option1_Click(int index) {
    Frame[0]->setEnabled(index == 0);
    Frame[1]->setEnabled(index == 1);
}

void kprint::Option7_Click(int index) {
    DTPicker1->setEnabled(index == 1);
    DTPicker2->setEnabled(index == 1);
}

// Tab 2 is the third page. Both dates return to today each time it is entered, so a range typed
// earlier is lost after visiting another page. The argument, the previous tab, is not needed.
void kprint::SSTab1_Click(int) {
    if (SSTab1->tab() != 2) return;
    DTPicker1->setValue(QDate::currentDate());
    DTPicker2->setValue(QDate::currentDate());
}

namespace printing {

// The form is a single shared instance, so the list is set on every call, before the form opens.
// It is passed as a pointer and must outlive the modal display.
void showKprint(const ui::ListView& customers) {
    kprint& f = kprint::instance();
    f.setCustomerList(&customers);
    f.showModal();
}

// Puts showKprint into the caller's hook, replacing whatever it held. The form itself is not
// created until the hook is called.
void registerKokyakuPrint(std::function<void(const ui::ListView&)>& printHook) { printHook = showKprint; }

}  // namespace printing
