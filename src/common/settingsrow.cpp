/*
 * Reads and writes one settings row, keeping a side's in-memory array in step where a writer is
 * given one it may change. The side's tables turn array indexes into column names, so the same
 * code serves both sides. Loading passes each stored value through a range check before it reaches
 * the array. The savers hand a field-setting callback to one shared routine, which opens the row,
 * stamps it if asked, updates it and turns an exception into a report and false.
 */
#include "common/settingsrow.h"

#include <cmath>
#include <functional>
#include <limits>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

namespace common {

namespace {

const QString kStampColumn = QStringLiteral("更新日時");

// Opens the row, lets `fill` set its fields, stamps it when asked and writes it.
bool writeRow(db::Connection& cn, const std::function<void(db::Recordset&)>& fill, bool stamp) {
    // Two levels of try: the inner one drops a pending edit while the recordset is still open,
    // then rethrows; the outer one reports, so callers see only true or false.
    try {
        db::Recordset rs;
        rs.open(settingsRowSql(), cn);
        try {
            fill(rs);
            if (stamp) rs.setField(kStampColumn, db::Value(db::nowStamp()));
            rs.update();
        } catch (...) {
            // The failure may come when no edit is pending, hence the test before cancelling.
            if (rs.editing()) rs.cancelUpdate();
            throw;
        }
        rs.close();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

// Turns a stored value into one the array may hold, using the column's fallback for Null or
// anything out of range.
qint32 loadedValue(const SettingColumn& c, const db::Value& v) {
    if (v.isNull()) return c.fallback;
    const qint64 n = v.toInt();
    // Checked in 64 bits before narrowing: 3000000000 gives the fallback instead of wrapping to a
    // negative number.
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return c.fallback;
    // Both limits are themselves accepted; a column that is not ranged skips this test.
    if (c.ranged() && (n < c.min || n > c.max)) return c.fallback;
    return static_cast<qint32>(n);
}

// Rounds to the nearest whole number, halves away from zero: 1234.5 becomes 1235.
qint32 twips(double v) { return static_cast<qint32>(std::lround(v)); }

}  // namespace

QString settingsRowSql() { return QStringLiteral("SELECT * FROM 設定 WHERE 設定ID = 1"); }

bool loadSettings(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, QString& stamp) {
    try {
        db::Recordset rs;
        rs.open(settingsRowSql(), cn);
        for (const SettingColumn& c : sideDef.settings)  // in index order
            values[c.index] = loadedValue(c, rs.field(c.column));
        // Taken after all the columns, so a failed read cannot pair a new stamp with a partly
        // loaded array.
        stamp = stampText(rs.field(kStampColumn));
        rs.close();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

std::optional<WindowState> windowStateToApply(std::span<const qint32> values) {
    if (values[setting::kKeepLayout] == 1) return std::nullopt;
    WindowState s;
    s.initialTab = values[setting::kInitialTab];
    for (int i = 0; i < 3; ++i) {
        s.displayModes[i] = values[setting::kDisplayMode0 + i];
        s.detailBoxes[i] = values[setting::kDetailBox0 + i];
    }
    return s;
}

bool saveWindowState(db::Connection& cn, const SideSpec& sideDef, std::span<const qint32> values,
                     const WindowState& state) {
    // Counts as success without opening the row.
    if (values[setting::kKeepLayout] == 1) return true;
    // Written without a new stamp, so an update check against the stamp loaded earlier does not
    // take this for a changed row.
    return writeRow(
        cn,
        [&](db::Recordset& rs) {
            if (state.initialTab)
                rs.setField(settingColumnName(sideDef, setting::kInitialTab), db::Value(*state.initialTab));
            for (int i = 0; i < 3; ++i) {
                // Any mode other than 0 is stored as 1, while the detail box values below go in as
                // given.
                rs.setField(settingColumnName(sideDef, setting::kDisplayMode0 + i),
                            db::Value(state.displayModes[i] == 0 ? 0 : 1));
                rs.setField(settingColumnName(sideDef, setting::kDetailBox0 + i), db::Value(state.detailBoxes[i]));
            }
        },
        false);
}

bool saveFormChoices(db::Connection& cn, const SideSpec& sideDef, const std::map<int, int>& comboListIndex) {
    return writeRow(
        cn,
        [&](db::Recordset& rs) {
            // The side's table drives the loop, so a combo number it does not list is ignored even
            // when the map holds it.
            for (const FormCombo& fc : sideDef.formCombos) {
                const auto it = comboListIndex.find(fc.combo);
                if (it != comboListIndex.end())
                    rs.setField(settingColumnName(sideDef, fc.index), db::Value(it->second));
            }
        },
        true);
}

bool saveMargins(db::Connection& cn, const SideSpec& sideDef, const QString& top, const QString& left,
                 const QString& right, const QString& bottom) {
    const std::pair<int, const QString*> boxes[] = {{setting::kMarginTop, &top},
                                                     {setting::kMarginLeft, &left},
                                                     {setting::kMarginRight, &right},
                                                     {setting::kMarginBottom, &bottom}};
    // Every box is checked before the row is opened, so one bad box keeps the good ones from being
    // written too.
    std::map<int, qint64> margins;
    for (const auto& [index, text] : boxes) {
        // Only a truly empty box is skipped; one holding just spaces fails the number test below
        // and is refused. With all four empty the row still gets a new stamp.
        if (text->isEmpty()) continue;
        const SettingColumn* c = settingColumn(sideDef, index);
        bool ok = false;
        const qint64 n = text->trimmed().toLongLong(&ok);
        if (!ok || n < c->min || n > c->max) {
            message(QStringLiteral("余白は0から2000までの数値で入力して下さい。"), 48);
            return false;
        }
        margins[index] = n;
    }
    return writeRow(
        cn,
        [&](db::Recordset& rs) {
            for (const auto& [index, n] : margins) rs.setField(settingColumnName(sideDef, index), db::Value(n));
        },
        true);
}

bool saveInfoPosition(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, double left,
                      double top) {
    // Rounded once, so the row and the array receive identical numbers.
    const qint32 l = twips(left), t = twips(top);
    const bool ok = writeRow(
        cn,
        [&](db::Recordset& rs) {
            rs.setField(settingColumnName(sideDef, setting::kInfoLeft), db::Value(l));
            rs.setField(settingColumnName(sideDef, setting::kInfoLeft + 1), db::Value(t));
        },
        true);
    // The array follows only after a successful write, so it never holds a position the row
    // refused.
    if (ok) {
        values[setting::kInfoLeft] = l;
        values[setting::kInfoLeft + 1] = t;
    }
    return ok;
}

bool savePreviewPosition(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values, double left,
                         double top, double width, double height) {
    // The order must match the four consecutive indexes starting at kPreviewLeft.
    const qint32 v[4] = {twips(left), twips(top), twips(width), twips(height)};
    const bool ok = writeRow(
        cn,
        [&](db::Recordset& rs) {
            for (int i = 0; i < 4; ++i)
                rs.setField(settingColumnName(sideDef, setting::kPreviewLeft + i), db::Value(v[i]));
        },
        true);
    if (ok)
        for (int i = 0; i < 4; ++i) values[setting::kPreviewLeft + i] = v[i];
    return ok;
}

bool togglePreviewOnTop(db::Connection& cn, const SideSpec& sideDef, std::span<qint32> values) {
    // A reference into the caller's array: the flip below shows there before the row is written.
    qint32& onTop = values[setting::kPreviewOnTop];
    onTop = onTop == 0 ? 1 : 0;
    const qint32 v = onTop;
    return writeRow(
        cn,
        [&](db::Recordset& rs) { rs.setField(settingColumnName(sideDef, setting::kPreviewOnTop), db::Value(v)); },
        true);
}

std::pair<QString, QString> sortOrder(const SortList& list, std::span<const qint32> values) {
    const qint32 v = values[list.columnIndex];
    // An index outside the list falls back to the first order, so the list needs at least one
    // entry: with three orders, 3 or -1 selects orders[0].
    QString order = (v >= 0 && v < list.orders.size()) ? list.orders[v] : list.orders[0];
    QString tie = list.tieBreak;
    // The tie-break is reversed along with the main order, so rows with equal keys also come out
    // in descending order.
    if (values[list.directionIndex] == 1) {
        order += QStringLiteral(" DESC");
        tie += QStringLiteral(" DESC");
    }
    return {order, tie};
}

}  // namespace common
