#pragma once
// The repair side's schedule entries and masters behind the repair window:
// the procedures of the schedule editor (upcyotei), of the destinations and
// staff masters (upcmeka, upctanto) and of the shop's own details (upczisya),
// the pick lists the repair job editor offers, and the openers the repair
// window reaches through its hooks.
#include <QDate>
#include <QString>
#include <QStringList>

namespace Module3 {

// The repair window's hidden pick lists, as their items: the destinations' names
// (メーカー名) and the staff names (担当者), one per row by name, equal names
// once per row. Filled when a repair file is opened and after every change in
// the master's dialog; the repair job editor copies them when it loads.
extern QStringList cboMeka;
extern QStringList cboTanto;

// ---- schedule entries (upcyotei)
void YoteiEditClear();  // today, "00:00", empty text
bool YoteiAdd();        // false after a reported failure
bool YoteiUpdate(const QString& sql);  // the row `sql` selects

// ---- repair destinations (upcmeka)
void MekaListHyouzi();
void MekaComboHyouzi();
bool MekaEditLoad();

// ---- staff (upctanto)
void TantoListHyouzi();
void TantoComboHyouzi();
bool TantoEditLoad();

// ---- own company details (upczisya)
// Row 自社ID = 1 into the fields, its stamp into the dialog's Tag. False after a
// reported failure (fields and Tag empty).
bool ZisyaEditLoad();
// The fields into row 1, stamped now, in one transaction. False after a reported failure.
bool ZisyaUpdate();

// ---- openers (modal)
// A new schedule entry: today, or the day of a day list's pop-up item.
void openScheduleAdd(const QDate& day = {});
// An entry of a day list: its key, its day label ("yyyy/mm/dd(aaa)"), time and text.
void openScheduleChange(const QString& key, const QString& dayLabel, const QString& time, const QString& text);
void openDestinations();
void openStaff();
void openOwnCompany();

// Fills the repair window's hooks for these windows, and has the pick lists
// filled each time a repair file is opened into the window. Run after the repair
// window registered with the open dialog.
void registerCareRecordWindows();

}  // namespace Module3
