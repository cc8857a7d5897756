#pragma once
// The customer main window: toolbar, week schedule pane and a three-page tab
// control (customers with their index tree; subjects and logs with the subject
// tree; files linked to the selected subject). Positions and sizes are twips;
// the layout rules work in twips and convert once, where a control is placed.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>

#include "common/listengine.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class QAction;
class QMenu;
namespace common {
class LinkedFiles;
class WeekPane;
}  // namespace common

class kokyaku : public ui::FormOf<kokyaku> {
    Q_OBJECT
public:
    kokyaku();
    ~kokyaku() override;

    ui::Toolbar* Toolbar1;
    QFrame* Frame4;  // the week schedule pane
    QLabel* hizuke;  // its reference date
    ui::TabStrip* SSTab1 = nullptr;
    std::array<QLabel*, 3> Tab1{};  // page markers

    // page 0: customers
    QLabel* lblKohaikei;
    QLabel* lblKohyozi;
    ui::TreeView* TreeView1;
    ui::ListView* ListView1;
    std::array<QRadioButton*, 2> optKokya{};
    ui::ScrollBar* HScroll1;
    // page 1: subjects and logs
    QLabel* lblKehaikei;
    QLabel* lblKehyozi;
    ui::TreeView* TreeView2;
    ui::ListView* ListView2;
    std::array<QFrame*, 2> Frame1{};
    std::array<QRadioButton*, 2> optKen{};
    ui::ScrollBar* HScroll2;
    QLabel* lblRohaikei;
    QLabel* lblRohyozi;
    std::array<QRadioButton*, 2> optRog{};
    ui::ScrollBar* HScroll3;
    ui::ListView* ListView3;
    // labels by list: 0 customers, 1 subjects, 2 logs
    std::array<QLabel*, 3> lblKogen{};
    std::array<QLabel*, 3> lblKomax{};
    std::array<QLabel*, 3> lblTotal{};
    std::array<QCheckBox*, 3> chksyosai{};
    // page 2: files linked to the selected subject
    QLabel* Label33_1;
    QLabel* Label1;
    QLabel* Label6;
    QPushButton* Command6;
    QPushButton* Command7;
    ui::ListView* ListView7;

    QComboBox* cboSiyo;  // every customer data name (not shown)
    ui::Timer* Timer1;   // detail window of the customer list
    ui::Timer* Timer2;   // detail window of the subject list

    // The three lists on the shared engine: 0 customers, 1 subjects, 2 logs.
    common::PagedList& list(int i) { return *lists_[static_cast<size_t>(i)]; }

    // Sizes and places the parts for the window's current size.
    void KokyakuLayout();
    void SSTab1_Click(int previousTab);
    // Shows or hides page marker i as the page-change rules say; a marker shows only
    // while its own page is the current one.
    void setMarker(int i, bool shown);
    bool marker(int i) const { return markerOn_[static_cast<size_t>(i)]; }

    // Geometry in twips as the layout set it (the design geometry until then).
    QRectF twips(const QWidget* w) const;
    void setTwips(QWidget* w, double left, double top, double width, double height);

    // The windows that float over this one (information window, log preview)
    // register how to close them; activation and closing the window use it.
    struct FloatingWindows {
        std::function<void()> unloadInfo;     // johokokyaku
        std::function<void()> unloadPreview;  // klogpreview
    };
    // The windows of the customer's records that this window opens. The records'
    // library fills the table at start-up (Module2::registerKokyakuRecords, called
    // by main); an empty member does nothing.
    struct Hooks {
        // Run when the window is built: the records' link to this window
        // (Module2::kokyakuLink) and the information window's hooks.
        std::function<void()> connectRecords;
        std::function<void()> customerAdd;                // upkokyaku
        std::function<bool(bool byEnter)> customerChange;  // upkokyaku on the selected customer
        std::function<void()> customerReferenceAdd;       // upkokyaku filled from the selected one
        std::function<void()> subjectAdd;                 // upkenmei
        std::function<bool()> subjectChange;
        std::function<void()> logAdd;                     // upkrog
        std::function<bool(bool byEnter, bool logSearchShown)> logChange;
        std::function<void(const QDate& day)> scheduleAdd;  // upkyotei
        std::function<void(const QString& key, const QString& dayLabel, const QString& time, const QString& text)>
            scheduleChange;
        std::function<void()> settings;  // F5: kset
        // F4 and toolbar button 5: the print dialog (printing's kprint) over the customer list.
        std::function<void(const ui::ListView& customers)> print;
        // The print mark of the clicked row (Module2::InjiFlagUpdate).
        std::function<void(qint32& flag, qint32& itemIndex)> printMark;
        // The selected log into the floating preview; false after a reported error.
        std::function<bool()> logPreview;
        std::function<void()> logListEmpty;
        // The detail windows that the 150 ms timers open after a click or an arrow key.
        std::function<void()> customerDetail;
        std::function<void()> subjectDetail;
        // Rebuilds the week schedule pane for the reference date in hizuke; set by the pane.
        std::function<void()> weekPaneRebuild;
        FloatingWindows floating;
    };
    static Hooks& hooks();
    static FloatingWindows& floatingWindows() { return hooks().floating; }
    static std::function<void()>& customerDetailHook() { return hooks().customerDetail; }
    static std::function<void()>& subjectDetailHook() { return hooks().subjectDetail; }

    // Index trees (kokyaku_trees.cpp): a click acts by the node's index, the order
    // in which Module2::TreeIndexBuild added it.
    QMenu* TreeView1Menu = nullptr;
    QAction* TreeView1Close = nullptr;  // 全て閉じる
    QAction* TreeView1open = nullptr;   // 全て開く
    void TreeView1_NodeClick(const ui::TreeNode& node);
    void TreeView2_NodeClick(const ui::TreeNode& node);
    void TreeView1_MouseUp(Qt::MouseButton button);
    void TreeView1Close_Click();
    void TreeView1open_Click();
    // Function keys and toolbar (kokyaku_keys.cpp).
    void Toolbar1_ButtonClick(int index);
    // Rebuilds the week schedule pane for the reference date in hizuke (its days,
    // then its entries); set by the pane.
    static std::function<void()>& weekPaneRebuildHook() { return hooks().weekPaneRebuild; }

    // Rows of the lists (kokyaku_clicks.cpp, kokyaku_menus.cpp): clicks, detail
    // timers, print marks, pop-up menus, clipboard copies, the week pane and the
    // linked files of the selected subject. Lists by number: 0 customers
    // (ListView1), 1 subjects (ListView2), 2 logs (ListView3).
    common::WeekPane* weekPane() const { return weekPane_; }
    common::LinkedFiles* linkedFiles() const { return linkedFiles_; }
    ui::ListView* recordList(int i) const { return i == 0 ? ListView1 : i == 1 ? ListView2 : ListView3; }
    // From an item click in any list until the next mouse-up in a list was handled.
    bool ItemClicked = false;
    // The last mouse release (not the right button) on a list, twips within it.
    int ClickX = 0, ClickY = 0;
    QMenu* ListView1Menu = nullptr;
    QAction *MenuUserListKyakuAdd, *MenuUserListKenAdd, *MenuKyakuHyouzi, *MenuKenHyouzi,
        *MenuUserListKyakuSansyoAdd, *ClipBoard1;
    QMenu* ListView2Menu = nullptr;
    QAction *MenuKenListKokyakuAdd, *MenuKenListKenAdd, *MenuKenListRogAdd, *MenuKenKyakuHyozi,
        *MenuKanrneHyouzi, *ClipBoard2;
    QMenu* ListView3Menu = nullptr;
    QAction *MenuRogListAdd, *MenuRogListLogPreview, *MenuRogKenHyouzi, *ClipBoard3;
    void ListView_ItemClick(int list);
    void ListView_MouseUp(int list, Qt::MouseButton button, int x, int y);
    void ListView_DblClick(int list);
    void ListView_KeyPress(int list, ui::KeyArgs& key);
    void ListView_ItemCheck(int list, ui::ListItem item);
    void ListView_RightUp(int list);  // prepares and pops up the list's menu
    void MenuKenHyouzi_Click();
    void MenuRogKenHyouzi_Click();
    void MenuKanrneHyouzi_Click();
    void MenuRogListLogPreview_Click();
    void SendToClipboard(ui::ListView* list);
    // Lists the links of the subject selected in ListView2 on the files tab.
    void KenFileListHyouzi();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    // The forms working on the window's file close first; the window stays when the
    // person keeps one of them.
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(ui::KeyArgs& key) override;

private:
    void build();
    void place(QWidget* w, double left, double top, double width, double height);
    void onPage(int page, QWidget* w);
    void showPageControls();
    void buildListHeaderControls(int i, QWidget* parent, double left, double top);
    // Where a list's title starts: after its paging controls, at the design's place at the least.
    double titleLeft(int list, double designLeft) const;
    void buildFinding();  // toolbar buttons, trees and their menu (kokyaku_keys.cpp)
    void buildRows();     // kokyaku_clicks.cpp
    void buildMenus();    // kokyaku_menus.cpp
    common::WeekPane* weekPane_ = nullptr;
    common::LinkedFiles* linkedFiles_ = nullptr;

    std::array<std::unique_ptr<common::PagedList>, 3> lists_;
    std::array<std::vector<QWidget*>, 3> pageControls_;
    std::array<bool, 3> markerOn_{true, true, true};
    QHash<const QWidget*, QRectF> geometry_;
    std::array<QButtonGroup*, 3> optGroups_{};
};
