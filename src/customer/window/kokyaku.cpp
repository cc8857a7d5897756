/*
 * Builds the customer main window, lays it out and closes it down. The constructor creates the
 * controls at their design places and wires three lists to the shared paging engine; after that,
 * each resize recomputes the places from the window's size. Positions pass through setTwips, which
 * remembers them in twips, and the layout reads them back from there, so its steps depend on their
 * order. Page changes steer the markers and the linked-file list, and the hook table lets other
 * windows be opened or closed without this code knowing them.
 */
#include "customer/window/kokyaku.h"

#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include "common/headerbar.h"
#include "common/mainframe.h"
#include "common/datacore.h"
#include "common/sides.h"
#include "customer/window/module2_lists.h"
#include "customer/window/module2_yotei.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/dopen.h"
#include "shell/menu.h"
#include "shell/module1.h"

namespace {

// Frames the marker of the page in front while the tab strip has the focus.
class MarkerFocus : public QObject {
public:
    // The tab widget becomes the parent and so deletes this object. The labels are copied as
    // pointers, so they must exist before it is constructed.
    MarkerFocus(QTabWidget* tabs, const std::array<QLabel*, 3>& markers) : QObject(tabs), tabs_(tabs), markers_(markers) {}
    // Only watches: the result of the base class is returned, so the focus event still reaches the
    // tab bar.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) show();
        return QObject::eventFilter(watched, e);
    }
    void show() {
        const bool focus = tabs_->tabBar()->hasFocus();
        // Redraws all three markers, so the frame also leaves the previous page's marker after a
        // page change. Without focus none is framed.
        for (size_t i = 0; i < markers_.size(); ++i)
            markers_[i]->setFrameStyle(focus && static_cast<int>(i) == tabs_->currentIndex() ? QFrame::Box | QFrame::Plain
                                                                                            : QFrame::NoFrame);
    }

private:
    QTabWidget* tabs_;
    std::array<QLabel*, 3> markers_;
};
// The height of the tab captions; the pages' controls are placed in the tab
// control's own coordinates, captions included, as the design gives them.
constexpr double kTabCaptionTwips = 390;
// The design's width of the two index trees.
constexpr double kTreeTwips = 2550;

using common::headerBar;
using common::headerTitle;
}  // namespace

// The function-local static is created at the first call and outlives the window, so hooks can be
// registered before a window is built and stay set after it closes.
kokyaku::Hooks& kokyaku::hooks() {
    static Hooks h;
    return h;
}

kokyaku::kokyaku() {
    setCaption(QStringLiteral("顧客管理"));
    setMainWindow(true);
    setKeyPreview(true);
    // build() comes first because it creates the controls that the tab order below names.
    build();
    buildFinding();
    buildRows();
    common::orderTabStops({TreeView1, ListView1, TreeView2, ListView2, ListView3, Command6, Command7, ListView7,
                           optKokya[0], optKokya[1], HScroll1, chksyosai[0], optKen[0], optKen[1],
                           HScroll2, chksyosai[1], optRog[0], optRog[1], HScroll3, chksyosai[2]},
                          ListView1);
}

kokyaku::~kokyaku() = default;

QRectF kokyaku::twips(const QWidget* w) const { return common::placedTwips(geometry_, w); }

// Takes left and top in the design's coordinates and converts to pixels once. For a direct child
// of a tab page the caption height comes off: a tree designed at top 855 goes to 465 on its page.
// Controls inside a frame, and the markers on the tab control itself, keep their top unchanged.
// SSTab1 is tested because the top parts are placed before it exists.
void kokyaku::setTwips(QWidget* w, double left, double top, double width, double height) {
    // Stored before the size check, so twips() returns the requested geometry, unrounded, even
    // when the control keeps its old one.
    geometry_[w] = QRectF(left, top, width, height);
    double y = top;
    for (int p = 0; p < 3; ++p)
        if (SSTab1 && w->parentWidget() == SSTab1->widget(p)) y -= kTabCaptionTwips;
    const QRect px = ui::rectFromTwips(left, y, width, height);
    // A size the control cannot take keeps the one it had.
    if (px.width() < 0 || px.height() < 0) return;
    w->setGeometry(px);
}

void kokyaku::place(QWidget* w, double left, double top, double width, double height) {
    setTwips(w, left, top, width, height);
}

// Left and top are relative to the given parent: the tab page for lists 0 and 1, the frame
// Frame1[1] for the logs.
void kokyaku::buildListHeaderControls(int i, QWidget* parent, double left, double top) {
    const size_t n = static_cast<size_t>(i);
    common::buildPagingHeader(
        parent, left, top, [this](QWidget* w, double l, double t, double wd, double ht) { place(w, l, t, wd, ht); },
        {i == 0 ? HScroll1 : i == 1 ? HScroll2 : HScroll3, lblKogen[n], lblKomax[n], lblTotal[n], chksyosai[n]});
}

// Needs the list's detail check box to be placed already. With its right edge at 6300 the title
// starts at 6345 instead of 6135; with the edge at 6000 the design's 6135 wins.
double kokyaku::titleLeft(int list, double designLeft) const {
    return std::max(designLeft, twips(chksyosai[static_cast<size_t>(list)]).right() + 45);
}

void kokyaku::build() {
    common::buildFrameTop(
        this, [this](QWidget* w, double l, double t, double wd, double ht) { place(w, l, t, wd, ht); },
        {Toolbar1, Frame4, hizuke});
    place(hizuke, 60, 60, 1500, 255);

    SSTab1 = new ui::TabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->tabBar()->setExpanding(true);
    SSTab1->tabBar()->setUsesScrollButtons(false);
    SSTab1->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; }").arg(ui::twipsToPx(kTabCaptionTwips) - 2));
    QWidget* page0 = SSTab1->addPage(QStringLiteral("　顧　客　管　理　"));
    QWidget* page1 = SSTab1->addPage(QStringLiteral("　件　名　"));
    QWidget* page2 = SSTab1->addPage(QStringLiteral("　件名関連ファイル　"));
    place(SSTab1, 0, 2070, 15225, 8640);

    // ---- page 0: customers
    lblKohaikei = headerBar(page0);
    // Qt stacks later siblings above earlier ones, so the bar is created before the title and the
    // paging controls that lie on it.
    place(lblKohaikei, 60, 465, 15105, 375);
    lblKohyozi = headerTitle(QStringLiteral("顧客表示"), page0);
    place(lblKohyozi, 6135, 495, 8985, 315);
    TreeView1 = new ui::TreeView(page0);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    place(TreeView1, 60, 855, kTreeTwips, 7725);
    ListView1 = new ui::ListView(page0);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setCheckBoxes(true);
    ListView1->addColumn(QStringLiteral("刷/表示名"), 5000);
    ListView1->addColumn(QStringLiteral("自宅TEL"), 1630);
    ListView1->addColumn(QStringLiteral("会社TEL"), 1630);
    // Widths the values need in the list's font: telephone numbers, dates with weekday.
    ListView1->fitColumn(2, QStringLiteral("090-9999-9999"));
    // Columns count from 1 here: 2 and 3 are the telephone columns. Column 3 is measured against
    // two samples because a company number can carry a suffix.
    ListView1->fitColumn(3, QStringLiteral("090-9999-9999"));
    ListView1->fitColumn(3, QStringLiteral("03-9999-0000(代)"));  // a company's main line
    ListView1->addColumn(QStringLiteral("E-MAIL"), 4020);
    place(ListView1, 2610, 840, 12570, 7770);
    optKokya[0] = new QRadioButton(QStringLiteral("全体"), page0);
    place(optKokya[0], 90, 490, 750, 330);
    optKokya[1] = new QRadioButton(QStringLiteral("ページ"), page0);
    place(optKokya[1], 840, 490, 900, 330);
    buildListHeaderControls(0, page0, 1790, 490);
    // The title starts after the paging controls, which are as wide as their values need.
    place(lblKohyozi, titleLeft(0, 6135), 495, 8985, 315);

    // ---- page 1: subjects and logs
    lblKehaikei = headerBar(page1);
    place(lblKehaikei, 60, 465, 15105, 375);
    lblKehyozi = headerTitle(QStringLiteral("件名表示"), page1);
    place(lblKehyozi, 6135, 495, 8970, 315);
    TreeView2 = new ui::TreeView(page1);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    place(TreeView2, 60, 855, kTreeTwips, 5715);
    ListView2 = new ui::ListView(page1);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->setCheckBoxes(true);
    ListView2->addColumn(QStringLiteral("刷/登録日"), 1800);
    ListView2->fitColumn(1, QStringLiteral("2026/12/14(月)"));
    ListView2->addColumn(QStringLiteral("表示名"), 2200);
    ListView2->addColumn(QStringLiteral("件名"), 5480);
    ListView2->addColumn(QStringLiteral("備考"), 2200);
    ListView2->addColumn(QStringLiteral("判定"), 600);
    ListView2->fitColumn(5, QStringLiteral("続行"));
    place(ListView2, 2610, 840, 12570, 5745);
    // Qt makes radio buttons with the same parent exclude one another by default. Page 1 has two
    // pairs, so each gets a frame of its own.
    Frame1[0] = new QFrame(page1);
    place(Frame1[0], 90, 490, 1720, 330);
    optKen[0] = new QRadioButton(QStringLiteral("全体"), Frame1[0]);
    place(optKen[0], 0, 0, 750, 330);
    optKen[1] = new QRadioButton(QStringLiteral("ページ"), Frame1[0]);
    place(optKen[1], 750, 0, 900, 330);
    buildListHeaderControls(1, page1, 1790, 490);
    place(lblKehyozi, titleLeft(1, 6135), 495, 8970, 315);

    lblRohaikei = headerBar(page1);
    place(lblRohaikei, 60, 6585, 15090, 375);
    lblRohyozi = headerTitle(QStringLiteral("ログ"), page1);
    place(lblRohyozi, 6105, 6615, 9015, 315);
    Frame1[1] = new QFrame(page1);
    place(Frame1[1], 90, 6615, 6000, 315);
    optRog[0] = new QRadioButton(QStringLiteral("全体"), Frame1[1]);
    place(optRog[0], 0, 0, 750, 315);
    optRog[1] = new QRadioButton(QStringLiteral("ページ"), Frame1[1]);
    place(optRog[1], 750, 0, 900, 315);
    buildListHeaderControls(2, Frame1[1], 1700, 0);
    {
        // Both values are in the frame's own coordinates. At the least width of 6000 the title
        // starts at 90 + 6000 + 15 = 6105, the design's place; a check box ending at 6400 gives a
        // band of 6430 and a title at 6535.
        const double band = std::max(6000.0, twips(chksyosai[2]).right() + 30);
        place(Frame1[1], 90, 6615, band, 315);
        place(lblRohyozi, std::max(6105.0, 90 + band + 15), 6615, 9015, 315);
    }
    ListView3 = new ui::ListView(page1);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    ListView3->addColumn(QStringLiteral("記録日"), 1470);
    ListView3->fitColumn(1, QStringLiteral("2026/12/14(月)"));
    ListView3->addColumn(QStringLiteral("記録者"), 2200);
    ListView3->addColumn(QStringLiteral("ログ"), 11170);
    place(ListView3, 45, 6960, 15120, 1650);
    for (QRadioButton* b : {optKokya[0], optKokya[1], optKen[0], optKen[1], optRog[0], optRog[1]}) {
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        b->setPalette(p);
    }

    // ---- page 2: files linked to the selected subject
    Label33_1 = headerBar(page2);
    place(Label33_1, 60, 465, 15090, 600);
    Label1 = headerTitle(QString(), page2);
    place(Label1, 2190, 510, 12915, 330);
    Label6 = headerTitle(QString(), page2);
    place(Label6, 2190, 810, 12915, 240);
    Command6 = new QPushButton(QStringLiteral("追加"), page2);
    place(Command6, 75, 480, 1070, 570);
    Command7 = new QPushButton(QStringLiteral("削除"), page2);
    place(Command7, 1125, 480, 1070, 570);
    ListView7 = new ui::ListView(page2);
    ListView7->setObjectName(QStringLiteral("ListView7"));
    place(ListView7, 45, 1065, 15135, 7530);

    // ---- page markers over the captions
    const QStringList markers{QStringLiteral("◆　顧　客　管　理　◆"), QStringLiteral("◆　件　名　◆"),
                              QStringLiteral("◆　件名関連ファイル　◆")};
    const double markerLeft[3] = {60, 5130, 10200};
    for (size_t i = 0; i < 3; ++i) {
        Tab1[i] = new QLabel(markers[static_cast<int>(i)], SSTab1);
        Tab1[i]->setAlignment(Qt::AlignCenter);
        Tab1[i]->setAutoFillBackground(true);  // the marker stands in for its tab's caption
        // A click on a marker must fall through to the tab it covers, or the page could not be
        // changed there.
        Tab1[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        place(Tab1[i], markerLeft[i], 60, 4965, 390);
    }
    // The markers cover the captions, and with them the tab strip's own focus mark: the
    // marker of the page in front shows it instead.
    auto* marks = new MarkerFocus(SSTab1, Tab1);
    SSTab1->tabBar()->installEventFilter(marks);
    connect(SSTab1, &QTabWidget::currentChanged, marks, &MarkerFocus::show);

    // The hooks are looked up when a timer fires, not now, so they may be set after the window is
    // built; an empty one is passed over.
    const common::DetailTimers timers = common::buildDetailTimers(
        this,
        [] {
            if (customerDetailHook()) customerDetailHook()();
        },
        [] {
            if (subjectDetailHook()) subjectDetailHook()();
        });
    cboSiyo = timers.names;
    Timer1 = timers.first;
    Timer2 = timers.second;

    // ---- the three lists on the shared engine
    std::array<common::ListWiring, 3> wiring = {{
        {ListView1, HScroll1, optKokya, lblKogen[0], lblKomax[0], lblTotal[0], &Module2::KyakuPageSize,
         &Module2::KyakuListBusy, Module2::KyakuRowSpec(),
         [] { Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi(); },
         [this] {
             if (chksyosai[0]->isChecked()) Timer1->setEnabled(true);
         }},
        {ListView2, HScroll2, optKen, lblKogen[1], lblKomax[1], lblTotal[1], &Module2::KenPageSize,
         &Module2::KenListBusy, Module2::KenRowSpec(),
         [] { Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi(); },
         [this] {
             // The logs belong to the selected subject and are reloaded whether or not the detail
             // box is checked. The box decides only about the timer that opens the detail window.
             Module2::RogListForSelectedSubject();
             if (chksyosai[1]->isChecked()) Timer2->setEnabled(true);
         }},
        {ListView3, HScroll3, optRog, lblKogen[2], lblKomax[2], lblTotal[2], &Module2::RogPageSize,
         &Module2::RogListBusy, Module2::RogRowSpec(),
         [] { Module2::RogListClose(), Module2::RogListQuery(), Module2::RogListHyouzi(); }, {}},
    }};
    // The order of the wiring fixes the list numbers used by list(): 0 customers, 1 subjects, 2
    // logs. Each reload closes the old result before it queries and displays again. The wiring is
    // moved away here and must not be used afterwards.
    common::buildPagedLists(this, std::move(wiring), &Module2::KyakuFile(), false,
                            [this](const QWidget* w) { return twips(w); }, optGroups_, lists_);

    connect(SSTab1, &ui::TabStrip::click, this, [this](int previous) { SSTab1_Click(previous); });
    showPageControls();
}

void kokyaku::setMarker(int i, bool shown) {
    markerOn_[static_cast<size_t>(i)] = shown;
    showPageControls();
}

// A marker needs both its flag and its page in front: with flag 1 set while page 0 shows, marker 1
// stays hidden. Raising keeps the markers above the captions they cover.
void kokyaku::showPageControls() {
    const int current = SSTab1->tab();
    for (int i = 0; i < 3; ++i) {
        QLabel* m = Tab1[static_cast<size_t>(i)];
        m->setVisible(markerOn_[static_cast<size_t>(i)] && current == i);
        m->raise();
    }
}

void kokyaku::Form_Load() { common::fillScreen(this); }

void kokyaku::Form_Resize() {
    KokyakuLayout();
    // The pane pointer starts null, so a resize before the pane exists lays out the other parts
    // only.
    if (weekPane_ && Module2::SetteiValues[18] == 0) Module2::YoteiPaneLayout();
}

// Works from the outside in: the tab control first, then the markers and the pages. L, T, W and H
// return what setTwips stored last, so a step may build on one above it but not on one below. A
// minimized window is left alone and keeps its last geometry.
void kokyaku::KokyakuLayout() {
    if (windowState() & Qt::WindowMinimized) return;
    const double windowWidth = ui::pxToTwips(frameGeometry().width());
    const double innerHeight = ui::pxToTwips(height());
    auto L = [this](QWidget* w) { return twips(w).left(); };
    auto T = [this](QWidget* w) { return twips(w).top(); };
    auto W = [this](QWidget* w) { return twips(w).width(); };
    auto H = [this](QWidget* w) { return twips(w).height(); };

    // The toolbar is aligned to the top edge.
    setTwips(Toolbar1, 0, 0, ui::pxToTwips(width()), H(Toolbar1));

    // 1-2: the tab control reaches the bottom of the window, below the schedule pane
    // when it shows, else right below the toolbar.
    const double tabWidth = windowWidth - 120;
    // isVisibleTo asks whether the pane would show if the window did. isVisible would be false
    // before the window first appears and would choose the layout without the pane.
    if (Frame4->isVisibleTo(this))
        setTwips(SSTab1, L(SSTab1), 2070, tabWidth, innerHeight - H(Frame4) - 340);
    else
        setTwips(SSTab1, L(SSTab1), 420, tabWidth, innerHeight - H(Toolbar1));
    const double tabHeight = H(SSTab1);
    // The three page tabs share the width equally, so that each page marker lies on its tab.
    SSTab1->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; width: %2px; }")
                              .arg(ui::twipsToPx(kTabCaptionTwips) - 2)
                              .arg(std::max(40, ui::twipsToPx(tabWidth) / 3 - 6)));

    // 3: page markers, a third of the width each.
    const double markerWidth = tabWidth / 3 - 110;
    // For a tab width of 15000 each marker is 4890 wide. They start at 60, 5050 and 10040, the
    // last position being derived from the second marker as just placed.
    setTwips(Tab1[0], L(Tab1[0]), T(Tab1[0]), markerWidth, H(Tab1[0]));
    setTwips(Tab1[1], markerWidth + 160, T(Tab1[1]), markerWidth, H(Tab1[1]));
    setTwips(Tab1[2], L(Tab1[1]) + W(Tab1[1]) + 100, T(Tab1[2]), markerWidth, H(Tab1[2]));

    // 4: page 0.
    setTwips(lblKohaikei, L(lblKohaikei), T(lblKohaikei), tabWidth - 120, H(lblKohaikei));
    // Reads the bar's width set just above. The title's right edge comes to that width + 15, while
    // the bar, starting at 60, ends 45 further right.
    setTwips(lblKohyozi, L(lblKohyozi), T(lblKohyozi), W(lblKohaikei) - L(lblKohyozi) + 15, H(lblKohyozi));
    // The trees are as wide as their texts need (the design's width at the least); the
    // lists beside them start where they end.
    const double tree1 = common::indexTreeWidth(TreeView1, kTreeTwips);
    setTwips(TreeView1, L(TreeView1), T(TreeView1), tree1, tabHeight - 920);
    // With the tree at its least width this is 60 + 2550 = 2610, the design's left edge of the
    // list.
    const double list1 = L(TreeView1) + tree1;
    setTwips(ListView1, list1, T(ListView1), tabWidth - list1 - 40, tabHeight - 890);

    // 5: page 1, subjects.
    setTwips(lblKehaikei, L(lblKehaikei), T(lblKehaikei), W(lblKohaikei), H(lblKehaikei));
    setTwips(lblKehyozi, L(lblKehyozi), T(lblKehyozi), W(lblKohyozi), H(lblKehyozi));
    const double tree2 = common::indexTreeWidth(TreeView2, kTreeTwips);
    // This height drives the rest of the page: the log bar, its controls and the log list are all
    // placed from it.
    setTwips(TreeView2, L(TreeView2), T(TreeView2), tree2, tabHeight * 0.66);
    const double list2 = L(TreeView2) + tree2;
    setTwips(ListView2, list2, T(ListView2), tabWidth - list2 - 40, H(TreeView2) + 30);
    // Moving the frame carries the log's radio buttons and paging controls along, as they are its
    // children.
    setTwips(Frame1[1], L(Frame1[1]), H(TreeView2) + 900, W(Frame1[1]), H(Frame1[1]));

    // 6: page 1, logs below their header.
    setTwips(lblRohaikei, 60, H(TreeView2) + 870, W(lblKohaikei), 375);
    setTwips(lblRohyozi, L(lblRohyozi), H(TreeView2) + 900, W(lblRohaikei) - L(lblRohyozi) + 15, 315);
    // For a tab height of 8640 the tree takes 5702.4, the bar starts at 6572.4 and the list at
    // 6947.4 with a height of 1662.6, ending 30 above the bottom. Below a tab height of 3750 the
    // computed height turns negative, and setTwips then leaves the list as it was.
    setTwips(ListView3, L(ListView3), T(lblRohaikei) + 375, tabWidth - 90,
             tabHeight - (T(lblRohaikei) + H(lblRohaikei) + 30));

    // 7: page 2.
    setTwips(Label33_1, L(Label33_1), T(Label33_1), W(lblKohaikei), H(Label33_1));
    setTwips(Label1, L(Label1), T(Label1), tabWidth - 2260, H(Label1));
    setTwips(ListView7, L(ListView7), T(ListView7), W(ListView3), tabHeight - 1100);
    showPageControls();
}

// Acts on the page now in front; the previous page is not needed. Marker 0 keeps its flag
// throughout, since showPageControls hides it on the other pages anyway.
void kokyaku::SSTab1_Click(int /*previousTab*/) {
    switch (SSTab1->tab()) {
    case 0:
        setMarker(1, false);
        setMarker(2, false);
        break;
    case 1:
        setMarker(1, true);
        setMarker(2, false);
        break;
    case 2:
        setMarker(1, false);
        setMarker(2, true);
        // Each arrival on the files page starts with the delete button off, before the links are
        // listed.
        Command7->setEnabled(false);
        // Links need a subject. With no subject rows, the old title and links are cleared before
        // the message appears, and the person is then returned to the subject page.
        if (ListView2->count() == 0) {
            Label1->clear();
            ListView7->clear();
            Module1::MsgText = QStringLiteral("件名が選択されていません。");
            common::message(Module1::MsgText, ui::Exclamation);
            SSTab1->setTab(1);
        }
        else KenFileListHyouzi();
        break;
    }
}

// Coming back to this window closes the information window in every case, but the preview only
// when its on-top setting is 0.
void kokyaku::Form_Activate() {
    FloatingWindows& f = floatingWindows();
    if (f.unloadInfo) f.unloadInfo();
    if (Module2::SetteiValues[common::setting::kPreviewOnTop] == 0 && f.unloadPreview) f.unloadPreview();
}

void kokyaku::Form_QueryUnload(bool& cancel) {
    // Cancel is only ever set here, not reset, so a refusal already decided by the caller stands.
    if (!Module2::KyakuFile().closeForms()) cancel = true;
}

// The order matters: the display state is saved while the database is open, the floating windows
// go next, another window is shown, and the lists and the database close last.
void kokyaku::Form_Unload(bool& /*cancel*/) {
    // The connection pointer may be null, so it is tested before isOpen() is asked.
    const bool fileOpen = Module2::KyakuCn && Module2::KyakuCn->isOpen();
    if (fileOpen) Module2::KokyakuHyouziSave();
    FloatingWindows& f = floatingWindows();
    if (f.unloadInfo) f.unloadInfo();
    if (f.unloadPreview) f.unloadPreview();
    const shell::SideWindow* repair = shell::sideWindow(common::Side::Repair);
    // The repair window comes up only if it is registered and has a file with a data name;
    // otherwise the menu does, so the person is not left without a window.
    if (repair && repair->file && !repair->file->dataName.isEmpty())
        repair->showWindow();
    else
        shell::showMenu();
    Module2::DataName.clear();
    Module2::KyakuDbPath.clear();
    // The lists close before the database whose rows they page through.
    for (auto& l : lists_) l->close();
    Module2::CloseKyakuDb();
}
