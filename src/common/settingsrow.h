#pragma once
// The settings row 設定ID = 1 of a data file and its in-memory copy (an array of
// 32-bit whole numbers indexed as the side's SettingColumn table says), with the
// writers both sides share. Every writer reports its own failure (the error's
// description, OK only) and returns false; the row is then unchanged.
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "common/sides.h"
#include "platform/db/connection.h"

namespace common {

// The statement that selects the settings row (also the update check's text).
QString settingsRowSql();

// Reads every column of the side's table, in index order, into `values` and the
// row's 更新日時 text into `stamp`. A stored value outside what the program
// writes (or Null) is taken as that column's fallback. On failure the indexes
// read so far keep their new values and `stamp` is left as it was.
bool loadSettings(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, QString& stamp);

// The window state that is kept between openings (indexes 20 to 26).
struct WindowState {
    std::optional<int> initialTab;    // nullopt: keep the stored tab
    std::array<int, 3> displayModes;  // per list: 0 whole list ("全体"), 1 paged ("ページ")
    std::array<int, 3> detailBoxes;   // per list: the 詳細 check box, 0 or 1
};

// The state to apply at open, or nullopt when 前回表示 is 1 (nothing is applied).
std::optional<WindowState> windowStateToApply(std::span<const qint32> values);

// Saves the window state unless 前回表示 (values[19]) is 1. Not stamped, the
// array unchanged.
bool saveWindowState(db::Connection& cn, const SideSpec& sideDef, std::span<const qint32> values,
                     const WindowState& state);

// Saves the settings form's choices: list position of each combo box by its
// number (ComboN → N); the side's table says which column each one fills.
// Stamped now. Combos missing from the map are left alone.
bool saveFormChoices(db::Connection& cn, const SideSpec& sideDef, const std::map<int, int>& comboListIndex);

// Saves the print margins typed in the settings form; an empty box keeps its
// stored margin. A box that is not a whole number from 0 to 2000 is refused
// with a message and nothing is written. Stamped now.
bool saveMargins(db::Connection& cn, const SideSpec& sideDef, const QString& top, const QString& left,
                 const QString& right, const QString& bottom);

// Saves the information window's position (twips); values[32], [33] follow. Stamped now.
bool saveInfoPosition(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, double left,
                      double top);

// Saves the log preview's position and size (twips); values[28..31] follow. Stamped now.
bool savePreviewPosition(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, double left,
                         double top, double width, double height);

// Flips ログプレ手前 in memory (1 when it was 0, else 0), then saves it. Stamped now.
bool togglePreviewOnTop(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values);

// The ORDER BY part and the tie-break part of one list from its two settings.
std::pair<QString, QString> sortOrder(const SortList& list, std::span<const qint32> values);

}  // namespace common
