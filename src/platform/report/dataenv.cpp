#include "platform/report/dataenv.h"

#include <algorithm>
#include <cmath>

#include "platform/db/error.h"
#include "platform/db/fold.h"

namespace report {
namespace {

// A parent row's group of related rows: none, or not looked up yet.
constexpr int kNoGroup = -1;
constexpr int kUnknown = -2;
// The rows of a level kept read at a time. A report visits a level's rows in order,
// twice (laying the pages out, then painting them), a page's rows at a time: a few MB
// read ahead serve it as fast as more, and a print of a large file stays small beside
// the window it is printed from.
constexpr long long kLevelRowBudget = 4LL * 1024 * 1024;
// The rows of the groups read ahead together: a read each few groups, of rows that
// fit a level's budget at up to some kilobytes each.
constexpr std::size_t kAheadRows = 256;

db::Error syntax(const QString& text, int pos, const QString& what) {
    return db::Error(db::ErrorKind::Syntax,
                     QStringLiteral("コマンドの構文が正しくありません（%1 文字目: %2）。").arg(pos + 1).arg(what));
}

// ---- data-shaping text ------------------------------------------------------------

class ShapeReader {
public:
    explicit ShapeReader(const QString& t) : t_(t) {}

    LevelSpec command(const QString& topName) {
        skip();
        LevelSpec top;
        if (keywordAhead("SHAPE")) {
            top = shape();
        } else if (peek() == QLatin1Char('{')) {
            top = tableExpr();
        } else {
            top.source = t_.trimmed();  // plain SQL
            pos_ = t_.size();
        }
        skip();
        if (pos_ < t_.size()) throw syntax(t_, pos_, QStringLiteral("余分な語句があります"));
        if (top.name.isEmpty()) top.name = topName;
        return top;
    }

private:
    QChar peek() const { return pos_ < t_.size() ? t_[pos_] : QChar(); }
    void skip() {
        while (pos_ < t_.size() && t_[pos_].isSpace()) ++pos_;
    }
    bool keywordAhead(const char* kw) {
        skip();
        const QString k = QString::fromLatin1(kw);
        if (t_.mid(pos_, k.size()).compare(k, Qt::CaseInsensitive) != 0) return false;
        const int after = pos_ + static_cast<int>(k.size());
        return after >= t_.size() || !(t_[after].isLetterOrNumber() || t_[after] == QLatin1Char('_'));
    }
    bool keyword(const char* kw) {
        if (!keywordAhead(kw)) return false;
        pos_ += static_cast<int>(qstrlen(kw));
        return true;
    }
    void expectKeyword(const char* kw) {
        if (!keyword(kw)) throw syntax(t_, pos_, QString::fromLatin1(kw) + QStringLiteral(" がありません"));
    }
    void expect(QChar c) {
        skip();
        if (peek() != c) throw syntax(t_, pos_, QStringLiteral("'%1' がありません").arg(c));
        ++pos_;
    }
    bool accept(QChar c) {
        skip();
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    QString name() {
        skip();
        const QChar open = peek();
        QChar close;
        if (open == QLatin1Char('\'')) close = QLatin1Char('\'');
        else if (open == QLatin1Char('"')) close = QLatin1Char('"');
        else if (open == QLatin1Char('[')) close = QLatin1Char(']');
        else if (open == QLatin1Char('`')) close = QLatin1Char('`');
        if (!close.isNull()) {
            const int end = t_.indexOf(close, pos_ + 1);
            if (end < 0) throw syntax(t_, pos_, QStringLiteral("名前が閉じていません"));
            const QString n = t_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return n;
        }
        const int from = pos_;
        while (pos_ < t_.size() && !t_[pos_].isSpace() && t_[pos_] != QLatin1Char(',') &&
               t_[pos_] != QLatin1Char('(') && t_[pos_] != QLatin1Char(')') && t_[pos_] != QLatin1Char('{'))
            ++pos_;
        if (pos_ == from) throw syntax(t_, pos_, QStringLiteral("名前がありません"));
        return t_.mid(from, pos_ - from);
    }
    void alias(LevelSpec& l) {
        if (keyword("AS")) l.name = name();
    }

    // '{' sql '}' [AS alias] | '(' shape ')' [AS alias]
    LevelSpec tableExpr() {
        skip();
        LevelSpec l;
        if (accept(QLatin1Char('{'))) {
            const int end = t_.indexOf(QLatin1Char('}'), pos_);
            if (end < 0) throw syntax(t_, pos_, QStringLiteral("'}' がありません"));
            l.source = t_.mid(pos_, end - pos_).trimmed();
            pos_ = end + 1;
        } else if (accept(QLatin1Char('('))) {
            l = shape();
            expect(QLatin1Char(')'));
        } else {
            throw syntax(t_, pos_, QStringLiteral("'{' がありません"));
        }
        alias(l);
        return l;
    }

    // SHAPE tableExpr [APPEND item, item ...]
    LevelSpec shape() {
        expectKeyword("SHAPE");
        LevelSpec l = tableExpr();
        if (keyword("APPEND")) {
            do {
                l.children.push_back(appendItem());
            } while (accept(QLatin1Char(',')));
        }
        return l;
    }

    // '(' tableExpr RELATE a TO b, ... ')' [AS name]
    LevelSpec appendItem() {
        expect(QLatin1Char('('));
        LevelSpec child = tableExpr();
        expectKeyword("RELATE");
        do {
            Relation r;
            r.parentColumn = name();
            expectKeyword("TO");
            r.childColumn = name();
            child.relations.push_back(r);
        } while (accept(QLatin1Char(',')));
        expect(QLatin1Char(')'));
        alias(child);
        if (child.name.isEmpty()) throw syntax(t_, pos_, QStringLiteral("子の名前 (AS) がありません"));
        return child;
    }

    const QString& t_;
    int pos_ = 0;
};

// ---- relations ----------------------------------------------------------------------

bool isWholeNumberText(const QString& t) {
    if (t.isEmpty()) return false;
    int i = (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return false;
    return true;
}

// A whole number as four code units of its bits: keys are only compared, and most
// relations are on whole numbers, read for every row of a level.
void appendWhole(qint64 n, QString& key) {
    const auto u = static_cast<quint64>(n);
    const QChar part[] = {QChar(u'i'), QChar(char16_t(u >> 48)), QChar(char16_t(u >> 32)), QChar(char16_t(u >> 16)),
                          QChar(char16_t(u))};
    key.append(part, 5);
}

// One value of a relation key: whole numbers and their digit texts meet, texts meet
// as the database compares them (folded). Null relates nothing.
bool appendKeyPart(const db::Value& v, QString& key) {
    key.append(QChar(0x1F));
    switch (v.type()) {
    case db::Value::Type::Null:
        return false;
    case db::Value::Type::Integer:
        appendWhole(v.toInt(), key);
        return true;
    case db::Value::Type::Real: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e15)
            appendWhole(static_cast<qint64>(d), key);
        else
            key += QLatin1Char('r') + QString::number(d, 'g', 17);
        return true;
    }
    case db::Value::Type::Text: {
        const QString t = v.toString().trimmed();
        bool ok = false;
        if (isWholeNumberText(t)) {
            const qint64 n = t.toLongLong(&ok);
            if (ok) {
                appendWhole(n, key);
                return true;
            }
        }
        key += QLatin1Char('t') + db::fold(t);
        return true;
    }
    case db::Value::Type::DateTime:
        key += QLatin1Char('d') + v.toString();
        return true;
    }
    return false;
}

// Whether two values relate as appendKeyPart's keys of them are equal; whole numbers,
// the most common keys, without making the keys.
bool sameKeyPart(const db::Value& a, const db::Value& b) {
    if (a.type() == db::Value::Type::Integer && b.type() == db::Value::Type::Integer) return a.toInt() == b.toInt();
    QString ka, kb;
    return appendKeyPart(a, ka) && appendKeyPart(b, kb) && ka == kb;
}

}  // namespace

LevelSpec parseShape(const QString& text, const QString& topName) { return ShapeReader(text).command(topName); }

int countParameterMarkers(const QString& sql) {
    int n = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        QChar close;
        if (c == QLatin1Char('\'')) close = QLatin1Char('\'');
        else if (c == QLatin1Char('"')) close = QLatin1Char('"');
        else if (c == QLatin1Char('[')) close = QLatin1Char(']');
        else if (c == QLatin1Char('`')) close = QLatin1Char('`');
        if (!close.isNull()) {
            const int end = sql.indexOf(close, i + 1);
            if (end < 0) break;
            i = end;
        } else if (c == QLatin1Char('?')) {
            ++n;
        }
    }
    return n;
}

// ---- commands -------------------------------------------------------------------------

Command::Command(QString name, QString text, QStringList parameterNames)
    : name_(std::move(name)), parameterNames_(std::move(parameterNames)) {
    values_.resize(parameterNames_.size());
    setText(text);
}

Command::Command(QString name, LevelSpec levels, QStringList parameterNames)
    : name_(std::move(name)), parameterNames_(std::move(parameterNames)), levels_(std::move(levels)) {
    values_.resize(parameterNames_.size());
    if (levels_.name.isEmpty()) levels_.name = name_;
}

void Command::setText(const QString& text) {
    levels_ = parseShape(text, name_);
    text_ = text;
}

void Command::setParameter(const QString& name, const QString& value) {
    const QString key = db::fold(name);
    for (int i = 0; i < parameterNames_.size(); ++i) {
        if (db::fold(parameterNames_[i]) == key) {
            values_[i] = value;
            return;
        }
    }
    throw db::Error(db::ErrorKind::Other,
                    QStringLiteral("コマンド '%1' にパラメータ '%2' はありません。").arg(name_, name));
}

QString Command::parameter(const QString& name) const {
    const QString key = db::fold(name);
    for (int i = 0; i < parameterNames_.size(); ++i)
        if (db::fold(parameterNames_[i]) == key) return values_[i];
    throw db::Error(db::ErrorKind::Other,
                    QStringLiteral("コマンド '%1' にパラメータ '%2' はありません。").arg(name_, name));
}

// ---- results ------------------------------------------------------------------------------

int RowSet::columnIndex(const QString& column) const { return columns_.value(db::fold(column), -1); }

QStringList RowSet::columnNames() const {
    QStringList names;
    if (!rs_.isOpen()) return names;
    for (int i = 0; i < rs_.fieldCount(); ++i) names << rs_.fieldName(i);
    return names;
}

db::Value RowSet::value(int row, int column) const { return rs_.fieldAt(row + 1, column); }

std::optional<std::string_view> RowSet::textBytes(int row, int column) const {
    return rs_.textBytesAt(row + 1, column);
}

bool RowSet::exists(int row, int parentRow) const {
    rs_.setAbsolutePosition(row + 1);
    if (rs_.rowGone()) return false;
    // Handed to its parent by the values its keys and the parent's had when the command
    // ran: as read now, they must still relate it to that parent row. (Between two
    // levels read whole nothing changes.)
    if (!parent_ || parentRow < 0 || (readWhole_ && parent_->readWhole_)) return true;
    // Read whole, the rows below one parent row all have the key that row had: the
    // answer is that row's, the same until a row is read again.
    const long long readSoFar = db::Recordset::rowsRead();
    if (readWhole_ && parentRow == checkedParent_ && readSoFar == checkedAt_) return checkedHolds_;
    bool holds = true;
    for (const auto& p : keyColumns_)
        if (!sameKeyPart(value(row, p.second), parent_->value(parentRow, p.first))) holds = false;
    if (readWhole_) {
        checkedParent_ = parentRow;
        checkedAt_ = db::Recordset::rowsRead();
        checkedHolds_ = holds;
    }
    return holds;
}

void RowSet::readOnly(std::vector<int> columns) const {
    if (!columns.empty()) {
        for (const auto& child : children_)
            for (const auto& k : child->keyColumns_) columns.push_back(k.first);
        // What exists() compares with the parent row.
        for (const auto& k : keyColumns_) columns.push_back(k.second);
    }
    rs_.setColumnsRead(columns);
}

const RowSet* RowSet::find(const QString& levelName) const {
    if (db::fold(name_) == db::fold(levelName)) return this;
    for (const auto& c : children_)
        if (const RowSet* r = c->find(levelName)) return r;
    return nullptr;
}

int RowSet::groupOf(int parentRow) const {
    int& group = groupOf_[static_cast<std::size_t>(parentRow)];
    if (group == kUnknown) {
        QString key;
        bool ok = true;
        for (const auto& p : keyColumns_)
            if (!appendKeyPart(parent_->value(parentRow, p.first), key)) ok = false;
        const auto it = ok ? groupByKey_.constFind(key) : groupByKey_.constEnd();
        group = it != groupByKey_.constEnd() ? *it : kNoGroup;
        if (--unknownParents_ == 0) QHash<QString, int>().swap(groupByKey_);
    }
    return group;
}

std::span<const int> RowSet::groupRows(int group) const {
    if (group == kNoGroup) return {};
    const int from = groupStart_[static_cast<std::size_t>(group)];
    const int to = groupStart_[static_cast<std::size_t>(group) + 1];
    return {rows_.data() + from, static_cast<std::size_t>(to - from)};
}

std::span<const int> RowSet::rowsUnder(int parentRow) const {
    if (!parent_) return {rows_.data(), rows_.size()};
    if (parentRow < 0 || parentRow >= static_cast<int>(groupOf_.size())) return {};
    const std::span<const int> rows = groupRows(groupOf(parentRow));
    if (rows.empty() || (parentRow >= aheadFrom_ && parentRow <= aheadTo_)) return rows;
    // A group's rows lie anywhere in the level's order: read together when visited,
    // with the groups of the parent rows after it (the top level's rows are visited
    // in their order) up to a read's worth, so that a read is not made for each.
    ahead_.assign(rows.begin(), rows.end());
    aheadFrom_ = aheadTo_ = parentRow;
    // (As many parent rows at most: most may have no rows here.)
    const int last = std::min(static_cast<int>(groupOf_.size()) - 1, parentRow + static_cast<int>(kAheadRows));
    if (!parent_->parent_)
        for (int p = parentRow + 1; p <= last; ++p) {
            const std::span<const int> next = groupRows(groupOf(p));
            if (ahead_.size() + next.size() > kAheadRows) break;
            ahead_.insert(ahead_.end(), next.begin(), next.end());
            aheadTo_ = p;
        }
    rs_.willVisit(ahead_);
    return rows;
}

void RowSet::willVisit(std::span<const int> rows) const {
    aheadFrom_ = aheadTo_ = -1;
    rs_.willVisit(rows);
}

int RowSet::depth() const {
    int d = 0;
    for (const RowSet* p = parent_; p; p = p->parent_) ++d;
    return d;
}

// ---- data environment -----------------------------------------------------------------------

DataEnvironment::DataEnvironment(db::Connection& cn) : cn_(cn) {}

Command& DataEnvironment::addCommand(const QString& name, const QString& text, const QStringList& parameterNames) {
    return addCommand(Command(name, text, parameterNames));
}

Command& DataEnvironment::addCommand(Command command) {
    commands_.push_back(std::make_unique<Command>(std::move(command)));
    return *commands_.back();
}

bool DataEnvironment::hasCommand(const QString& name) const {
    const QString key = db::fold(name);
    for (const auto& c : commands_)
        if (db::fold(c->name()) == key) return true;
    return false;
}

Command& DataEnvironment::command(const QString& name) {
    const QString key = db::fold(name);
    for (auto& c : commands_)
        if (db::fold(c->name()) == key) return *c;
    throw db::Error(db::ErrorKind::Other, QStringLiteral("コマンド '%1' が見つかりません。").arg(name));
}

std::unique_ptr<RowSet> DataEnvironment::execute(const QString& commandName, const QStringList& wholeTables) {
    const Command& cmd = command(commandName);
    int next = 0;
    QStringList folded;
    for (const QString& t : wholeTables) folded << db::fold(t);
    return read(cmd.levels(), nullptr, cmd.parameterValues(), next, folded);
}

std::unique_ptr<RowSet> DataEnvironment::read(const LevelSpec& level, const RowSet* parent, const QStringList& values,
                                              int& nextValue, const QStringList& wholeTables) {
    auto set = std::make_unique<RowSet>();
    set->name_ = level.name;
    set->source_ = level.source;
    set->parent_ = parent;

    const int markers = countParameterMarkers(level.source);
    if (nextValue + markers > values.size())
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("1 つ以上の必要なパラメータの値が設定されていません。"));
    std::vector<db::Value> params;
    for (int i = 0; i < markers; ++i) params.emplace_back(values[nextValue++]);
    const QString source = db::fold(level.source);
    const bool whole =
        std::any_of(wholeTables.begin(), wholeTables.end(), [&](const QString& t) { return source.contains(t); });
    set->rs_.setRowBudget(kLevelRowBudget);
    // A level read by key finds its keys in short reads: other users of the file save
    // while a large list is read for its print.
    set->rs_.setKeysInPieces(true);
    // A row read later by key is printed only if it still meets the level's condition.
    set->rs_.setRowsMeetCondition(true);
    set->readWhole_ = whole;
    if (whole) set->rs_.openWhole(level.source, cn_, params);
    else set->rs_.open(level.source, cn_, params);
    set->rowCount_ = set->rs_.recordCount();
    for (int i = 0; i < set->rs_.fieldCount(); ++i) {
        const QString key = db::fold(set->rs_.fieldName(i));
        if (!set->columns_.contains(key)) set->columns_.insert(key, i);
    }

    const int n = set->rowCount();
    if (!parent) {
        set->rows_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) set->rows_[static_cast<std::size_t>(i)] = i;
    } else {
        std::vector<std::pair<int, int>> pairs;  // parent column, child column
        for (const Relation& r : level.relations) {
            const int pc = parent->columnIndex(r.parentColumn);
            const int cc = set->columnIndex(r.childColumn);
            if (pc < 0)
                throw db::Error(db::ErrorKind::NoSuchColumn,
                                QStringLiteral("フィールド '%1' が見つかりません。").arg(r.parentColumn));
            if (cc < 0)
                throw db::Error(db::ErrorKind::NoSuchColumn,
                                QStringLiteral("フィールド '%1' が見つかりません。").arg(r.childColumn));
            pairs.emplace_back(pc, cc);
        }
        // Each row's group, numbered in the order the keys first appear; then the rows
        // laid out group by group, in their own order within a group.
        std::vector<int> groupOfRow(static_cast<std::size_t>(n), kNoGroup);
        std::vector<int> sizes;
        QString key;
        // This pass over every row needs only the related columns, not the texts.
        std::vector<int> related;
        for (const auto& p : pairs) related.push_back(p.second);
        set->rs_.setColumnsRead(related);
        for (int row = 0; row < n; ++row) {
            key.clear();
            bool ok = !pairs.empty();
            for (const auto& p : pairs)
                if (!appendKeyPart(set->value(row, p.second), key)) ok = false;
            if (!ok) continue;
            const auto it = set->groupByKey_.constFind(key);
            const int g = it != set->groupByKey_.constEnd() ? *it : static_cast<int>(sizes.size());
            if (g == static_cast<int>(sizes.size())) {
                set->groupByKey_.insert(key, g);
                sizes.push_back(0);
            }
            groupOfRow[static_cast<std::size_t>(row)] = g;
            ++sizes[static_cast<std::size_t>(g)];
        }
        set->rs_.setColumnsRead({});
        set->groupStart_.assign(sizes.size() + 1, 0);
        for (std::size_t g = 0; g < sizes.size(); ++g) set->groupStart_[g + 1] = set->groupStart_[g] + sizes[g];
        set->rows_.resize(static_cast<std::size_t>(set->groupStart_.back()));
        std::vector<int> filled(set->groupStart_.begin(), set->groupStart_.end() - 1);
        for (int row = 0; row < n; ++row) {
            const int g = groupOfRow[static_cast<std::size_t>(row)];
            if (g != kNoGroup) set->rows_[static_cast<std::size_t>(filled[static_cast<std::size_t>(g)]++)] = row;
        }
        set->keyColumns_ = std::move(pairs);
        const int parents = parent->rowCount();
        const bool anyRows = !set->rows_.empty();
        set->groupOf_.assign(static_cast<std::size_t>(parents), anyRows ? kUnknown : kNoGroup);
        set->unknownParents_ = anyRows ? parents : 0;
        if (set->unknownParents_ == 0) QHash<QString, int>().swap(set->groupByKey_);
    }

    for (const LevelSpec& c : level.children)
        set->children_.push_back(read(c, set.get(), values, nextValue, wholeTables));
    return set;
}

}  // namespace report
