/*
 * Builds and wires the parts that main windows have in common, working on controls and functions
 * handed in by the caller. Widgets made here belong to the window's widget tree and are deleted
 * with it, while the paged lists are owned by the caller's array. applyListChoices and listChoices
 * are each other's reverse, so a window state can be restored and later stored again.
 */
#include "common/mainframe.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace common {

QRectF placedTwips(const QHash<const QWidget*, QRectF>& placed, const QWidget* w) {
    auto it = placed.find(w);
    if (it != placed.end()) return *it;
    return QRectF(ui::rectToTwips(w->geometry()));
}

double indexTreeWidth(const ui::TreeView* tree, double designTwips) {
    // With a design width of 2000, texts of 1500 give 2000, texts of 2500 give 2500 and texts of
    // 3500 give 3000.
    return std::clamp(static_cast<double>(tree->textsWidthTwips()), designTwips, designTwips * 1.5);
}

void fillScreen(QWidget* window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->move(0, 0);
    window->resize(screen.width(), std::max(1, screen.height() - ui::twipsToPx(400)));
}

void buildFrameTop(QWidget* window, const PlaceTwips& place, const FrameTop& into) {
    auto* toolbar = new ui::Toolbar(window);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    place(toolbar, 0, 0, 15240, 420);

    auto* pane = new QFrame(window);
    pane->setObjectName(QStringLiteral("Frame4"));
    pane->setFrameShape(QFrame::Box);
    // The box starts 90 twips above the toolbar's lower edge (330 against 420). Made later, it
    // lies over the toolbar there.
    place(pane, 0, 330, 12690, 1730);
    into.toolbar = toolbar;
    into.pane = pane;
    into.date = new QLabel(pane);
}

DetailTimers buildDetailTimers(QWidget* window, std::function<void()> first, std::function<void()> second) {
    DetailTimers t{};
    t.names = new QComboBox(window);
    t.names->setVisible(false);
    t.first = new ui::Timer(window);
    t.first->setInterval(150);
    t.second = new ui::Timer(window);
    t.second->setInterval(150);
    ui::Timer* a = t.first;
    ui::Timer* b = t.second;
    QObject::connect(a, &ui::Timer::timer, window, [a, first = std::move(first)] {
        // Stops the timer before the call, so that the procedure can start it again and have that
        // last.
        a->setEnabled(false);
        first();
    });
    QObject::connect(b, &ui::Timer::timer, window, [b, second = std::move(second)] {
        b->setEnabled(false);
        second();
    });
    return t;
}

void buildPagedLists(QWidget* window, std::array<ListWiring, 3> wiring, SideFile* file, bool fillWritesCurrentLabel,
                     const std::function<QRectF(const QWidget*)>& twips, std::array<QButtonGroup*, 3>& groups,
                     std::array<std::unique_ptr<PagedList>, 3>& lists) {
    for (size_t i = 0; i < 3; ++i) {
        groups[i] = new QButtonGroup(window);
        groups[i]->addButton(wiring[i].opt[0]);
        groups[i]->addButton(wiring[i].opt[1]);
    }
    for (size_t i = 0; i < 3; ++i) wiring[i].opt[0]->setChecked(true);

    for (size_t i = 0; i < 3; ++i) {
        ListWiring& w = wiring[i];
        PagedListControls c;
        c.list = w.list;
        c.scroll = w.scroll;
        c.whole = w.opt[0];
        c.paged = w.opt[1];
        c.current = w.current;
        c.pages = w.pages;
        c.total = w.total;
        c.window = window;
        PagedListConfig cfg;
        cfg.file = file;
        cfg.list = static_cast<int>(i);
        cfg.pageSize = w.pageSize;
        cfg.busy = w.busy;
        cfg.row = std::move(w.row);
        cfg.fillWritesCurrentLabel = fillWritesCurrentLabel;
        cfg.requery = w.requery;
        cfg.afterArrow = w.afterArrow;
        ui::ListView* list = w.list;
        // Captures a copy of the function, because the height can be asked for after this call has
        // returned, when the reference may no longer be valid.
        cfg.listHeightTwips = [twips, list] { return twips(list).height(); };
        lists[i] = std::make_unique<PagedList>(c, std::move(cfg));
    }
}

void applyListChoices(const ListChoices& c, const WindowState& state) {
    // All flags go up before the first option changes and come down after the last. The detail
    // boxes are set afterwards, with the flags down, so their handlers do not see a busy list.
    for (bool* b : c.busy) *b = true;
    // Only 1 picks the second option; 0 or an unexpected 7 picks the first. The exclusive button
    // group clears the other one.
    for (size_t i = 0; i < 3; ++i) (*c.opt[i])[state.displayModes[i] == 1 ? 1 : 0]->setChecked(true);
    for (bool* b : c.busy) *b = false;
    for (size_t i = 0; i < 3; ++i) (*c.detail)[i]->setChecked(state.detailBoxes[i] == 1);
}

WindowState listChoices(const ListChoices& c) {
    WindowState s;
    for (size_t i = 0; i < 3; ++i) {
        s.displayModes[i] = (*c.opt[i])[0]->isChecked() ? 0 : 1;
        s.detailBoxes[i] = (*c.detail)[i]->isChecked() ? 1 : 0;
    }
    return s;
}

void orderTabStops(const QList<QWidget*>& order, QWidget* start) {
    // Chains neighbours: three controls give two pairs, and an empty or single-entry list gives
    // none.
    for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    if (start) start->setFocus(Qt::OtherFocusReason);
}

}  // namespace common
