#pragma once
// The floating repair information window: one repair of the open repair file on
// three tabs (its reception details with its free items; its work details with the
// parts lines and their totals; its linked files). The repair window opens it for
// the selected row of its repair list or unpaid list; a key pressed without Shift,
// Ctrl or Alt closes it, F6 opens the search, and Up or Down with a modifier on the
// tab strip steps through the repair window's list.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <array>

#include "common/infowindow.h"
#include "platform/ui/controls.h"

class johocare : public common::InfoWindowOf<johocare> {
    Q_OBJECT
public:
    johocare();
    ~johocare() override;

    // Tag (the window's): the repair on show, 修理更新ID, 修理識別ID and 修理ID joined by "-".

    QWidget* Picture1;  // the pages' panels
    QWidget* Picture2;
    QWidget* Picture3;

    // The shown values and their field names, by field index (there is no value 23;
    // CareLabel[23] heads the parts list).
    static constexpr int kFieldCount = 27;
    std::array<QLabel*, kFieldCount> CareText{};
    std::array<QLabel*, kFieldCount> CareLabel{};
    QLabel* Label1;  // rules on tab 0
    QLabel* Label2;
    ui::ListView* ListView3;  // tab 1: parts lines and totals (tab 0's free items: ListView4)

    void SSTab1_Click(int previousTab) override;
    void SSTab1_KeyDown(ui::KeyArgs& key) override;

private:
    void buildPage0();
    void buildPage1();
    QLabel* value(int index, QWidget* on, const QString& name, const QString& widest, Kind kind);
};

namespace Module3 {

// Fill the value labels, the Tag and the caption from the selected row of the repair
// list (CareJohoHyouzi) or of the unpaid list (MisyuJohoHyouzi), as the list's
// recordset holds it. False after a reported failure.
bool CareJohoHyouzi();
bool MisyuJohoHyouzi();
// The shown repair's free items (ListView4). False after a reported failure.
bool NaiyoListHyouzi();
// The shown repair's parts lines with their totals row (ListView3). False after a
// reported failure.
bool MeisaiJohoHyouzi();
// Loads the window's current tab for the row selected in the repair window's
// visible list; the window then names that repair on every tab.
void JohoTabLoad();
// The shown repair's linked files (ListView6).
void CareFileListHyouzi();

// Opens the window for the selected row of the repair list (0) or the unpaid list
// (1), at the stored position; shown only when it could be filled.
void openCareJoho(int list);

// Lets the repair window open and close the information window (its detail timers,
// its "情報表示" menu item, its activation).
void registerJohoCare();

}  // namespace Module3
