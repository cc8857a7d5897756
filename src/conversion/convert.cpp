/*
 * Drives a window in which picking a mode shows one of four frames. For a merge, the choice first
 * fills the file lists from the catalogue, then each file pick passes a password check, and the
 * start button turns the picks and ticked option boxes into a request for the merge. The customer
 * and repair merges run the same code over a bundle of controls chosen by side. Two index rules
 * hold it together: a file has the same row in the visible and the hidden list, and a box number
 * means the same in the place, parent and caption tables. The import frames only pass their events
 * on to attached hooks.
 */
#include "conversion/convert.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <algorithm>
#include <vector>
#include <QPixmap>

#include "common/datacore.h"
#include "conversion/merge.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/resources.h"

namespace {

// The position is the mode number: the constructor adds these to Combo1 in this order, and
// Combo1_Click switches on the resulting index. Reordering them means reordering the Mode enum
// too.
const char* const kModes[5] = {"選択して下さい", "Vur2から顧客管理コンバート", "Vur2から修理管理コンバート",
                               "顧客管理から顧客管理", "修理管理から修理管理"};
// Indexed by frame number. Entry 0 is a filler, because the constructor makes frames 1 to 4 only.
const char* const kFrameCaptions[5] = {"", "Vur2から顧客管理コンバート", "Vur2から修理管理コンバート",
                                       "顧客管理データコンバート", "修理管理データコンバート"};
// What 選択 asks for: the previous version's data list, a file in its folder.
const char* const kFolderPrompt = "ヴァルロ２のフォルダの main.mdb を選択して下さい。";
const char* const kStart = "コンバート開始";

// Where each option box stands in its frame (twips, frame coordinates): dependants
// to the right of or below the box they depend on.
struct BoxPlace {
    int left, top;
};
// Row n starts at 1320 + n * 330, so the last row used, 4, starts at 2640. The boxes are 285 high,
// which leaves 45 between rows and ends the last one at 2925, above the start button at 3240.
constexpr int kRow0 = 1320, kRowStep = 330;
// The index is the box number k used for Check1, for the parent lists and for the order of
// MergeRequest::ticked. Moving an entry here alone would put a caption in another box's place.
constexpr BoxPlace kCustomerBoxes[11] = {
    {360, kRow0},                     // 0 顧客
    {720, kRow0 + kRowStep},          // 1 件名
    {1080, kRow0 + 2 * kRowStep},     // 2 ログ
    {1920, kRow0},                    // 3 納品
    {3240, kRow0},                    // 4 リース
    {4560, kRow0},                    // 5 関連ファイル (顧客)
    {1920, kRow0 + kRowStep},         // 6 関連ファイル (件名)
    {360, kRow0 + 3 * kRowStep},      // 7 自由項目名
    {1920, kRow0 + 3 * kRowStep},     // 8 項目内容
    {3240, kRow0 + 3 * kRowStep},     // 9 カスタム検索
    {360, kRow0 + 4 * kRowStep},      // 10 予定
};
constexpr BoxPlace kRepairBoxes[11] = {
    {360, kRow0},                     // 0 修理
    {720, kRow0 + kRowStep},          // 1 ログ
    {1920, kRow0},                    // 2 修理部品
    {3240, kRow0},                    // 3 関連ファイル
    {1920, kRow0 + 2 * kRowStep},     // 4 担当者
    {3240, kRow0 + 2 * kRowStep},     // 5 修理先
    {360, kRow0 + 3 * kRowStep},      // 6 自由項目名
    {1920, kRow0 + 3 * kRowStep},     // 7 項目内容
    {3240, kRow0 + 3 * kRowStep},     // 8 カスタム検索
    {360, kRow0 + 4 * kRowStep},      // 9 予定
    {360, kRow0 + 2 * kRowStep},      // 10 自社
};

// The boxes a box depends on: it is enabled only while all of them are ticked, and
// unticking one of them unticks and disables it (which passes on to its own dependants).
using BoxParents = std::array<std::vector<int>, 11>;
// Entry k lists the parents of box k. Every parent has a lower number than its dependant, and
// listDataFiles relies on that when it ticks the boxes in ascending order.
const BoxParents& boxParents(common::Side side) {
    // For example, box 8 needs both 0 and 7, while box 2 needs 1, which in turn needs 0. Only
    // direct parents are listed; boxChanged reaches the further levels through the handlers of the
    // boxes it unticks.
    static const BoxParents customer = {{{}, {0}, {1}, {0}, {3}, {0}, {1}, {}, {0, 7}, {}, {}}};
    static const BoxParents repair = {{{}, {0}, {0}, {0}, {}, {}, {}, {0, 6}, {}, {}, {}}};
    return side == common::Side::Customer ? customer : repair;
}

const conversion::MergeSide& mergeSide(common::Side side) {
    return side == common::Side::Customer ? conversion::customerMerge() : conversion::repairMerge();
}

// Captions come from the merge's own table list, so box k stands for table k. A number past the
// end of that list has no table to name it and gets 自社, which the repair places hold at index 10.
QString boxCaption(common::Side side, int k) {
    const auto& s = mergeSide(side);
    if (k < static_cast<int>(s.tables.size())) return s.tables[static_cast<size_t>(k)].caption;
    return QStringLiteral("自社");
}

// Starts disabled because nothing has been chosen yet; for the merge frames fileChosen enables it.
// Its right edge, 5040 + 1560 = 6600, lines up with that of the lists in the frame.
QPushButton* startButton(QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(kStart), parent);
    b->setGeometry(ui::rectFromTwips(5040, 3240, 1560, 375));
    b->setEnabled(false);
    return b;
}

QLabel* label(const QString& text, QWidget* parent, int left, int top, int width) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::rectFromTwips(left, top, width, 255));
    return l;
}

// Used at left 240 and 3720: the first list ends at 3120, the arrow label fills 3240 to 3720, and
// the second list ends at 6600.
QComboBox* dataList(QWidget* parent, int left) {
    auto* c = new QComboBox(parent);
    c->setGeometry(ui::rectFromTwips(left, 600, 2880, 330));
    c->setMaxVisibleItems(16);
    return c;
}

QComboBox* lockList(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setVisible(false);
    return c;
}

// The pointers are taken by reference because this fills the window's own members. The controls
// belong to the frame through Qt's parent link and are deleted with it.
void importControls(QGroupBox* frame, QLabel*& prompt, QPushButton*& choose, ui::ListView*& list, QPushButton*& start) {
    prompt = label(QString::fromUtf8(kFolderPrompt), frame, 240, 360, 6360);
    choose = new QPushButton(QStringLiteral("選択"), frame);
    choose->setGeometry(ui::rectFromTwips(5040, 660, 1560, 375));
    list = new ui::ListView(frame);
    list->setGeometry(ui::rectFromTwips(240, 1140, 6360, 1980));
    list->addColumn(QStringLiteral("データ名"), 3900);
    list->addColumn(QStringLiteral("パスワード保護"), 2100);
    start = startButton(frame);
}

// The controls of a merge frame other than its option boxes.
struct MergeControls {
    // References to the window's pointer members, which mergeControls assigns. The constructor
    // fills this struct by position, and several neighbours have the same type, so a swapped pair
    // would still compile.
    QLabel*& from;
    QComboBox*& source;
    QLabel*& arrow;
    QLabel*& to;
    QComboBox*& destination;
    QComboBox*& sourceLocks;
    QComboBox*& destinationLocks;
    QLabel*& options;
    QPushButton*& start;
};
void mergeControls(QGroupBox* frame, const MergeControls& c) {
    c.from = label(QStringLiteral("コンバート元"), frame, 240, 360, 2880);
    c.source = dataList(frame, 240);
    c.arrow = label(QStringLiteral("→→"), frame, 3240, 630, 480);
    c.to = label(QStringLiteral("コンバート先"), frame, 3720, 360, 2880);
    c.destination = dataList(frame, 3720);
    c.sourceLocks = lockList(frame);
    c.destinationLocks = lockList(frame);
    c.options = label(QStringLiteral("コンバートオプション"), frame, 240, 1020, 2880);
    c.start = startButton(frame);
}

}  // namespace

// One set for the whole program, made on the first call, so it can be filled before any window
// exists.
convert::Hooks& convert::hooks() {
    static Hooks h;
    return h;
}

convert::convert() {
    shell::initResources();
    setCaption(QStringLiteral("データコンバート"));
    setFixedSize(ui::sizeFromTwips(7320, 6600));

    Image1 = new QLabel(this);
    Image1->setGeometry(ui::rectFromTwips(960, 120, 5400, 840));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/banner_convert.png")));

    Combo1 = new QComboBox(this);
    Combo1->setGeometry(ui::rectFromTwips(240, 1080, 4200, 330));
    for (const char* m : kModes) Combo1->addItem(QString::fromUtf8(m));

    Label = new QLabel(this);
    Label->setGeometry(ui::rectFromTwips(240, 1500, 6840, 270));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(ui::rectFromTwips(240, 1800, 6840, 240));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    // The four frames share one rectangle, so two visible at once would cover each other. All
    // start hidden, and Frame[0] stays null, so loops over the frames must begin at 1.
    for (int i = 1; i <= 4; ++i) {
        Frame[i] = new QGroupBox(QString::fromUtf8(kFrameCaptions[i]), this);
        Frame[i]->setObjectName(QStringLiteral("Frame%1").arg(i));
        Frame[i]->setGeometry(ui::rectFromTwips(240, 2100, 6840, 3780));
        Frame[i]->setVisible(false);
    }

    // Frames 1 and 2: the previous version's data files.
    importControls(Frame[1], Label2, Command3, ListView1, Command4);
    importControls(Frame[2], Label1, Command5, ListView2, Command6);
    // Frames 3 and 4: source → destination, the option boxes, the start button.
    mergeControls(Frame[3], {Label4, Combo2, Label7, Label6, Combo3, Combo5, Combo6, Label12, Command9});
    // By position: source label, source list, arrow, destination label, destination list, source
    // locks, destination locks, options label, start button. mergeFrame must pair the same lists
    // again, but its struct has a different order.
    mergeControls(Frame[4], {Label8, Combo9, Label10, Label9, Combo4, Combo7, Combo8, Label14, Command10});

    // Both sides have eleven boxes, so one loop makes box k of each.
    for (int k = 0; k < 11; ++k) {
        Check1[k] = new QCheckBox(boxCaption(common::Side::Customer, k), Frame[3]);
        Check1[k]->setObjectName(QStringLiteral("Check1_%1").arg(k));
        Check1[k]->setGeometry(ui::rectFromTwips(kCustomerBoxes[k].left, kCustomerBoxes[k].top, 1560, 285));
        Check1[k]->setChecked(true);
        Check2[k] = new QCheckBox(boxCaption(common::Side::Repair, k), Frame[4]);
        Check2[k]->setObjectName(QStringLiteral("Check2_%1").arg(k));
        Check2[k]->setGeometry(ui::rectFromTwips(kRepairBoxes[k].left, kRepairBoxes[k].top, 1560, 285));
        Check2[k]->setChecked(true);
        // Connected after setChecked(true) on purpose: the handler reaches dependants with higher
        // numbers, and those pointers are still null while this loop runs.
        connect(Check1[k], &QCheckBox::toggled, this, [this, k] { Check1_Click(k); });
        connect(Check2[k], &QCheckBox::toggled, this, [this, k] { Check2_Click(k); });
    }

    exit = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(exit);  // Escape presses it
    exit->setGeometry(ui::rectFromTwips(5520, 6060, 1560, 375));

    // A choice from a list runs its handler also when the same entry is chosen again
    // (a locked file asks for its password each time it is chosen).
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });
    connect(Combo3, &QComboBox::activated, this, [this] { Combo3_Click(); });
    connect(Combo9, &QComboBox::activated, this, [this] { Combo9_Click(); });
    connect(Combo4, &QComboBox::activated, this, [this] { Combo4_Click(); });
    connect(Command3, &QPushButton::clicked, this, &convert::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &convert::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &convert::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &convert::Command6_Click);
    connect(ListView1, &ui::ListView::itemClick, this, &convert::ListView1_ItemClick);
    connect(ListView2, &ui::ListView::itemClick, this, &convert::ListView2_ItemClick);
    connect(Command9, &QPushButton::clicked, this, &convert::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &convert::Command10_Click);
    connect(exit, &QPushButton::clicked, this, &convert::exit_Click);
}

// Mode 0 matches no case in Combo1_Click, so the window opens with every frame hidden and the
// prompt entry showing.
void convert::Form_Load() { setMode(NoMode); }

void convert::exit_Click() { unload(); }

void convert::Form_Unload(bool&) { shell::showMenu(); }

// QComboBox::activated is emitted for a person's choice and not for setCurrentIndex, so the
// handler has to be called here by hand.
void convert::setMode(int index) {
    Combo1->setCurrentIndex(index);
    Combo1_Click();
}

// repaint draws the label immediately instead of waiting for the event loop, so a text set just
// before long work is seen before that work begins.
void convert::setStatus(const QString& text) {
    Label->setText(text);
    Label->repaint();
}

// ---- modes ---------------------------------------------------------------------

void convert::Combo1_Click() {
    // Everything is hidden first, and listDataFiles shows its frame as its last step. If reading
    // the catalogue fails, no frame is left visible with half-filled lists.
    for (int i = 1; i <= 4; ++i) Frame[i]->setVisible(false);
    switch (Combo1->currentIndex()) {
    case ImportCustomer:
        // The folder and the pick made earlier stay; the list is made again by 選択.
        ListView1->clear();
        // The list has just been emptied, so a start enabled for an earlier pick must not remain.
        Command4->setEnabled(false);
        Frame[1]->setVisible(true);
        break;
    case ImportRepair:
        ListView2->clear();
        Command6->setEnabled(false);
        Frame[2]->setVisible(true);
        break;
    case MergeCustomer: listDataFiles(mergeFrame(common::Side::Customer)); break;
    case MergeRepair: listDataFiles(mergeFrame(common::Side::Repair)); break;
    default: break;
    }
}

// Here each lock list follows its data list directly, unlike in MergeControls. All four have the
// same type, so the compiler won't notice a mix-up, which would check one file's password against
// another's.
convert::MergeFrame convert::mergeFrame(common::Side side) {
    if (side == common::Side::Customer) return {side, Combo2, Combo5, Combo3, Combo6, &Check1, Command9};
    return {side, Combo9, Combo7, Combo4, Combo8, &Check2, Command10};
}

void convert::listDataFiles(const MergeFrame& f) {
    try {
        // The catalogue is opened afresh, so a catalogue that could not be opened at
        // start-up is tried again; the program goes on with the new connection.
        auto cn = std::make_unique<db::Connection>();
        // Opened into a local connection first: if this throws, Module1 still holds its former
        // connection and recordset.
        cn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
        // The old recordset is replaced before the old connection, so it is destroyed while the
        // connection it may have been opened on still exists.
        Module1::MainRs = std::make_unique<db::Recordset>();
        Module1::MainCn = std::move(cn);

        // Row 0 is empty in all four lists and means that no file is chosen. The first data file
        // therefore lands in row 1 of each, and the rows stay in step as long as every entry is
        // added to all four.
        for (QComboBox* c : {f.source, f.destination, f.sourceLocks, f.destinationLocks}) {
            c->clear();
            c->addItem(QString());
        }
        Module1::SqlText = QStringLiteral("select * from main ORDER BY [ﾃﾞｰﾀ]");
        Module1::readDataEntries({f.side}, [&](const Module1::DataEntry& e) {
            // The catalogue number travels as the item's user data; runMerge reads it back from
            // the source list as sourceNo.
            const QVariant no = QVariant::fromValue(e.no);
            f.source->addItem(e.name, no);
            f.destination->addItem(e.name, no);
            // The lock password as the catalogue stores it (a hash; empty: none).
            f.sourceLocks->addItem(e.lock);
            f.destinationLocks->addItem(e.lock);
        });
    } catch (const std::exception& e) {
        // MainRs can still be null here, when opening the catalogue failed before a recordset was
        // ever made.
        if (Module1::MainRs) Module1::MainRs->close();
        Module1::ReportError(e);
        return;
    }
    f.source->setCurrentIndex(0);
    f.destination->setCurrentIndex(0);
    f.start->setEnabled(false);
    // Ascending order matters. Ticking a parent enables its dependants through boxChanged, and the
    // dependants are ticked later in the same pass. After box 1 had been unticked, for example,
    // ticking it enables 2 and 6, and both are then ticked in their turn.
    for (QCheckBox* box : *f.boxes) box->setChecked(true);
    f.start->setEnabled(false);
    // The mode numbers 3 and 4 double as the frame numbers.
    Frame[f.side == common::Side::Customer ? MergeCustomer : MergeRepair]->setVisible(true);
}

// ---- file choice -----------------------------------------------------------------

void convert::Combo2_Click() { fileChosen(mergeFrame(common::Side::Customer), true); }
void convert::Combo3_Click() { fileChosen(mergeFrame(common::Side::Customer), false); }
void convert::Combo9_Click() { fileChosen(mergeFrame(common::Side::Repair), true); }
void convert::Combo4_Click() { fileChosen(mergeFrame(common::Side::Repair), false); }

// Handles a pick in either list of either merge frame. A pick that fails its password check is put
// back to row 0, so a name left standing in a list has passed.
void convert::fileChosen(const MergeFrame& f, bool sourceList) {
    QComboBox* list = sourceList ? f.source : f.destination;
    QComboBox* locks = sourceList ? f.sourceLocks : f.destinationLocks;
    QComboBox* partner = sourceList ? f.destination : f.source;
    // Going back to row 0 from code does not emit activated, so this does not start the handler
    // again.
    const auto backToEmpty = [&] {
        f.start->setEnabled(false);
        list->setCurrentIndex(0);
    };
    // The empty row is a valid choice that withdraws the file, and with one side missing there is
    // nothing to start.
    if (list->currentText().isEmpty()) {
        f.start->setEnabled(false);
        return;
    }
    // The hidden list is read at the visible list's row, which works only because listDataFiles
    // fills both together.
    KeyPass = locks->itemText(list->currentIndex());
    if (core::hasPassword(KeyPass)) {
        const auto typed = ui::passwordBox(
            QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"), Module1::MsgTitle);
        // No answer at all is kept apart from an empty one: it returns quietly, while an empty
        // text goes on to the comparison and gets the error message.
        if (!typed) {
            backToEmpty();
            return;
        }
        // Exact comparison with the stored hash: case and width count, and an empty
        // answer is wrong for a locked file.
        if (!core::passwordMatches(KeyPass, *typed)) {
            Module1::ShowMessage(QStringLiteral("ﾊﾟｽﾜｰﾄﾞが違います。"), ui::OkOnly | ui::Critical);
            backToEmpty();
            return;
        }
    }
    // The other list's file was checked when it was picked, so a name there is enough. Two equal
    // names also enable the button; runMerge turns that pair down.
    f.start->setEnabled(!partner->currentText().isEmpty());
}

// ---- option boxes -------------------------------------------------------------------

void convert::Check1_Click(int index) { boxChanged(common::Side::Customer, index); }
void convert::Check2_Click(int index) { boxChanged(common::Side::Repair, index); }

// Keeps the rule that a ticked box has all its parents ticked. It visits the direct dependants of
// the changed box, and boxes without parents are skipped because the search in their empty list
// finds nothing.
void convert::boxChanged(common::Side side, int index) {
    const BoxParents& parents = boxParents(side);
    const auto& boxes = side == common::Side::Customer ? Check1 : Check2;
    const bool ticked = boxes[static_cast<size_t>(index)]->isChecked();
    for (size_t k = 0; k < boxes.size(); ++k) {
        const auto& p = parents[k];
        if (std::find(p.begin(), p.end(), index) == p.end()) continue;
        if (!ticked) {
            // Unticking passes on: this box's own handler runs for its dependants.
            boxes[k]->setChecked(false);
            // By this line the nested handler has already dealt with the next level. Unticking
            // customer box 0 clears 1, 3, 5 and 8; clearing 1 clears 2 and 6, and clearing 3
            // clears 4, so 7, 9 and 10 keep their state. A box that was already unticked emits no
            // signal, and its dependants were cleared earlier.
            boxes[k]->setEnabled(false);
        } else if (std::all_of(p.begin(), p.end(), [&](int q) { return boxes[static_cast<size_t>(q)]->isChecked(); })) {
            // Enabled, not ticked: the person ticks again what is wanted.
            boxes[k]->setEnabled(true);
        }
    }
}

// ---- the previous version's import (attached by the import itself) -----------------

void convert::Command3_Click() {
    // Calling an empty std::function throws std::bad_function_call, so each of these handlers
    // tests its hook first and does nothing when none is attached.
    if (hooks().Command3_Click) hooks().Command3_Click(*this);
}
void convert::Command4_Click() {
    if (hooks().Command4_Click) hooks().Command4_Click(*this);
}
void convert::Command5_Click() {
    if (hooks().Command5_Click) hooks().Command5_Click(*this);
}
void convert::Command6_Click() {
    if (hooks().Command6_Click) hooks().Command6_Click(*this);
}
void convert::ListView1_ItemClick(ui::ListItem item) {
    if (hooks().ListView1_ItemClick) hooks().ListView1_ItemClick(*this, item);
}
void convert::ListView2_ItemClick(ui::ListItem item) {
    if (hooks().ListView2_ItemClick) hooks().ListView2_ItemClick(*this, item);
}

// ---- merges --------------------------------------------------------------------------

void convert::Command9_Click() { runMerge(mergeFrame(common::Side::Customer)); }
void convert::Command10_Click() { runMerge(mergeFrame(common::Side::Repair)); }

// Checks the pair, asks for confirmation, builds the request, opens the destination, runs the
// merge and reports. Both names are copied at the start, so the later steps do not depend on the
// lists.
void convert::runMerge(const MergeFrame& f) {
    const QString sourceName = f.source->currentText();
    const QString destinationName = f.destination->currentText();
    if (sourceName.isEmpty() || destinationName.isEmpty()) return;
    // Both lists offer the same files, so this is where merging a file into itself is stopped,
    // before any file is opened.
    if (sourceName == destinationName) {
        Module1::ShowMessage(QStringLiteral("同じデータにコンバートできません。"), ui::OkOnly | ui::Critical);
        return;
    }
    Module1::MsgText = QStringLiteral("コンバート開始しますか？");
    if (Module1::ShowMessage(Module1::MsgText, ui::YesNo | ui::Question) == ui::No) return;

    const conversion::MergeSide& side = mergeSide(f.side);
    conversion::MergeRequest request;
    request.sourcePath = Module1::dataFilePath(f.side, sourceName);
    request.password = core::databasePassword();
    request.sourceNo = f.source->currentData().toLongLong();
    request.sourceName = sourceName;
    // Eleven values in box order, so position k answers for box k. A disabled box counts as
    // unticked, since boxChanged clears a box before disabling it.
    for (int k = 0; k < 11; ++k) request.ticked.push_back((*f.boxes)[static_cast<size_t>(k)]->isChecked());
    // The merge runs away from the window; its steps reach the status line in turn.
    request.progress = [this, company = side.companyStatus](const QString& text) {
        // Called from the work's thread, this queues the lambda for the window's thread, the one
        // allowed to touch widgets. The text is captured by value because the reference may be
        // gone by the time the lambda runs.
        QMetaObject::invokeMethod(this, [this, text, company] {
            // The test for empty keeps a side without a company status from matching an empty
            // progress text.
            if (!company.isEmpty() && text == company) {
                ProgressBar1->setMaximum(1);
                ProgressBar1->setValue(1);
            }
            setStatus(text);
        });
    };

    // Only the customer merge names its preparation; the repair merge keeps the line as it was.
    if (f.side == common::Side::Customer) setStatus(QStringLiteral("前処理中"));
    conversion::MergeResult result;
    {
        // Lives until the end of this block, so it is gone before a message box reports the
        // outcome.
        ui::BusyCursor hourglass;
        // The destination is opened here, shared as every user opens it: a file someone
        // holds for exclusive use is refused before anything is written.
        db::Connection destination;
        try {
            destination.open(Module1::dataFilePath(f.side, destinationName), core::databasePassword());
        } catch (const db::Error& e) {
            // Only the message is set here. result.ok keeps its initial value, which has to be
            // false for the text to be shown below.
            result.message = QStringLiteral("コンバート先のデータを開けません。\n") +
                             (common::isBeingChanged(e) ? common::beingChangedText(destinationName) : e.description());
        }
        if (destination.isOpen()) {
            try {
                // The lambda writes to result and uses other locals by reference, so runLongWork
                // must not return before the work has ended.
                ui::runLongWork(QStringLiteral("データコンバート"),
                                QStringLiteral("「 %1 」を「 %2 」へコンバートしています…").arg(sourceName, destinationName),
                                [&] { result = conversion::mergeDataFile(side, destination, request); });
            } catch (const std::exception& e) {
                result.ok = false;
                result.message = common::errorDescription(e);
            }
            // Closed before the outcome is shown, so the destination is not held open while a
            // message box waits for an answer.
            destination.close();
        }
        // Status texts still queued from the work arrive before the outcome shows.
        QCoreApplication::sendPostedEvents(this);
    }
    ProgressBar1->setVisible(false);
    // Has to follow the delivery of the queued status texts; one arriving later would fill the
    // cleared line again.
    setStatus(QString());
    // After a failure the frame, the picks and the ticks stay as they were, so the merge can be
    // started again. After success the window returns to mode 0, and choosing a merge mode then
    // reads the catalogue afresh.
    if (!result.ok) {
        Module1::ShowMessage(result.message, ui::OkOnly);
        return;
    }
    Module1::ShowMessage(QStringLiteral("コンバートが完了しました。"), ui::OkOnly | ui::Information);
    setMode(NoMode);
}

// ---- the menu's button ----------------------------------------------------------------

namespace conversion {
void registerConvertWindow() {
    // Registering only stores the opener. The window is asked for when the opener runs, which
    // leaves start-up code time to fill the hooks.
    shell::setConvertOpener([] { convert::instance().showModeless(); });
}
}  // namespace conversion
