/*
 * Builds a strip of seven day captions over seven lists and fills it with one week of schedule
 * entries. The week shown is kept as text in the window's reference-date label: a week command
 * rewrites that label, then the captions are derived from it, then the lists are read. That order
 * matters, because the captions supply both the bounds of the query and the text that sorts each
 * row into its day. Clicks and the pop-up item change no data here; they pass the day or the entry
 * on through the functions of the configuration.
 */
#include "common/weekpane.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPalette>

#include "common/datacore.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"

namespace common {

namespace {
const QString kDateForm = QStringLiteral("yyyy/MM/dd");
constexpr std::array<int, 5> kPaneButtons = {9, 10, 11, 12, 17};

QDate referenceDate(const QLabel* hizuke) {
    // Only the first ten characters are parsed, so text after the date does no harm. A missing
    // label, or text that is no date, counts as today.
    const QDate d = hizuke ? QDate::fromString(hizuke->text().left(10), kDateForm) : QDate();
    return d.isValid() ? d : QDate::currentDate();
}
}  // namespace

QColor WeekPane::todayColor() { return QColor(0xFF, 0xFF, 0x80); }

QColor WeekPane::normalColor(int i) {
    if (i == 5) return QColor(0xC0, 0xC0, 0xFF);
    if (i == 6) return QColor(0xFF, 0xC0, 0xC0);
    return QApplication::palette().color(QPalette::Base);
}

WeekPane::WeekPane(QFrame* frame, WeekPaneConfig config, QObject* parent)
    : QObject(parent), Frame4(frame), cfg_(std::move(config)) {
    // These two get defaults because they are called without a test later; every other member of
    // the configuration may stay unset and is tested where it is used.
    if (!cfg_.place)
        cfg_.place = [](QWidget* w, double l, double t, double wd, double h) {
            w->setGeometry(ui::rectFromTwips(l, t, wd, h));
        };
    if (!cfg_.twips) cfg_.twips = [](const QWidget* w) { return QRectF(ui::rectToTwips(w->geometry())); };
    for (int i = 0; i < 7; ++i) {
        QLabel* label = new QLabel(Frame4);
        label->setObjectName(QStringLiteral("date1_%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        // Without this the label would not paint its Window colour, which is how setDayColor shows
        // the day's colour.
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Panel);
        ui::ListView* list = new ui::ListView(Frame4);
        list->setObjectName(QStringLiteral("ListView8_%1").arg(i));
        // The time as wide as it needs in the list's own font; the entry takes the rest.
        list->addColumn(QStringLiteral("時刻"), 600);
        list->fitColumn(1, QStringLiteral("00:00"));
        list->addColumn(QStringLiteral("予定"), 1500);
        list->setAutoFillBackground(true);
        date1[static_cast<size_t>(i)] = label;
        ListView8[static_cast<size_t>(i)] = list;
        const double left = 60 + i * (1700 + 10);
        cfg_.place(label, left, 125, 1700, 240);
        cfg_.place(list, left, 350, 1700, 1350);
        // Starting colours: white, the window colour, light blue on Saturday, light red on Sunday.
        setDayColor(i, i == 0 || i == 2 ? QColor(Qt::white) : normalColor(i));
        connect(list, &ui::ListView::mouseUp, this,
                [this, i](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { ListView8_MouseUp(i, b, x, y); });
        connect(list, &ui::ListView::dblClick, this, [this, i] { ListView8_DblClick(i); });
        connect(list, &ui::ListView::itemEnter, this, [this, i](ui::ListItem row) { openEntry(i, row); });
    }
    YoteiMenu = new QMenu(Frame4);
    YoteiMenu->setObjectName(QStringLiteral("YoteiMenu"));
    MenuYoteiAdd = YoteiMenu->addAction(QStringLiteral("予定追加"));
    MenuYoteiAdd->setObjectName(QStringLiteral("MenuYoteiAdd"));
    connect(MenuYoteiAdd, &QAction::triggered, this, [this] { MenuYoteiAdd_Click(); });
}

QColor WeekPane::dayColor(int i) const {
    // The label's palette is the only record of a column's colour; YoteiDayHyouzi reads it back to
    // find a column still marked as today.
    return date1[static_cast<size_t>(i)]->palette().color(QPalette::Window);
}

void WeekPane::setDayColor(int i, const QColor& c) {
    QLabel* label = date1[static_cast<size_t>(i)];
    QPalette p = label->palette();
    // The caption shows its background through the Window role, the list through Base, so one
    // colour has to be set under two roles.
    p.setColor(QPalette::Window, c);
    label->setPalette(p);
    ui::ListView* list = ListView8[static_cast<size_t>(i)];
    QPalette lp = list->palette();
    lp.setColor(QPalette::Base, c);
    list->setPalette(lp);
}

void WeekPane::YoteiPaneSet() {
    const bool shown = cfg_.shown && cfg_.shown();
    Frame4->setVisible(shown);
    if (cfg_.toolbar)
        for (int b : kPaneButtons)
            if (QAction* a = cfg_.toolbar->button(b)) a->setVisible(shown);
    // A hidden pane runs no query and leaves the reference date as it was.
    if (!shown) return;
    YoteiDayHyouzi();
    YoteiListHyouzi();
}

void WeekPane::YoteiDayHyouzi() {
    const QDate d = referenceDate(cfg_.hizuke);
    // Monday starts the week; a Sunday belongs to the week that ends on it.
    const QDate monday = d.addDays(1 - d.dayOfWeek());
    if (cfg_.hizuke) cfg_.hizuke->setText(monday.toString(kDateForm));
    const QString today = db::dateText(QDate::currentDate());
    for (int i = 0; i < 7; ++i) {
        const QString day = db::dateText(monday.addDays(i));
        date1[static_cast<size_t>(i)]->setText(day);
        if (day == today) setDayColor(i, todayColor());
        else if (dayColor(i) == todayColor()) setDayColor(i, normalColor(i));
    }
}

void WeekPane::YoteiListHyouzi() {
    // Cleared ahead of the checks, so that with no open file, or after a failed query, no entries
    // of another week remain.
    for (ui::ListView* l : ListView8) l->clear();
    try {
        if (!cfg_.file || !cfg_.file->cn) return;
        db::Recordset rs;
        // Between takes in both ends, so Monday's and Sunday's entries are included.
        rs.open(QStringLiteral("SELECT * From 予定 WHERE 日付 Between '") + date1[0]->text() +
                    QStringLiteral("' And '") + date1[6]->text() + QStringLiteral("' ORDER BY 日付,時刻"),
                *cfg_.file->cn);
        // Each entry goes to the day whose caption it carries; an entry whose date is
        // written in another form belongs to no day and is passed over alone.
        while (!rs.eof()) {
            const QString day = rs.field(QStringLiteral("日付")).toString();
            for (int i = 0; i < 7; ++i) {
                if (date1[static_cast<size_t>(i)]->text() != day) continue;
                // Three ids and the update stamp joined by hyphens, for example "1-2-3-" and then
                // the stamp; openEntry hands this key on unchanged.
                const QString key = rs.field(QStringLiteral("予定更新ID")).toString() + u'-' +
                                    rs.field(QStringLiteral("予定識別ID")).toString() + u'-' +
                                    rs.field(QStringLiteral("予定ID")).toString() + u'-' +
                                    stampText(rs.field(QStringLiteral("更新日時")));
                ui::ListItem row =
                    ListView8[static_cast<size_t>(i)]->add(key, rs.field(QStringLiteral("時刻")).toString());
                row.setSubItem(1, rs.field(QStringLiteral("予定")).toString());
                break;
            }
            // Outside the day loop, so that a row matching no caption is stepped over too;
            // otherwise the loop would never end.
            rs.moveNext();
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
}

void WeekPane::YoteiPaneLayout() {
    QWidget* window = Frame4->window();
    if (window->windowState() & Qt::WindowMinimized) return;
    const QRectF g = cfg_.twips(Frame4);
    const double frameWidth = ui::pxToTwips(window->frameGeometry().width()) - 120;
    cfg_.place(Frame4, g.left(), g.top(), frameWidth, g.height());
    // Slightly more than seven, to leave room for the margin and gaps: a frame of 14160 gives
    // columns of 2000, the last starting at 60 + 6 * 2010 = 12120 and ending at 14120.
    const double w = frameWidth / 7.08;
    double left = 60;
    for (int i = 0; i < 7; ++i) {
        if (i > 0) left += w + 10;
        cfg_.place(date1[static_cast<size_t>(i)], left, 125, w, 240);
        cfg_.place(ListView8[static_cast<size_t>(i)], left, 350, w, 1350);
        ui::ListView* list = ListView8[static_cast<size_t>(i)];
        // The entry column takes what the time column leaves, less 90, but at least 300: with a
        // width of 2000 and a time column of 600 it gets 1310.
        list->setColumnWidth(2, std::max(300, static_cast<int>(w) - list->columnWidth(1) - 90));
    }
}

void WeekPane::moveWeek(int days) {
    // Without a label there is nowhere to keep the move, and the current week is shown again.
    if (cfg_.hizuke) cfg_.hizuke->setText(referenceDate(cfg_.hizuke).addDays(days).toString(kDateForm));
    YoteiDayHyouzi();
    YoteiListHyouzi();
}

void WeekPane::weekBack() { moveWeek(-7); }
void WeekPane::weekForward() { moveWeek(7); }
void WeekPane::thisWeek() {
    if (cfg_.hizuke) cfg_.hizuke->setText(QDate::currentDate().toString(kDateForm));
    YoteiDayHyouzi();
    YoteiListHyouzi();
}

void WeekPane::ListView8_MouseUp(int index, Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        // The item's text also carries the day to MenuYoteiAdd_Click, so it must be set before the
        // menu opens.
        MenuYoteiAdd->setText(QStringLiteral("【 ") + date1[static_cast<size_t>(index)]->text() +
                              QStringLiteral(" 】予定追加"));
        ui::popupMenu(*YoteiMenu);
        return;
    }
    if (cfg_.storeClick) cfg_.storeClick(x, y);
}

void WeekPane::ListView8_DblClick(int index) {
    // The double-click signal brings no position, so the entry is looked up at the point the last
    // mouse release stored.
    const QPoint p = cfg_.lastClick ? cfg_.lastClick() : QPoint();
    openEntry(index, ListView8[static_cast<size_t>(index)]->hitTest(p.x(), p.y()));
}

void WeekPane::openEntry(int index, const ui::ListItem& row) {
    // A double click that hits no entry arrives here with an empty row and opens nothing.
    if (!row || !cfg_.openChange) return;
    cfg_.openChange(row.key(), date1[static_cast<size_t>(index)]->text(), row.text(), row.subItem(1));
}

void WeekPane::MenuYoteiAdd_Click() {
    // The caption holds the day after "【 ": its characters 2 to 12 are a blank and the day.
    const QDate day = QDate::fromString(MenuYoteiAdd->text().mid(1, 11).trimmed(), kDateForm);
    // The caption given in the constructor holds no day, so the item does nothing until a right
    // click has written one.
    if (day.isValid() && cfg_.openAdd) cfg_.openAdd(day);
}

}  // namespace common
