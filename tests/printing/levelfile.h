#pragma once
// A data file shaped after a report layout: one table per level the layout prints, each
// row related to a row of the level above, the values given by the test. The layouts'
// tests print every report from such a file without the print forms' preparation.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "platform/report/layout.h"

namespace layouttest {

inline QString folded(const QString& name) { return name.normalized(QString::NormalizationForm_KC); }

// The levels a layout prints, top first, each with the columns its fields and totals read.
struct Level {
    QString name;
    QStringList columns;
};

inline std::vector<Level> levelsOf(const report::Layout& l) {
    using report::ControlKind;
    using report::SectionKind;
    std::vector<Level> chain;
    auto at = [&](const QString& name) -> Level& {
        for (Level& lv : chain)
            if (folded(lv.name) == folded(name)) return lv;
        chain.push_back({name, {}});
        return chain.back();
    };
    for (const auto& s : l.sections())
        if ((s.kind == SectionKind::GroupHeader || s.kind == SectionKind::Detail) && !s.level.isEmpty()) at(s.level);
    if (chain.empty()) at(l.command);
    for (const auto& s : l.sections())
        for (const auto& c : s.controls) {
            if (c.kind != ControlKind::Field && c.kind != ControlKind::Total) continue;
            const QString level = !c.level.isEmpty() ? c.level : !s.level.isEmpty() ? s.level : chain.front().name;
            Level& lv = at(level);
            if (!lv.columns.contains(c.column)) lv.columns << c.column;
        }
    return chain;
}

// The index of a level in levelsOf's chain; -1 when the layout prints no such level.
inline int levelIndex(const std::vector<Level>& levels, const QString& name) {
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (folded(levels[i].name) == folded(name)) return static_cast<int>(i);
    return -1;
}

// The rows of each level: `children(level, parent)` rows of that level under the row
// `parent` of the level above (rows are numbered from 1 through their level, in their
// parents' order; the top level's rows have the parent 0), each column's value
// `value(level, column, row)`. A column holds numbers when its first row's value is one.
class LevelFile {
public:
    using Children = std::function<int(int level, int parent)>;
    using Values = std::function<db::Value(int level, const QString& column, int row)>;

    LevelFile(const report::Layout& layout, const Children& children, const Values& value)
        : levels(levelsOf(layout)) {
        cn.create(dir.filePath(QStringLiteral("levels.mdb")), QStringLiteral("levels"));
        report::LevelSpec top;
        report::LevelSpec* deepest = nullptr;  // the last level described so far
        cn.beginTrans();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const int level = static_cast<int>(i);
            const QString table = QStringLiteral("段%1").arg(i);
            QStringList defs = {QStringLiteral("鍵 LONG"), QStringLiteral("親 LONG")};
            QStringList marks = {QStringLiteral("?"), QStringLiteral("?")};
            for (const QString& column : levels[i].columns) {
                defs << QStringLiteral("[%1] %2").arg(column, value(level, column, 1).isNumber() ? QStringLiteral("LONG")
                                                                                                 : QStringLiteral("MEMO"));
                marks << QStringLiteral("?");
            }
            cn.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
            const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QStringLiteral(", ")));
            const int parentRows = i == 0 ? 0 : static_cast<int>(parentOf.back().size());
            parentOf.emplace_back();
            for (int parent = i == 0 ? 0 : 1; parent <= parentRows; ++parent) {
                for (int k = children(level, parent); k > 0; --k) {
                    parentOf.back().push_back(parent);
                    const int row = static_cast<int>(parentOf.back().size());
                    std::vector<db::Value> values = {row, parent};
                    for (const QString& column : levels[i].columns) values.push_back(value(level, column, row));
                    cn.execute(insert, values);
                }
            }
            report::LevelSpec next{levels[i].name, QStringLiteral("SELECT * FROM %1 ORDER BY 鍵").arg(table), {}, {}};
            if (!deepest) {
                top = next;
                deepest = &top;
            } else {
                next.relations = {{QStringLiteral("鍵"), QStringLiteral("親")}};
                deepest = &deepest->append(next);
            }
        }
        cn.commitTrans();
        env = std::make_unique<report::DataEnvironment>(cn);
        env->addCommand(report::Command(layout.command, top));
    }

    // The rows of a level (0: the top one).
    int rows(int level) const { return static_cast<int>(parentOf[static_cast<std::size_t>(level)].size()); }
    // The first row of a level under the row `parent` of the level above; 0 when none.
    int firstChild(int level, int parent) const {
        const auto& p = parentOf[static_cast<std::size_t>(level)];
        for (std::size_t r = 0; r < p.size(); ++r)
            if (p[r] == parent) return static_cast<int>(r) + 1;
        return 0;
    }

    QTemporaryDir dir;
    db::Connection cn;
    std::unique_ptr<report::DataEnvironment> env;
    const std::vector<Level> levels;

private:
    std::vector<std::vector<int>> parentOf;  // per level, per row (from 0): its parent's row
};

}  // namespace layouttest
