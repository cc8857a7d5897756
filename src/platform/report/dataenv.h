#pragma once
// Data environments: named report commands over one open connection, each giving a
// hierarchy of row sets that is read whole into memory before a report is laid out.
//
// A command is Jet SQL with "?" parameters, or a data-shaping text that hangs child
// levels under it:
//   SHAPE {SELECT * FROM ユーザー WHERE ユーザーID = ?} AS ユーザー
//     APPEND ({SELECT * FROM `２印刷自由項目内容`} AS 印刷自由項目内容
//             RELATE 'ﾕｰｻﾞｰID' TO '上部連結','ﾕｰｻﾞｰ識別ID' TO '上部連結識別') AS 印刷自由項目内容
// (a child may itself be "( SHAPE ... APPEND ... )"). Each level's query runs once over
// its whole source; its rows are handed to the parent rows whose relation columns equal
// theirs on every pair (whole numbers equal their digit texts; a Null on either side
// relates nothing), in the child query's order.
//
//   report::DataEnvironment env(kyakuCn);           // the side's own open connection
//   env.addCommand(QStringLiteral("予定"),
//                  QStringLiteral("select * from 予定 WHERE (日付 BETWEEN ? AND ?) ORDER BY 日付"),
//                  {QStringLiteral("開始日"), QStringLiteral("終了日")});
//   env.command(QStringLiteral("予定")).setParameter(QStringLiteral("開始日"), from);
//   auto rows = env.execute(QStringLiteral("予定"));   // throws db::Error
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace report {

struct Relation {
    QString parentColumn;
    QString childColumn;
};

// One level of a command: its name, its query (Jet SQL or a table name), how it relates
// to its parent level, and its own child levels.
struct LevelSpec {
    QString name;
    QString source;
    std::vector<Relation> relations;  // empty at the top
    std::vector<LevelSpec> children;

    LevelSpec& append(LevelSpec child) {
        children.push_back(std::move(child));
        return children.back();
    }
};

// Reads a data-shaping text (or plain SQL, which gives one level named topName).
// Throws db::Error (Syntax) with the place it could not read.
LevelSpec parseShape(const QString& text, const QString& topName);

class Command {
public:
    Command(QString name, QString text, QStringList parameterNames = {});
    // A command built from levels instead of a text.
    Command(QString name, LevelSpec levels, QStringList parameterNames = {});

    const QString& name() const { return name_; }
    // The command text; replacing it keeps the parameters (their values bind in order).
    const QString& text() const { return text_; }
    void setText(const QString& text);
    const QStringList& parameterNames() const { return parameterNames_; }
    // Parameter values are texts, empty until set. An unknown name throws db::Error.
    void setParameter(const QString& name, const QString& value);
    QString parameter(const QString& name) const;
    const QStringList& parameterValues() const { return values_; }
    // The levels of the current text (parsed when the text was set).
    const LevelSpec& levels() const { return levels_; }

private:
    QString name_;
    QString text_;
    QStringList parameterNames_;
    QStringList values_;
    LevelSpec levels_;
};

// One level of an executed command: every row of its query, and for each row of the
// parent level the rows that hang below it.
class RowSet {
public:
    const QString& name() const { return name_; }
    int rowCount() const { return static_cast<int>(rowCount_); }
    // Column position by folded name (width and case do not matter); -1 when absent.
    int columnIndex(const QString& column) const;
    QStringList columnNames() const;
    db::Value value(int row, int column) const;
    // The value's stored text as UTF-8 when it is a text, without making a value of it
    // (see db::Recordset::textBytesAt).
    std::optional<std::string_view> textBytes(int row, int column) const;
    // Whether the row is still in the file as the level selects it: false for a row
    // another user deleted after the level's keys were read, or changed so that it no
    // longer meets the level's condition (its values read as Null), or, below a parent,
    // whose relation columns no longer equal those of `parentRow`, the parent row it was
    // handed to, as both read now (a level read whole keeps its values, but its parent
    // may be read again). A report leaves such a row out with the rows below it. Reads
    // the row when it has not been.
    bool exists(int row, int parentRow = -1) const;
    const RowSet* parent() const { return parent_; }
    // The level's query as its command gave it.
    const QString& source() const { return source_; }
    const std::vector<std::unique_ptr<RowSet>>& children() const { return children_; }
    // A pass over the rows that needs only some of their values: the level reads only
    // these columns (and those its child levels relate on), the others reading as
    // Null, until called with none, when every column reads again.
    void readOnly(std::vector<int> columns) const;
    // This level or the descendant of that name (folded); nullptr when absent.
    const RowSet* find(const QString& levelName) const;
    // The rows below a row of the parent level, in order; at the top, every row
    // (parentRow is ignored).
    std::span<const int> rowsUnder(int parentRow) const;
    // These rows are visited next, in any order (a page's): read together when the
    // first of them is, as a group's rows are (rowsUnder).
    void willVisit(std::span<const int> rows) const;
    int depth() const;

private:
    friend class DataEnvironment;
    QString name_;
    QString source_;
    mutable db::Recordset rs_;
    bool readWhole_ = false;  // read when the command ran, kept as read
    // Read whole: the parent row exists() last compared with, and its answer, good
    // while Recordset::rowsRead() is still checkedAt_ (no row read again since).
    mutable int checkedParent_ = -1;
    mutable long long checkedAt_ = -1;
    mutable bool checkedHolds_ = false;
    long long rowCount_ = 0;
    QHash<QString, int> columns_;
    const RowSet* parent_ = nullptr;
    std::vector<std::unique_ptr<RowSet>> children_;
    // Below a parent: the level's rows grouped by their relation key, group g being
    // rows_[groupStart_[g] .. groupStart_[g + 1]). A parent row's group is looked up when
    // its rows are first asked for, while the pages are laid out and that row is read
    // anyway, rather than reading every parent row once more when the command runs.
    // The storage is fixed once read: spans given out stay valid.
    std::vector<int> rows_;
    std::vector<int> groupStart_;
    std::vector<std::pair<int, int>> keyColumns_;  // parent column, own column
    mutable std::vector<int> groupOf_;             // per parent row: group, kNoGroup or kUnknown
    mutable QHash<QString, int> groupByKey_;       // dropped once every parent row is known
    mutable int unknownParents_ = 0;
    // The rows of the groups of parent rows aheadFrom_ to aheadTo_, about to be
    // visited (rowsUnder); -1: none.
    mutable std::vector<int> ahead_;
    mutable int aheadFrom_ = -1, aheadTo_ = -1;
    int groupOf(int parentRow) const;
    std::span<const int> groupRows(int group) const;
};

class DataEnvironment {
public:
    explicit DataEnvironment(db::Connection& cn);
    db::Connection& connection() const { return cn_; }

    Command& addCommand(const QString& name, const QString& text, const QStringList& parameterNames = {});
    Command& addCommand(Command command);
    // By name (folded). An unknown command throws db::Error.
    Command& command(const QString& name);
    bool hasCommand(const QString& name) const;

    // Runs a command with its current text and parameter values and reads every level
    // whole; a row counts only while it meets its level's condition and relation as its
    // values are read (RowSet::exists). Throws db::Error (the database's failures, a
    // missing relation column, too few parameter values for the "?" markers). A level
    // whose query names one of `wholeTables` is read now, every row in one pass, and kept
    // as read, so that it stays once those tables are gone (a print's private work
    // tables); other levels read their rows from the file when the pages ask for them,
    // having found their keys in short reads (Recordset::setKeysInPieces), so that
    // other users of the file save while a large list is read.
    std::unique_ptr<RowSet> execute(const QString& commandName, const QStringList& wholeTables = {});

private:
    std::unique_ptr<RowSet> read(const LevelSpec& level, const RowSet* parent, const QStringList& values,
                                 int& nextValue, const QStringList& wholeTables);
    db::Connection& cn_;
    std::vector<std::unique_ptr<Command>> commands_;
};

// The "?" markers of a Jet SQL text outside its quoted texts and names.
int countParameterMarkers(const QString& sql);

}  // namespace report
