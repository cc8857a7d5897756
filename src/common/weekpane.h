#pragma once
// The week schedule pane of a main window (both sides): seven day columns,
// Monday to Sunday, each a caption "yyyy/mm/dd(aaa)" over a list of that day's
// entries of table 予定 (time, text), today's column highlighted. The week is
// given by the window's reference-date label; the week commands move it. A right
// click on a day offers a new entry for that day, a double click on an entry
// opens it for a change; the side's schedule editor does both.
#include <QColor>
#include <QDate>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/ui/controls.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;

namespace common {

struct WeekPaneConfig {
    SideFile* file = nullptr;  // the side's open file
    // True while the settings row shows the pane (予定表示 = 0).
    std::function<bool()> shown;
    // The window's toolbar: its buttons 9 to 12 and 17 show and hide with the pane.
    ui::Toolbar* toolbar = nullptr;
    // The window's reference-date label ("yyyy/mm/dd").
    QLabel* hizuke = nullptr;
    // The window's record of the last mouse release (not the right button) on one of
    // its lists, in twips within the list: the day lists write and read it too.
    std::function<void(int x, int y)> storeClick;
    std::function<QPoint()> lastClick;
    // The side's schedule editor: a new entry for a day; an entry of a day list.
    std::function<void(const QDate& day)> openAdd;
    std::function<void(const QString& key, const QString& dayLabel, const QString& time, const QString& text)>
        openChange;
    // Places a control of the pane in twips (the window keeps its layout in twips).
    std::function<void(QWidget* w, double left, double top, double width, double height)> place;
    // A control's geometry in twips as last placed.
    std::function<QRectF(const QWidget* w)> twips;
};

// The week pane of a main window W over its side's file: shown while the settings
// row's 予定表示 (index 18) is 0, its entries opened in the side's schedule editor
// through W's hooks (scheduleAdd, scheduleChange), its controls in W's twips, the
// last mouse release on W's lists kept in `clickX`, `clickY`.
template <class W>
WeekPaneConfig mainWindowWeekPane(W* w, SideFile& file, int& clickX, int& clickY) {
    WeekPaneConfig week;
    week.file = &file;
    week.shown = [&file] { return file.settings[18] == 0; };
    week.toolbar = w->Toolbar1;
    week.hizuke = w->hizuke;
    week.storeClick = [&clickX, &clickY](int x, int y) { clickX = x, clickY = y; };
    week.lastClick = [&clickX, &clickY] { return QPoint(clickX, clickY); };
    week.openAdd = [](const QDate& day) {
        if (W::hooks().scheduleAdd) W::hooks().scheduleAdd(day);
    };
    week.openChange = [](const QString& key, const QString& dayLabel, const QString& time, const QString& text) {
        if (W::hooks().scheduleChange) W::hooks().scheduleChange(key, dayLabel, time, text);
    };
    week.place = [w](QWidget* c, double l, double t, double wd, double h) { w->setTwips(c, l, t, wd, h); };
    week.twips = [w](const QWidget* c) { return w->twips(c); };
    return week;
}

class WeekPane : public QObject {
    Q_OBJECT
public:
    WeekPane(QFrame* frame, WeekPaneConfig config, QObject* parent = nullptr);

    QFrame* Frame4;
    std::array<QLabel*, 7> date1{};         // Monday .. Sunday
    std::array<ui::ListView*, 7> ListView8{};
    QMenu* YoteiMenu;
    QAction* MenuYoteiAdd;

    // Shows or hides the pane (and its toolbar buttons) by the settings; fills it when shown.
    void YoteiPaneSet();
    // Moves the reference date to its Monday and writes the captions and colours.
    void YoteiDayHyouzi();
    // Fills the seven day lists from 予定. Reports a failure; lists filled so far stay.
    void YoteiListHyouzi();
    // Sizes the pane and its columns to the window; nothing while it is minimised.
    void YoteiPaneLayout();

    // The week commands: a week back, the week that holds today, a week forward.
    void weekBack();
    void thisWeek();
    void weekForward();

    // Handlers of the day lists and the pop-up item.
    void ListView8_MouseUp(int index, Qt::MouseButton button, int x, int y);
    void ListView8_DblClick(int index);
    // The entry of day `index` in the schedule editor (a double click or Enter on it).
    void openEntry(int index, const ui::ListItem& row);
    void MenuYoteiAdd_Click();

    // Back colours of a day column.
    static QColor todayColor();        // light yellow
    static QColor normalColor(int i);  // Saturday light blue, Sunday light red, else the window colour
    QColor dayColor(int i) const;

private:
    void setDayColor(int i, const QColor& c);
    void moveWeek(int days);
    WeekPaneConfig cfg_;
};

}  // namespace common
