/*
 * Runs the repair side's main window: a week pane, an index tree, two list frames sharing one
 * place (repairs and unpaid), and a log list below. build() creates the widgets, and buildLists()
 * then binds each list to its paging controls, queries and timers. Positions are kept in twips in
 * geometry_, written by setTwips and read back through twips(), so CareLayout can work out each
 * control from those placed before it. Detail and preview windows are reached only through
 * hooks(). Unloading saves the display state, brings up another window and then closes the
 * database.
 */
#include "repair/window/care.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "common/headerbar.h"
#include "common/mainframe.h"
#include "common/datacore.h"
#include "common/recordeditor.h"
#include "common/sides.h"
#include "common/weekpane.h"
#include "platform/db/recordset.h"
#include "platform/ui/twips.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_lists.h"
#include "shell/dopen.h"
#include "shell/menu.h"
#include "shell/module1.h"

namespace {

using common::headerBar;
using common::headerTitle;

// The design's width of the index tree.
constexpr double kTreeTwips = 2380;

// palette() returns a const reference, so a copy is changed and set back; the widget's other
// colours stay as they were.
void whiteText(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(p);
}

// The lists' font (ＭＳ Ｐゴシック 10.5 pt, through the program's font substitution).
QFont listFont() {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSizeF(10.5);
    return f;
}

}  // namespace

// One set of callbacks, created at the first call and shared by every caller. An entry may be
// empty, so this file tests each one before calling it.
care::Hooks& care::hooks() {
    static Hooks h;
    return h;
}

// build() has to run first: the wiring in buildLists() and the tab order both take pointers to
// widgets that it creates, and the click connection needs TreeView1.
care::care() {
    setCaption(QStringLiteral("修理管理"));
    setMainWindow(true);
    setKeyPreview(true);
    build();
    buildToolbar();
    buildLists();
    buildClicks();
    connect(TreeView1, &ui::TreeView::nodeClick, this, [this](const ui::TreeNode& n) { TreeView1_NodeClick(n); });
    Module3::installTreeAndSearchHooks();
    common::orderTabStops({TreeView1, ListView1, ListView2, ListView3, optCare[0], optCare[1], HScroll1, chksyosai[0],
                           optMisyu[0], optMisyu[1], HScroll2, chksyosai[1], optRog[0], optRog[1], HScroll3,
                           chksyosai[2]},
                          ListView1);
}

care::~care() = default;

QRectF care::twips(const QWidget* w) const { return common::placedTwips(geometry_, w); }

// Keeps geometry_ and the widget in step; a position set directly on a widget would be unknown to
// twips(). A negative width or height drops the whole call, the new left and top included.
void care::setTwips(QWidget* w, double left, double top, double width, double height) {
    // A size the control cannot take keeps the one it had.
    if (width < 0 || height < 0) return;
    geometry_[w] = QRectF(left, top, width, height);
    w->setGeometry(ui::rectFromTwips(left, top, width, height));
}

// isVisibleTo(this) tells whether a frame would show once the window does, so the answer also
// holds while the window itself is hidden.
bool care::unpaidShown() const { return !FTab[0]->isVisibleTo(this) && FTab[1]->isVisibleTo(this); }

// Any frame number other than 0 selects the unpaid list. The tree is a sibling that overlaps both
// frames, so it is raised again after the switch.
void care::showFrame(int frame) {
    FTab[0]->setVisible(frame == 0);
    FTab[1]->setVisible(frame != 0);
    TreeView1->raise();
}

// i is 0 for repairs, 1 for unpaid and 2 for the log. Placement goes through setTwips so that
// build() can read afterwards where the chksyosai box ends and start the title beyond it.
void care::buildPaging(int i, QWidget* parent, double left, double top) {
    const size_t n = static_cast<size_t>(i);
    common::buildPagingHeader(
        parent, left, top, [this](QWidget* w, double l, double t, double wd, double ht) { setTwips(w, l, t, wd, ht); },
        {i == 0 ? HScroll1 : i == 1 ? HScroll2 : HScroll3, lblCagen[n], lblCamax[n], lblTotal[n], chksyosai[n]});
}

// Creates the controls at their design positions; CareLayout later replaces those that depend on
// the window's size. Timer1 and Timer2 are made here too, and the callbacks in buildLists() start
// them.
void care::build() {
    common::buildFrameTop(
        this, [this](QWidget* w, double l, double t, double wd, double ht) { setTwips(w, l, t, wd, ht); },
        {Toolbar1, Frame4, hizuke});
    hizuke->setVisible(false);

    // ---- the two list frames, at the same place
    const QStringList listHeaders[2] = {
        {QStringLiteral("刷/状"), QStringLiteral("区別"), QStringLiteral("受付日"), QStringLiteral("お客様名"),
         QStringLiteral("会社名"), QStringLiteral("ﾒｰｶｰ"), QStringLiteral("品名"), QStringLiteral("型番"),
         QStringLiteral("受付者"), QStringLiteral("担当者")},
        {QStringLiteral("刷/状"), QStringLiteral("区別"), QStringLiteral("受付日"), QStringLiteral("お客様名"),
         QStringLiteral("会社名"), QStringLiteral("有無"), QStringLiteral("仕切"), QStringLiteral("売値"),
         QStringLiteral("入金"), QStringLiteral("担当者")}};
    const int listWidths[2][10] = {{750, 600, 1560, 1650, 1750, 870, 1400, 1640, 1080, 1080},
                                   {750, 600, 1560, 1650, 1750, 600, 1440, 1440, 600, 1440}};
    // The widest value each fixed column is to show whole; the names take the width of
    // what the rows loaded hold.
    const QStringList listWidest[2] = {
        {QStringLiteral("続行"), QStringLiteral("出張"), QStringLiteral("2026/12/14(月)")},
        {QStringLiteral("続行"), QStringLiteral("出張"), QStringLiteral("2026/12/14(月)"),
         QString(), QString(), QStringLiteral("無償"), QStringLiteral("99,999,999"), QStringLiteral("99,999,999"),
         QStringLiteral("未入")}};
    // States, kinds, dates and amounts keep the width their values need; the names share
    // the rest of the list's width.
    const bool listFixed[2][10] = {{true, true, true, false, false, false, false, false, false, false},
                                   {true, true, true, false, false, true, true, true, true, false}};
    for (size_t f = 0; f < 2; ++f) {
        QFrame* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("FTab_%1").arg(f));
        setTwips(frame, 0, 2070, 15120, 6300);
        FTab[f] = frame;
        QLabel* bar = headerBar(frame);
        setTwips(bar, 0, 0, 15120, 375);
        // A reference, so the two buttons made below land directly in optCare or optMisyu.
        std::array<QRadioButton*, 2>& opt = f == 0 ? optCare : optMisyu;
        opt[0] = new QRadioButton(QStringLiteral("全体"), frame);
        setTwips(opt[0], 60, 30, 700, 315);
        opt[1] = new QRadioButton(QStringLiteral("ページ"), frame);
        setTwips(opt[1], 760, 30, 850, 315);
        whiteText(opt[0]);
        whiteText(opt[1]);
        buildPaging(static_cast<int>(f), frame, 1650, 30);
        QLabel* title = headerTitle(f == 0 ? QStringLiteral("修理表示") : QStringLiteral("未　集　一　覧"), frame);
        // The title starts after the paging controls, which are as wide as their values need.
        setTwips(title, std::max(6120.0, twips(chksyosai[f]).right() + 60), 30, 8970, 315);
        auto* list = new ui::ListView(frame);
        list->setObjectName(f == 0 ? QStringLiteral("ListView1") : QStringLiteral("ListView2"));
        list->setCheckBoxes(true);
        list->setFont(listFont());
        for (int c = 0; c < 10; ++c) {
            list->addColumn(listHeaders[f][c], listWidths[f][c]);
            // fitColumn counts columns from 1 while the arrays count from 0: the unpaid list's 未入
            // at c = 8 sizes column 9. value(c) gives an empty string past the end, so the shorter
            // repairs list is no problem.
            if (listFixed[f][c]) list->fitColumn(c + 1, listWidest[f].value(c));
        }
        setTwips(list, 2480, 370, 12580, 5930);
        if (f == 0) {
            lblCahaikei = bar, lblCahyozi = title, ListView1 = list;
        } else {
            lblMihaikei = bar, lblMihyozi = title, ListView2 = list;
        }
    }
    // The window starts with the repairs; showFrame switches between the two.
    FTab[1]->setVisible(false);

    TreeView1 = new ui::TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    setTwips(TreeView1, 60, 2460, kTreeTwips, 5900);

    // ---- the log band
    lblRohaikei = headerBar(this);
    setTwips(lblRohaikei, 0, 8375, 15120, 375);
    Frame1_1 = new QFrame(this);
    Frame1_1->setObjectName(QStringLiteral("Frame1_1"));
    setTwips(Frame1_1, 60, 8405, 6000, 315);
    optRog[0] = new QRadioButton(QStringLiteral("全体"), Frame1_1);
    setTwips(optRog[0], 0, 0, 700, 315);
    optRog[1] = new QRadioButton(QStringLiteral("ページ"), Frame1_1);
    setTwips(optRog[1], 700, 0, 850, 315);
    whiteText(optRog[0]);
    whiteText(optRog[1]);
    buildPaging(2, Frame1_1, 1590, 0);
    // The frame was first placed 6000 wide and is now widened if the paging controls need more. If
    // they end at 6200, the band is 6230 and the log title starts at 60 + 6230 + 15 = 6305; at
    // 6000 the title keeps its place at 6075.
    const double band = std::max(6000.0, twips(chksyosai[2]).right() + 30);
    setTwips(Frame1_1, 60, 8405, band, 315);
    lblRohyozi = headerTitle(QStringLiteral("ログ"), this);
    setTwips(lblRohyozi, std::max(6075.0, 60 + band + 15), 8405, 9000, 315);
    ListView3 = new ui::ListView(this);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    ListView3->setFont(listFont());
    ListView3->addColumn(QStringLiteral("記録日"), 1470);
    ListView3->fitColumn(1, QStringLiteral("2026/12/14(月)"));
    ListView3->addColumn(QStringLiteral("記録者"), 2200);
    ListView3->addColumn(QStringLiteral("ログ"), 11170);
    setTwips(ListView3, 45, 8750, 15150, 1500);

    // Each callback looks its hook up when the timer fires, so a hook may be set after the window
    // has been built.
    const common::DetailTimers timers = common::buildDetailTimers(
        this,
        [] {
            if (hooks().repairInfo) hooks().repairInfo();
        },
        [] {
            if (hooks().unpaidInfo) hooks().unpaidInfo();
        });
    cboSiyo = timers.names;
    Timer1 = timers.first;
    Timer2 = timers.second;

    // ---- the week pane; its entries open in the schedule editor through the hooks
    weekPane_ = new common::WeekPane(
        Frame4, common::mainWindowWeekPane(this, Module3::CareFile(), lastMouseX_, lastMouseY_), this);
}

// Binds each list to its paging controls, page size, busy flag and row layout. The reload lambdas
// depend on their order: close the old result, query again, then display. The last entry of the
// first two rows loads the log of the selected repair; the log list has nothing below it to
// follow, so its entry is empty.
void care::buildLists() {
    using namespace Module3;
    std::array<common::ListWiring, 3> wiring = {{
        {ListView1, HScroll1, optCare, lblCagen[0], lblCamax[0], lblTotal[0], &CarePageSize, &CareListBusy,
         CareRowSpec(), [] { CareListClose(), CareListQuery(), CareListHyouzi(); },
         [this] {
             RogListForSelectedRepair();
             // The details are not opened directly: with the detail box ticked, the timer is
             // started and its callback in build() calls the repairInfo hook.
             if (chksyosai[0]->isChecked()) Timer1->setEnabled(true);
         }},
        {ListView2, HScroll2, optMisyu, lblCagen[1], lblCamax[1], lblTotal[1], &MisyuPageSize, &MisyuListBusy,
         MisyuRowSpec(), [] { MisyuListClose(), MisyuListQuery(), MisyuListHyouzi(); },
         [this] {
             // The unpaid list's keys name repairs too, so the same log loader serves both lists.
             RogListForSelectedRepair();
             if (chksyosai[1]->isChecked()) Timer2->setEnabled(true);
         }},
        {ListView3, HScroll3, optRog, lblCagen[2], lblCamax[2], lblTotal[2], &CareRogPageSize, &CareRogListBusy,
         RogRowSpec(), [] { RogListClose(), RogListQuery(), RogListHyouzi(); }, {}},
    }};
    common::buildPagedLists(this, std::move(wiring), &CareFile(), true,
                            [this](const QWidget* w) { return twips(w); }, optGroups_, lists_);
    // Only these two lists were given check boxes in build(); the log list has none to listen to.
    for (int i = 0; i < 2; ++i)
        connect(i == 0 ? ListView1 : ListView2, &ui::ListView::itemCheck, this,
                [this, i](ui::ListItem it) { ListView_ItemCheck(i, it); });
}

// Stores a tick made in either list, then reads the row again and sets the box from it. The list
// number is not needed because the item's key names the repair: part 0 is the ID for the query,
// part 3 the stamp for the check.
void care::ListView_ItemCheck(int /*list*/, ui::ListItem item) {
    if (!item || !Module3::CareCn) return;
    qint32 mark = item.checked() ? 1 : 0;
    Module1::KeyParts = common::splitKey(item.key());
    // Kept in a local because Module1::SqlText is shared. The local serves the check, the write
    // and the reading back, whatever the calls between them leave in the shared variable.
    const QString rowSql = QStringLiteral("Select * From 修理 Where 修理更新ID = ") + Module1::KeyParts.value(0);
    Module1::SqlText = rowSql;
    try {
        if (Module3::UpdateCheck(rowSql, Module1::KeyParts.value(3)) == common::kGoOn) {
            ui::BusyCursor busy;
            qint32 index = item.index();
            // Set again after the check, so that InjiFlagUpdate starts with this row's statement
            // in the shared variable.
            Module1::SqlText = rowSql;
            Module3::InjiFlagUpdate(mark, index);
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
    // The box shows what is stored: a declined or failed write takes the tick back.
    try {
        db::Recordset rs;
        rs.open(rowSql, *Module3::CareCn);
        // The row is gone, so the click is undone: mark is 1 after ticking, mark == 0 is then
        // false, and the box is cleared again.
        if (rs.eof()) item.setChecked(mark == 0);
        else item.setChecked(rs.field(QStringLiteral("S印字")).toString() == QStringLiteral("1"));
    } catch (const std::exception&) {
        // If the row cannot be read, the box also returns to its state before the click, this time
        // without a message.
        item.setChecked(mark == 0);
    }
}

void care::Form_Load() { common::fillScreen(this); }

void care::Form_Resize() {
    // The pane is laid out before CareLayout, which reads Frame4's height and visibility to place
    // everything under it.
    if (weekPane_ && Module3::CareSettei[18] == 0) weekPane_->YoteiPaneLayout();
    CareLayout();
}

// Works from top to bottom, and the order matters: each setTwips stores a rectangle that later
// lines read back. The list frames come first, then their title bars, the tree, the lists beside
// it and last the log band.
void care::CareLayout() {
    // A minimized window has no useful size, so the last layout is kept.
    if (windowState() & Qt::WindowMinimized) return;
    const double W = ui::pxToTwips(frameGeometry().width());
    const double H = ui::pxToTwips(height());
    auto L = [this](QWidget* w) { return twips(w).left(); };
    auto T = [this](QWidget* w) { return twips(w).top(); };
    auto Wd = [this](QWidget* w) { return twips(w).width(); };
    auto Ht = [this](QWidget* w) { return twips(w).height(); };

    // The toolbar is aligned to the top edge.
    setTwips(Toolbar1, 0, 0, ui::pxToTwips(width()), Ht(Toolbar1));

    // The list band takes about three quarters of the height below the toolbar (and
    // the pane); the log band the rest.
    const bool pane = Frame4->isVisibleTo(this);
    const double frameWidth = W - 120;
    // With H = 12000 and a pane 2000 high this gives (12000 - 2000 - 340) * 0.768 = 7418.88;
    // without the pane it gives 8954.88.
    const double frameHeight = ((pane ? H - Ht(Frame4) : H) - 340) * 0.768;
    const double frameTop = pane ? 2070 : 420;
    for (QFrame* f : FTab) {
        // Width, height and top are set in separate calls because setTwips drops a call with a
        // negative size. In a very low window, say H = 300 without the pane, the height comes to
        // -30.72 and is skipped, while the width and the top still apply.
        setTwips(f, L(f), T(f), frameWidth, Ht(f));
        setTwips(f, L(f), T(f), Wd(f), frameHeight);
        setTwips(f, L(f), frameTop, Wd(f), Ht(f));
    }
    // Both values lie 390 below the matching frameTop, which keeps the tree just under the title
    // bar.
    setTwips(TreeView1, L(TreeView1), pane ? 2460 : 810, Wd(TreeView1), Ht(TreeView1));

    // The list band.
    setTwips(lblCahaikei, L(lblCahaikei), T(lblCahaikei), Wd(FTab[0]), Ht(lblCahaikei));
    // Takes the bar's new width, so it has to follow the line above; the title ends 30 short of
    // the bar.
    setTwips(lblCahyozi, L(lblCahyozi), T(lblCahyozi), Wd(lblCahaikei) - L(lblCahyozi) - 30, Ht(lblCahyozi));
    // The tree is as wide as its texts need (the design's width at the least); the
    // lists beside it start just after it.
    const double tree = common::indexTreeWidth(TreeView1, kTreeTwips);
    // Starting 390 below the frame's top and being 400 shorter, the tree ends 10 above the frame's
    // bottom edge.
    setTwips(TreeView1, L(TreeView1), T(TreeView1), tree, Ht(FTab[0]) - 400);
    // With the tree at 60 and its least width of 2380, this is 60 + 2380 + 40 = 2480, the left
    // edge the lists get in build().
    const double listLeft = L(TreeView1) + tree + 40;
    // The width is set apart from the height, so one of them turning negative does not block the
    // other. The list ends 60 inside the frame.
    setTwips(ListView1, listLeft, T(ListView1), Wd(FTab[0]) - listLeft - 60, Ht(ListView1));
    setTwips(ListView1, L(ListView1), T(ListView1), Wd(ListView1), Ht(FTab[0]) - 370);
    setTwips(lblMihaikei, L(lblMihaikei), T(lblMihaikei), Wd(lblCahaikei), Ht(lblMihaikei));
    setTwips(lblMihyozi, L(lblMihyozi), T(lblMihyozi), Wd(lblCahyozi), Ht(lblMihyozi));
    // Copies the place and size of the repairs list, so it must come after both ListView1 lines;
    // switching frames then does not shift the list.
    setTwips(ListView2, L(ListView1), T(ListView2), Wd(ListView1), Ht(ListView1));

    // The log band, from just below the list frames to the bottom of the window.
    setTwips(Frame1_1, L(Frame1_1), T(FTab[0]) + Ht(FTab[0]) + 35, Wd(Frame1_1), Ht(Frame1_1));
    setTwips(lblRohaikei, 0, T(Frame1_1) - 30, Wd(lblCahaikei), 375);
    // Reads the top and width just given to the bar; the title is placed 30 below that top and
    // ends 45 before its right edge.
    setTwips(lblRohyozi, L(lblRohyozi), T(lblRohaikei) + 30, Wd(lblRohaikei) - L(lblRohyozi) - 45, 315);
    setTwips(ListView3, L(ListView3), T(lblRohaikei) + 375, W - 90, Ht(ListView3));
    // With H = 12000 and the bar at 9493.88, the list starts at 9868.88 and is 12000 - (9493.88 +
    // 375 - 15) = 2146.12 high. It ends 15 beyond the bottom of the window.
    setTwips(ListView3, L(ListView3), T(ListView3), Wd(ListView3), H - (T(lblRohaikei) + Ht(lblRohaikei) - 15));

    // Stacking: the tree over the list frames, the log controls over their bar.
    TreeView1->raise();
    // The log controls and title are siblings of the bar they lie on, so without raising them the
    // bar could cover them.
    Frame1_1->raise();
    lblRohyozi->raise();
}

// Coming back to this window closes the detail window; the preview is closed as well only if its
// setting is 0.
void care::Form_Activate() {
    if (hooks().unloadInfo) hooks().unloadInfo();
    if (Module3::CareSettei[common::setting::kPreviewOnTop] == 0 && hooks().unloadPreview) hooks().unloadPreview();
}

void care::Form_QueryUnload(bool& cancel) {
    // If one of the file's forms does not close, the window stays open too.
    if (!Module3::CareFile().closeForms()) cancel = true;
}

// The order matters: the display state is saved while the connection is open, the next window is
// brought up, and the lists are closed before the database they read from.
void care::Form_Unload(bool& /*cancel*/) {
    if (Module3::CareCn && Module3::CareCn->isOpen()) Module3::CareHyouziSave();
    if (hooks().unloadInfo) hooks().unloadInfo();
    if (hooks().unloadPreview) hooks().unloadPreview();
    // The customer window is shown only if it is registered, has a file with a data name and
    // offers showWindow; otherwise the menu appears.
    const shell::SideWindow* customer = shell::sideWindow(common::Side::Customer);
    if (customer && customer->file && !customer->file->dataName.isEmpty() && customer->showWindow)
        customer->showWindow();
    else
        shell::showMenu();
    Module3::CareDataName.clear();
    Module3::CareDbPath.clear();
    for (auto& l : lists_) l->close();
    Module3::CloseCareDb();
}
