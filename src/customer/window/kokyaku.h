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
    static FloatingWindows& floatingWindows();
    // The detail windows that the 150 ms timers open after a click or an arrow key.
    static std::function<void()>& customerDetailHook();
    static std::function<void()>& subjectDetailHook();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_Unload(bool& cancel) override;

private:
    void build();
    void place(QWidget* w, double left, double top, double width, double height);
    void onPage(int page, QWidget* w);
    void showPageControls();
    void buildListHeaderControls(int i, QWidget* parent, double left, double top);

    std::array<std::unique_ptr<common::PagedList>, 3> lists_;
    std::array<std::vector<QWidget*>, 3> pageControls_;
    std::array<bool, 3> markerOn_{true, true, true};
    QHash<const QWidget*, QRectF> geometry_;
    std::array<QButtonGroup*, 3> optGroups_{};
};
