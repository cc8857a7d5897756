#include "common/mainframe.h"

#include <algorithm>

#include <QButtonGroup>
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
    return std::clamp(static_cast<double>(tree->textsWidthTwips()), designTwips, designTwips * 1.5);
}

void fillScreen(QWidget* window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->move(0, 0);
    window->resize(screen.width(), std::max(1, screen.height() - ui::twipsToPx(400)));
}

FrameTop buildFrameTop(QWidget* window, const PlaceTwips& place) {
    FrameTop top{};
    top.toolbar = new ui::Toolbar(window);
    top.toolbar->setObjectName(QStringLiteral("Toolbar1"));
    place(top.toolbar, 0, 0, 15240, 420);

    top.pane = new QFrame(window);
    top.pane->setObjectName(QStringLiteral("Frame4"));
    top.pane->setFrameShape(QFrame::Box);
    place(top.pane, 0, 330, 12690, 1730);
    top.date = new QLabel(top.pane);
    return top;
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
        cfg.listHeightTwips = [twips, list] { return twips(list).height(); };
        lists[i] = std::make_unique<PagedList>(c, std::move(cfg));
    }
}

}  // namespace common
