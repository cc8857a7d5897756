#pragma once
// What differs between the customer side and the repair side of the data core,
// as data: the numbered tables with their codes, the columns of the settings row
// with their places in the in-memory array, the columns the 3.1.1 upgrade adds,
// and the sort choices of the three lists of each side. The mechanism that uses
// these tables (datacore.h, settingsrow.h, upgrade.h) is written once.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace common {

enum class Side { Customer, Repair };

// A record table whose business number is given right after an insert.
struct NumberedTable {
    int code;                  // what the editors pass to HatsubanSet
    QString table;             // the table's name
    QString updateIdColumn;    // its AutoNumber
    QString businessIdColumn;  // receives the number
    QString counterColumn;     // column of 最新発番 that records it
    QString rowQuery;          // selects the row; the update ID follows as decimal text
};

// One column of the settings row (設定ID = 1) and its index in the in-memory array.
struct SettingColumn {
    int index;
    QString column;
    // The values the program itself writes. A stored value outside them (a file
    // edited by other means) loads as `fallback`. min > max: every value is kept.
    int min = 1;
    int max = 0;
    int fallback = 0;
    bool ranged() const { return min <= max; }
};

// A column that the 3.1.1 upgrade adds; settings columns carry their first value.
struct AddedColumn {
    QString table;
    QString column;
    QString type;                   // Jet type name as the statement spells it
    std::optional<int> firstValue;  // written into 設定ID = 1
    QString statement() const;      // "ALTER TABLE t ADD COLUMN c type"
};

// A print work table every data file of the side holds; a file made before the
// table existed gets it when opened.
struct WorkTable {
    QString name;
    QString createSql;  // "CREATE TABLE ..." in the template's column order
    QString firstRow;   // "INSERT INTO ..." of a fixed row the table is made with; empty: none
};

// The sort choice of one list: a column setting and a direction setting.
struct SortList {
    int columnIndex;
    int directionIndex;
    QStringList orders;  // by setting value; orders[0] also stands for every other value
    QString tieBreak;    // the row's ID, in the same direction
};

// Which combo box of the settings form fills which settings index.
struct FormCombo {
    int combo;  // ComboN
    int index;
};

struct SideSpec {
    Side side;
    QString folder;  // data files lie in programFolder()/folder
    std::vector<NumberedTable> numbered;
    int settingsSize;  // the in-memory array has indexes 0 .. settingsSize-1
    std::vector<SettingColumn> settings;
    std::vector<AddedColumn> upgrade;  // in statement order
    std::vector<WorkTable> workTables;
    std::array<SortList, 3> sorts;
    std::vector<FormCombo> formCombos;
};

const SideSpec& customerSide();
const SideSpec& repairSide();
const SideSpec& sideSpec(Side side);

const NumberedTable* numberedTable(const SideSpec& sideDef, int code);
const SettingColumn* settingColumn(const SideSpec& sideDef, int index);
// The column of a settings index; throws std::out_of_range for an index with no column.
QString settingColumnName(const SideSpec& sideDef, int index);

// Indexes shared by both settings rows.
namespace setting {
inline constexpr int kMarginTop = 11, kMarginLeft = 12, kMarginRight = 13, kMarginBottom = 14;
inline constexpr int kKeepLayout = 19;  // 前回表示: 1 = neither save nor apply the window state
inline constexpr int kInitialTab = 20;
inline constexpr int kDisplayMode0 = 21;   // 21..23: 0 whole list, 1 paged
inline constexpr int kDetailBox0 = 24;     // 24..26
inline constexpr int kPreviewOnTop = 27;   // ログプレ手前
inline constexpr int kPreviewLeft = 28;    // 28..31: left, top, width, height
inline constexpr int kInfoLeft = 32;       // 32..33: left, top
}  // namespace setting

}  // namespace common
