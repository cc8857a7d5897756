#pragma once
// The repair main window: toolbar, week schedule pane, the index tree beside two
// list frames that share one place (the repair list, or the unpaid list), and the
// repair-log list below. Positions and sizes are twips; the layout works in twips
// and converts once, where a control is placed.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHash>
#include <QLabel>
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
class WeekPane;
}

class care : public ui::FormOf<care> {
    Q_OBJECT
public:
    care();
    ~care() override;

    ui::Toolbar* Toolbar1;
    QFrame* Frame4;  // the week schedule pane
    QLabel* hizuke;  // its reference date (not shown)
    ui::TreeView* TreeView1;

    // FTab[0]: the repair list's frame; FTab[1]: the unpaid list's, at the same place.
    std::array<QFrame*, 2> FTab{};
    QLabel* lblCahaikei;
    QLabel* lblCahyozi;
    ui::ListView* ListView1;
    QLabel* lblMihaikei;
    QLabel* lblMihyozi;
    ui::ListView* ListView2;
    // The log band: header bar with the paging controls' container, then the list.
    QFrame* Frame1_1;
    QLabel* lblRohaikei;
    QLabel* lblRohyozi;
    ui::ListView* ListView3;

    // Display mode of each list: [0] "全体", [1] "ページ".
    std::array<QRadioButton*, 2> optCare{};
    std::array<QRadioButton*, 2> optMisyu{};
    std::array<QRadioButton*, 2> optRog{};
    ui::ScrollBar* HScroll1;
    ui::ScrollBar* HScroll2;
    ui::ScrollBar* HScroll3;
    // By list: 0 repairs, 1 unpaid repairs, 2 logs.
    std::array<QLabel*, 3> lblCagen{};
    std::array<QLabel*, 3> lblCamax{};
    std::array<QLabel*, 3> lblTotal{};
    std::array<QCheckBox*, 3> chksyosai{};

    QComboBox* cboSiyo;  // every customer data name (not shown)
    ui::Timer* Timer1;   // information window of the repair list
    ui::Timer* Timer2;   // information window of the unpaid list

    // The three lists on the shared engine: 0 repairs, 1 unpaid repairs, 2 logs.
    common::PagedList& list(int i) { return *lists_[static_cast<size_t>(i)]; }
    // The list whose frame shows: the repair list, or the unpaid list.
    bool unpaidShown() const;
    ui::ListView* visibleList() const { return unpaidShown() ? ListView2 : ListView1; }
    // Brings up the frame of the repair list (0) or of the unpaid list (1).
    void showFrame(int frame);

    common::WeekPane* weekPane() const { return weekPane_; }

    // Sizes and places the parts for the window's current size.
    void CareLayout();

    // Geometry in twips as the layout set it (the design geometry until then).
    QRectF twips(const QWidget* w) const;
    void setTwips(QWidget* w, double left, double top, double width, double height);

    // The print mark of a row of the repair list (0) or the unpaid list (1) was
    // ticked or cleared by the person.
    void ListView_ItemCheck(int list, ui::ListItem item);

    // Function keys and toolbar (care_keys.cpp).
    void Toolbar1_ButtonClick(int index);

    // A click on a node of the index tree (care_trees.cpp).
    void TreeView1_NodeClick(const ui::TreeNode& node);

    // The windows that other parts of the program open from here. Each is empty
    // until the part that owns the window fills it; an empty one does nothing.
    struct Hooks {
        // F4 and toolbar 印刷: the print dialog (printing's cprint) over the shown list,
        // the repair list or the unpaid list.
        std::function<void(const ui::ListView& shown)> print;
        std::function<void()> settings;         // F5: cset (modeless, this window disabled)
        std::function<void()> search;           // F6: csearch
        std::function<void()> newSchedule;      // modified F1: upcyotei
        // The week pane's schedule editor (upcyotei): a new entry for a day; an entry
        // of a day list for a change.
        std::function<void(const QDate& day)> scheduleAdd;
        std::function<void(const QString& key, const QString& dayLabel, const QString& time, const QString& text)>
            scheduleChange;
        std::function<void()> ownCompany;       // modified F2: upczisya
        std::function<void()> staff;            // modified F3: upctanto
        std::function<void()> destinations;     // Shift+F4: upcmeka
        std::function<void()> newRepair;        // modified F5: upcare (modeless, this window disabled)
        std::function<void(const QString& title)> newLog;  // modified F6: upcrog for the selected repair
        std::function<void()> repairInfo;       // Timer1: johocare for the repair list's row
        std::function<void()> unpaidInfo;       // Timer2: johocare for the unpaid list's row
        std::function<void()> unloadInfo;       // johocare
        std::function<void()> unloadPreview;    // clogpreview
        std::function<void()> buildTree;        // TreeIndexBuild
        // upcare for a change of the selected repair of the visible list (modeless,
        // this window disabled); false when its loader failed and it was not shown.
        std::function<bool(const QString& title)> repairChange;
        // upcare in add mode filled from the selected repair (modal).
        std::function<void()> repairReferenceAdd;
        // upcrog for a change of the log selected in the log list (modal); false when
        // its loader failed and it was not shown.
        std::function<bool(const QString& title)> logChange;
    };
    static Hooks& hooks();

    // Rows of the lists (care_clicks.cpp, care_menus.cpp): item clicks, releases in
    // the detail zone, double clicks and Enter, the pop-up menus and their commands.
    // Lists by number: 0 repairs (ListView1), 1 unpaid repairs (ListView2), 2 logs.
    ui::ListView* recordList(int i) const { return i == 0 ? ListView1 : i == 1 ? ListView2 : ListView3; }
    // From an item click in any list until the next release in a list that acts on it.
    bool ItemHit = false;
    QMenu* ListView1Menu = nullptr;  // the repair list and the unpaid list
    QAction *MenuCareListCareAdd = nullptr, *MenuCareListRogAdd = nullptr, *MenuCareHyouzi = nullptr,
            *MenuCareListCareSansyoAdd = nullptr, *ClipBoard1 = nullptr;
    QMenu* ListView3Menu = nullptr;  // the log list
    QAction *MenuRogListAdd = nullptr, *MenuRogListLogPreview = nullptr, *MenuRogCareHyouzi = nullptr,
            *ClipBoard3 = nullptr;
    void ListView_ItemClick(int list);
    void ListView_MouseUp(int list, Qt::MouseButton button, int x, int y);
    void ListView_DblClick(int list);
    void ListView_KeyPress(int list, ui::KeyArgs& key);
    void MenuCareListRogAdd_Click();
    void MenuCareHyouzi_Click();
    void MenuRogListAdd_Click();
    void MenuRogListLogPreview_Click();
    void MenuRogCareHyouzi_Click();
    void SendToClipboard(ui::ListView* lv);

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
    void buildPaging(int i, QWidget* parent, double left, double top);
    void buildLists();
    void buildToolbar();  // care_keys.cpp
    void buildClicks();   // care_clicks.cpp
    void buildMenus();    // care_menus.cpp
    void ListView_RightUp(int list);
    // The editor of the selected row of a list; false when it was not shown.
    bool openRowEditor(int list);
    common::WeekPane* weekPane_ = nullptr;
    int lastMouseX_ = 0, lastMouseY_ = 0;

    std::array<std::unique_ptr<common::PagedList>, 3> lists_;
    QHash<const QWidget*, QRectF> geometry_;
    std::array<QButtonGroup*, 3> optGroups_{};
};
