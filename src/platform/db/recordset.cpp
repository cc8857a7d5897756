// A recordset keeps the rows it has read in one byte buffer: lists keep a
// recordset open and page through it, so opening, counting and jumping to a page
// must not cost an object per cell. A query over plain tables is opened by its
// keys alone; rows are read by key, a block at a time, when first visited.
#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/characters.h"
#include "platform/db/coltypes.h"
#include "platform/db/connection_impl.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/keysort.h"

namespace db {
namespace {

enum Tag : unsigned char { TNull = 0, TInt = 1, TReal = 2, TText = 3, TDate = 4 };

constexpr long long kPosBof = -2;  // as the original program's cursor reports
constexpr long long kPosEof = -3;

constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();  // the missing side of a LEFT JOIN
// Rows read by key at once: a block for a page visited anywhere, growing while
// the rows are read one after another (a whole list being shown).
constexpr std::size_t kFirstBlock = 64;
constexpr std::size_t kLargestBlock = 1024;
// The connection's own lock taken once while a row's columns are read: each column
// read takes it again, which is then only a count where it would otherwise be a lock
// and an unlock for each of a wide row's dozens of calls. (Without one, as on a
// connection opened without SQLite's mutex, nothing is taken.)
class ColumnsHeld {
public:
    explicit ColumnsHeld(sqlite3_stmt* st) : mutex_(sqlite3_db_mutex(sqlite3_db_handle(st))) { sqlite3_mutex_enter(mutex_); }
    ~ColumnsHeld() { sqlite3_mutex_leave(mutex_); }
    ColumnsHeld(const ColumnsHeld&) = delete;
    ColumnsHeld& operator=(const ColumnsHeld&) = delete;

private:
    sqlite3_mutex* mutex_;
};

std::function<void()>& blockRowHook() {  // see testing::setBlockRowHook
    static std::function<void()> hook;
    return hook;
}
// Bytes of row values a keyed recordset keeps before it drops far rows: some
// thousands of a wide table's rows, many screens of any list.
constexpr long long kDefaultRowBudget = 16LL * 1024 * 1024;

thread_local long long rowsReadCounter = 0;

Error noCurrentRow() {
    return Error(ErrorKind::NoCurrentRow,
                 QStringLiteral("現在のレコードがありません。"
                                "BOF と EOF のいずれかが True か、現在のレコードが削除されています。"));
}

Error notOpen() { return Error(ErrorKind::Closed, QStringLiteral("Recordset が開かれていません。")); }

QDateTime parseStored(const char* t, int n) {
    auto num = [t](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime tm = n >= 23 ? QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3))
                     : n >= 19 ? QTime(num(11, 2), num(14, 2), num(17, 2))
                               : QTime(0, 0);
    if (!d.isValid() || !tm.isValid()) return {};
    return QDateTime(d, tm);
}

// A stored date/time as Value::toString writes it ("yyyy/MM/dd H:mm:ss", the date
// alone at midnight), from its text; an impossible date keeps its text.
QString storedDateText(const char* t, int n, bool keepMs = false) {
    auto num = [t](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    const bool withTime = n >= 19;
    const int h = withTime ? num(11, 2) : 0, mi = withTime ? num(14, 2) : 0, se = withTime ? num(17, 2) : 0;
    if (!QDate::isValid(num(0, 4), num(5, 2), num(8, 2)) || !QTime::isValid(h, mi, se))
        return QString::fromUtf8(t, n);
    // A stamp's milliseconds ("yyyy-MM-dd HH:mm:ss.zzz" stored) tell two saves of one
    // second apart; only the update check's text carries them.
    const bool ms = keepMs && n == 23 && t[19] == '.' && (t[20] != '0' || t[21] != '0' || t[22] != '0');
    char out[24];
    std::memcpy(out, t, 10);
    out[4] = out[7] = '/';
    int len = 10;
    if (h || mi || se || ms) {
        out[len++] = ' ';
        if (h >= 10) out[len++] = static_cast<char>('0' + h / 10);
        out[len++] = static_cast<char>('0' + h % 10);
        std::memcpy(out + len, t + 13, 6);  // ":mm:ss"
        len += 6;
        if (ms) {
            std::memcpy(out + len, t + 19, 4);  // ".zzz"
            len += 4;
        }
    }
    return QString::fromLatin1(out, len);
}

bool looksLikeStoredDate(const char* t, int n) {
    if (n != 10) return false;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            if (t[i] != '-') return false;
        } else if (t[i] < '0' || t[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

struct Recordset::Impl {
    Connection* cn = nullptr;
    bool open = false;

    // Columns: names as the query gives them, the kind from the declared type, the
    // base column (for updates) and whether it is an expression without type.
    QStringList names;
    QHash<QString, int> byFolded;
    std::vector<coltypes::Kind> kinds;
    std::vector<bool> untyped;
    std::vector<QString> origin;  // base table column or empty
    int fieldCount = 0;

    // Rows: cells encoded one after another; rowStart[i] is row i's first byte
    // (kUnread while row i has not been read).
    std::string data;
    std::vector<std::size_t> rowStart;
    // Keyed: the rows not found when read (deleted since the keys were read), which read
    // as Null; no longer than rowStart, a row past its end was found.
    std::vector<bool> gone;
    // Keyed: the rows read by key whose values may be dropped again (the budget
    // exceeded), and the rows edited or added here, which are always kept.
    std::size_t budget = static_cast<std::size_t>(kDefaultRowBudget);
    std::vector<std::size_t> held;
    std::vector<std::size_t> pinned;
    // A field without a base column (an expression) keeps the value it had when its
    // row was edited: such a recordset keeps the rows written through it.
    bool writtenKept = false;
    std::vector<std::int64_t> rowids;  // when updatable and not keyed

    // Reading by key: `arity` rowids per row in keys, read by keysSql; a row's
    // values by rowsSql with a condition on keyRefs (see jet::Translation).
    bool keyed = false;
    bool keysLoaded = true;
    std::size_t arity = 0;
    std::vector<std::int64_t> keys;
    std::string keysSql, rowsSql;
    // The query's condition, read again with each row's values (setRowsMeetCondition);
    // empty: the rows are read by key alone.
    std::string rowsCondition;
    std::size_t ownKey = 0;  // of keyRefs, the row's own (jet::Translation::ownKey)
    std::string wideReadSql, narrowReadSql;  // see readSql
    std::vector<Value> params;  // the query's own, for keysSql, rowsSql and the scan
    // A search whose rows are sorted after they are found: its keys are sorted here.
    internal::KeyScan scan;
    bool keysInPieces = false;  // see Recordset::setKeysInPieces
    bool unsplitInPieces = true;  // false: only a search in parts (setSearchKeysInPieces)
    std::vector<std::string> keyRefs;
    int rowsKeyColumn = 0;  // first key column of rowsSql
    // Read by key with only these columns (sorted; the others hold Null), while a pass
    // over many rows needs few of their values; empty: every column. `narrowSelect`
    // names them over rowsSql, empty when the query's names cannot tell them apart.
    std::vector<int> readColumns;
    std::string narrowSelect;
    // A row added before the keys were read: the current row until they are.
    bool pendingAdd = false;
    std::int64_t pendingRowid = 0;
    std::size_t pendingStart = 0;

    QString baseTable;
    bool updatable = false;

    long long pos = -1;  // 0-based; -1 BOF; size() EOF
    bool atDeleted = false;  // the current row was deleted; the next move starts from pos
    long long pageSize = 10;

    // Edit buffer.
    enum class EditMode { None, Edit, Add } edit = EditMode::None;
    std::vector<std::optional<Value>> buffer;
    long long posBeforeAdd = -1;

    long long count() const { return static_cast<long long>(rowStart.size()); }
    bool hasRow() const { return pos >= 0 && pos < count() && !atDeleted; }
    std::int64_t rowidAt(std::size_t row) const { return keyed ? keys[row * arity] : rowids[row]; }

    // Reads the keys of a recordset opened on a bare table, on its first visit.
    void loadKeys() {
        if (!keysLoaded) loadKeysOf(keysSql);
    }
    void loadKeysOf(const std::string& sql) {
        checkConnection();
        const int n = static_cast<int>(arity);
        std::optional<std::vector<std::int64_t>> sorted;
        if (!scan.sql.empty()) {
            // Other connections may search parts of the file only when they see
            // exactly what this one sees.
            const Connection::Impl* ci = cn->impl();
            const bool shared = ci->mode == Connection::Mode::Shared && sqlite3_get_autocommit(ci->db);
            scan.path = shared ? QFile::encodeName(ci->path).toStdString() : std::string();
            if (shared && !ci->searchParts) cn->impl()->searchParts = std::make_shared<internal::SearchParts>(scan.path);
            scan.parts = shared ? ci->searchParts.get() : nullptr;
            scan.arity = n;
            scan.inPieces = keysInPieces && sqlite3_get_autocommit(ci->db);
            scan.unsplitInPieces = unsplitInPieces;
            const auto split = std::find(keyRefs.begin(), keyRefs.end(), scan.split);
            scan.splitKey = split != keyRefs.end() ? static_cast<int>(split - keyRefs.begin()) : 0;
            if (split == keyRefs.end()) scan.inPieces = false;
            sorted = internal::sortedKeys(cn->handle(), scan, rowsReadCounter);
        }
        if (sorted) {
            keys = std::move(*sorted);
        } else {
            Statement st(cn->handle(), sql);
            st.bind(params);
            while (st.step()) {
                if (const auto& hook = internal::keyRowHook()) hook();
                for (int k = 0; k < n; ++k)
                    keys.push_back(sqlite3_column_type(st.get(), k) == SQLITE_NULL ? kNoKey
                                                                                    : sqlite3_column_int64(st.get(), k));
                ++rowsReadCounter;
            }
        }
        rowStart.assign(keys.size() / arity, kUnread);
        gone.clear();
        keysChanged();
        keysLoaded = true;
        pos = count() > 0 ? 0 : count();
        if (pendingAdd) {
            for (std::size_t i = keys.size(); i-- > 0;)
                if (keys[i] == pendingRowid) {
                    rowStart[i] = pendingStart;
                    (writtenKept ? pinned : held).push_back(i);
                    pos = static_cast<long long>(i);
                    break;
                }
            pendingAdd = false;
        }
    }

    // The first byte of row `row`, reading it (and the unread rows after it) when needed.
    std::size_t startOf(std::size_t row) {
        if (rowStart[row] == kUnread) readBlock(row);
        return rowStart[row];
    }

    std::size_t block = kFirstBlock;
    std::size_t lastBlockEnd = kUnread;
    std::size_t aheadEnd = 0;  // rows before it are about to be visited (readAhead)
    std::vector<std::size_t> visitNext;  // rows about to be visited, in any order (willVisit)

    void checkConnection() const {
        if (!cn || !cn->isOpen()) throw Error(ErrorKind::Closed, QStringLiteral("データベースが開かれていません。"));
    }

    void readBlock(std::size_t from) {
        checkConnection();
        const bool hinted = std::find(visitNext.begin(), visitNext.end(), from) != visitNext.end();
        if (hinted) block = std::clamp<std::size_t>(visitNext.size(), 1, kLargestBlock);
        else if (from < aheadEnd) block = std::min(aheadEnd - from, kLargestBlock);
        else block = from == lastBlockEnd ? std::min(block * 2, kLargestBlock) : kFirstBlock;
        // Rows as wide as those read so far: a block fills at most half the budget.
        if (!held.empty() && !data.empty()) {
            const std::size_t perRow = std::max<std::size_t>(1, data.size() / held.size());
            block = std::clamp<std::size_t>(budget / 2 / perRow, 1, block);
        }
        std::vector<std::size_t> want{from};
        if (hinted) {
            // The rows the caller visits next, wherever they lie: not those after it.
            for (std::size_t r : visitNext)
                if (want.size() < block && r != from && rowStart[r] == kUnread) want.push_back(r);
            std::sort(want.begin(), want.end());
            lastBlockEnd = kUnread;
        } else {
            std::size_t j = from + 1;
            for (; j < rowStart.size() && want.size() < block; ++j)
                if (rowStart[j] == kUnread) want.push_back(j);
            lastBlockEnd = j;
        }
        // One read, which may end after its time wherever the row asked for falls in
        // the others' order: that row is then read on its own.
        if (readRows(want, want.size() > 1)) {
            if (rowStart[from] == kUnread) readRows({from}, false);
            want.erase(std::remove_if(want.begin(), want.end(), [&](std::size_t r) { return rowStart[r] == kUnread; }),
                       want.end());
        }
        trim(want, hinted ? from : kUnread);
    }

    // The statement that reads rows by their own keys (bound as one JSON array, :keys),
    // with the query's condition when kept: one text for every block, so that the
    // connection prepares it once (KeptStatement); `narrow`: the columns read only.
    const std::string& readSql(bool narrow) {
        std::string& sql = narrow ? narrowReadSql : wideReadSql;
        if (!sql.empty()) return sql;
        sql = narrow ? narrowSelect + rowsSql + " WHERE " : rowsSql + " WHERE ";
        // The condition in a form no index can serve, so that the rows are still looked
        // up by their keys (an index on a column it compares would read every row that
        // the index narrows to, for each block).
        if (!rowsCondition.empty()) sql += "coalesce((" + rowsCondition + "), 0) AND ";
        sql += keyRefs[ownKey] + " IN (SELECT value FROM json_each(:keys))";
        if (narrow) sql += ")";
        return sql;
    }

    // Every row's position by its own key, for a query over several tables (see
    // readRows); made when first needed, dropped when the keys change.
    std::unordered_multimap<std::int64_t, std::size_t> byOwnKey;
    void keysChanged() { byOwnKey.clear(); }
    // Whether some row of the recordset has exactly these keys.
    bool someRowHas(const std::int64_t* tuple) {
        if (byOwnKey.empty())
            for (std::size_t j = 0; j < rowStart.size(); ++j) byOwnKey.emplace(keys[j * arity + ownKey], j);
        const auto range = byOwnKey.equal_range(tuple[ownKey]);
        for (auto it = range.first; it != range.second; ++it)
            if (std::equal(tuple, tuple + arity, keys.begin() + static_cast<std::ptrdiff_t>(it->second * arity)))
                return true;
        return false;
    }

    // The statement's row as the cells of a row of ours, appended to `out`.
    void appendRow(std::string& out, sqlite3_stmt* st, bool narrow) {
        const ColumnsHeld columnsHeld(st);
        if (!narrow) {
            for (int c = 0; c < fieldCount; ++c) appendCell(out, st, c, c);
            return;
        }
        std::size_t next = 0;
        for (int c = 0; c < fieldCount; ++c) {
            if (next < readColumns.size() && readColumns[next] == c)
                appendCell(out, st, static_cast<int>(next++), c);
            else
                out.push_back(static_cast<char>(TNull));
        }
    }

    // Reads `rows` (unread, by key) in one statement; when `mayCut`, it ends after
    // internal::pieceTime() and true is returned, the rows not reached left unread. A row
    // is looked up by its own key (Translation::ownKey) and read as its join finds it
    // now: another row joined to it in place of the one its keys name (a subject's
    // customer corrected) is still the row. Where the join gives one row of its own
    // table several times, the joined rows' keys tell which is which; one of them that
    // no longer joins is matched, if anything, by a row of that own key that no other
    // row of the recordset names. A row not found (deleted since the keys were read,
    // or, with rowsCondition, no longer meeting the query's condition) reads as Null.
    bool readRows(const std::vector<std::size_t>& rows, bool mayCut) {
        const bool narrow = !readColumns.empty() && !narrowSelect.empty();
        const int keyColumn = narrow ? static_cast<int>(readColumns.size()) : rowsKeyColumn;
        std::unordered_multimap<std::int64_t, std::size_t> byOwn;
        std::vector<std::int64_t> own;
        own.reserve(rows.size());
        for (std::size_t j : rows) {
            const std::int64_t k = keys[j * arity + ownKey];
            byOwn.emplace(k, j);
            own.push_back(k);
        }
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        std::string list = "[";
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (i) list += ',';
            list += std::to_string(own[i]);
        }
        list += ']';

        KeptStatement st(*cn->impl(), readSql(narrow));
        const int keysAt = sqlite3_bind_parameter_index(st.get(), ":keys");
        for (int i = 1; i <= sqlite3_bind_parameter_count(st.get()); ++i)
            if (i != keysAt && static_cast<std::size_t>(i) <= params.size())
                bindValue(st.get(), i, params[static_cast<std::size_t>(i - 1)]);
        sqlite3_bind_text(st.get(), keysAt, list.data(), static_cast<int>(list.size()), SQLITE_STATIC);

        // Rows found whose keys name none of `rows`: another row joined to one of them.
        std::string spare;
        struct Spare {
            std::vector<std::int64_t> keys;
            std::size_t from, to;  // its cells in `spare`
            bool taken = false;
        };
        std::vector<Spare> spares;
        std::vector<std::int64_t> found(arity);
        // One read of the file, ended (when it may be) once it has read for a while:
        // the rows it did not reach are read when visited, so that a block never keeps
        // another user's save waiting long (a slow disk, a busy processor).
        const auto started = std::chrono::steady_clock::now();
        bool cut = false;
        while (st.step()) {
            if (const auto& hook = blockRowHook()) hook();
            if (mayCut && std::chrono::steady_clock::now() - started >= internal::pieceTime()) {
                cut = true;
                break;
            }
            ++rowsReadCounter;
            for (std::size_t k = 0; k < arity; ++k) {
                const int c = keyColumn + static_cast<int>(k);
                found[k] = sqlite3_column_type(st.get(), c) == SQLITE_NULL ? kNoKey : sqlite3_column_int64(st.get(), c);
            }
            const auto range = byOwn.equal_range(found[ownKey]);
            bool taken = false;
            for (auto it = range.first; it != range.second && !taken; ++it) {
                const std::size_t j = it->second;
                // A row once not found stays so: its rowid may be another row's now.
                if (rowStart[j] != kUnread || isGone(j) ||
                    !std::equal(found.begin(), found.end(), keys.begin() + static_cast<std::ptrdiff_t>(j * arity)))
                    continue;
                rowStart[j] = data.size();
                held.push_back(j);
                appendRow(data, st.get(), narrow);
                taken = true;
            }
            if (!taken && arity > 1 && range.first != range.second) {
                const std::size_t from = spare.size();
                appendRow(spare, st.get(), narrow);
                spares.push_back({found, from, spare.size()});
            }
        }
        if (!cut)
            for (std::size_t j : rows) {
                if (rowStart[j] != kUnread || isGone(j)) continue;
                const std::int64_t k = keys[j * arity + ownKey];
                for (Spare& sp : spares) {
                    if (sp.taken || sp.keys[ownKey] != k || someRowHas(sp.keys.data())) continue;
                    sp.taken = true;
                    rowStart[j] = data.size();
                    held.push_back(j);
                    data.append(spare, sp.from, sp.to - sp.from);
                    break;
                }
            }
        // A row deleted since the keys were read shows as Null.
        for (std::size_t j : rows)
            if (!cut && rowStart[j] == kUnread) {
                if (gone.size() <= j) gone.resize(rowStart.size());
                gone[j] = true;
                rowStart[j] = data.size();
                held.push_back(j);
                for (int c = 0; c < fieldCount; ++c) data.push_back(static_cast<char>(TNull));
            }
        return cut;
    }

    bool isGone(std::size_t row) const { return row < gone.size() && gone[row]; }

    // Bytes of the row starting at `start`.
    std::size_t rowLength(std::size_t start) const {
        if (fieldCount == 0) return 0;
        const char* p = nullptr;
        std::uint32_t len = 0;
        cell(start, fieldCount - 1, p, len);
        return static_cast<std::size_t>(p - (data.data() + start)) + len;
    }

    // Over the budget: keeps the rows just read (`current`, sorted), the pinned ones
    // and the held rows nearest to them up to half the budget, so that the next
    // drop is a while away; the others read again when visited. The values move
    // into a buffer of their own size (an edit's old values go with it).
    // `from`: the row asked for, when the caller said which rows it visits next
    // (willVisit): those from it on are kept before any other.
    void trim(const std::vector<std::size_t>& current, std::size_t from = kUnread) {
        if (data.size() <= budget || current.empty()) return;
        const std::size_t centre = current.front();
        std::vector<std::size_t> keep = current;
        std::unordered_set<std::size_t> keeping(current.begin(), current.end());
        keeping.insert(pinned.begin(), pinned.end());
        std::size_t bytes = 0;
        for (std::size_t r : current) bytes += rowLength(rowStart[r]);
        for (std::size_t r : pinned) bytes += rowLength(rowStart[r]);
        const auto next = from == kUnread ? visitNext.end() : std::find(visitNext.begin(), visitNext.end(), from);
        for (auto it = next; it != visitNext.end(); ++it) {
            const std::size_t r = *it;
            if (rowStart[r] == kUnread || keeping.count(r)) continue;
            const std::size_t n = rowLength(rowStart[r]);
            if (bytes + n > budget / 2) break;
            bytes += n;
            keep.push_back(r);
            keeping.insert(r);
        }
        std::vector<std::pair<std::size_t, std::size_t>> byDistance;  // distance, row
        byDistance.reserve(held.size());
        for (std::size_t r : held) {
            if (keeping.count(r)) continue;
            byDistance.emplace_back(r > centre ? r - centre : centre - r, r);
        }
        std::sort(byDistance.begin(), byDistance.end());
        for (const auto& [distance, r] : byDistance) {
            const std::size_t n = rowLength(rowStart[r]);
            if (bytes + n > budget / 2) {
                rowStart[r] = kUnread;
                continue;
            }
            bytes += n;
            keep.push_back(r);
        }
        // The rows kept move down in the buffer in the order they stand in it, each to
        // where the one before it ends: the buffer keeps its room for the rows read next
        // (a long pass would otherwise grow a new one after every drop).
        std::vector<std::size_t> byStart(keep);
        byStart.insert(byStart.end(), pinned.begin(), pinned.end());
        std::sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) { return rowStart[a] < rowStart[b]; });
        byStart.erase(std::unique(byStart.begin(), byStart.end()), byStart.end());
        std::size_t end = 0;
        for (std::size_t r : byStart) {
            const std::size_t start = rowStart[r];
            const std::size_t n = rowLength(start);
            if (start != end) std::memmove(data.data() + end, data.data() + start, n);
            rowStart[r] = end;
            end += n;
        }
        data.resize(end);
        held = std::move(keep);
    }

    // Row `row` was written here (read back from the table; `added`: a new row).
    // With fields the table does not give back as they were shown it stays;
    // otherwise it may be dropped and read again like any other (an edited row is
    // held already: it was read to be edited).
    void written(std::size_t row, bool added) {
        if (!keyed) return;
        if (!writtenKept) {
            if (added) held.push_back(row);
            trim({row});
            return;
        }
        const auto it = std::find(held.begin(), held.end(), row);
        if (it != held.end()) held.erase(it);
        if (std::find(pinned.begin(), pinned.end(), row) == pinned.end()) pinned.push_back(row);
    }

    // Row `row` was deleted: the rows after it move up.
    void forget(std::size_t row) {
        // The rows the caller said it visits next were named by positions that moved.
        visitNext.clear();
        for (auto* list : {&held, &pinned}) {
            list->erase(std::remove(list->begin(), list->end(), row), list->end());
            for (std::size_t& r : *list)
                if (r > row) --r;
        }
    }

    // Only these columns from now on (none: all). The rows held are dropped (those
    // edited here stay), so that no row is read one way and used the other.
    void setReadColumns(std::vector<int> columns) {
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        columns.erase(std::remove_if(columns.begin(), columns.end(), [&](int c) { return c < 0 || c >= fieldCount; }),
                      columns.end());
        if (!keyed || columns == readColumns) return;
        readColumns = std::move(columns);
        narrowSelect.clear();
        narrowReadSql.clear();
        if (!readColumns.empty()) {
            // The columns by name over the full row query: only where every name is its own.
            QSet<QString> seen;
            for (const QString& n : names) seen.insert(n.toCaseFolded());
            if (seen.size() == names.size()) {
                narrowSelect = "SELECT ";
                for (int c : readColumns) narrowSelect += coltypes::quoteName(names[c].toStdString()) + ", ";
                for (std::size_t k = 0; k < arity; ++k)
                    narrowSelect += (k ? ", " : "") + std::string("\"__key") + std::to_string(k) + "__\"";
                narrowSelect += " FROM (";
            }
        }
        for (std::size_t r : held) rowStart[r] = kUnread;
        held.clear();
        std::string kept;
        for (std::size_t r : pinned) {
            const std::size_t start = rowStart[r];
            const std::size_t n = rowLength(start);
            rowStart[r] = kept.size();
            kept.append(data, start, n);
        }
        data = std::move(kept);
    }

    void appendCell(sqlite3_stmt* st, int col) { appendCell(data, st, col, col); }
    // The statement's column `col` as the cell of field `field`, appended to `data`.
    void appendCell(std::string& out, sqlite3_stmt* st, int col, int field) const {
        switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            out.push_back(static_cast<char>(TNull));
            return;
        case SQLITE_INTEGER: {
            out.push_back(static_cast<char>(TInt));
            const std::int64_t v = sqlite3_column_int64(st, col);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            return;
        }
        case SQLITE_FLOAT: {
            out.push_back(static_cast<char>(TReal));
            const double v = sqlite3_column_double(st, col);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            return;
        }
        default: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            const int n = sqlite3_column_bytes(st, col);
            const std::size_t c = static_cast<std::size_t>(field);
            Tag tag = TText;
            if ((kinds[c] == coltypes::Kind::DateTime &&
                 (internal::looksLikeStoredDateTime(t, n) || looksLikeStoredDate(t, n))) ||
                (untyped[c] && internal::looksLikeStoredDateTime(t, n)))
                tag = TDate;
            out.push_back(static_cast<char>(tag));
            const std::uint32_t len = static_cast<std::uint32_t>(n);
            out.append(reinterpret_cast<const char*>(&len), sizeof len);
            out.append(t ? t : "", static_cast<std::size_t>(n));
            return;
        }
        }
    }

    void appendValue(const Value& v) {
        switch (v.type()) {
        case Value::Type::Null: data.push_back(static_cast<char>(TNull)); return;
        case Value::Type::Integer: {
            data.push_back(static_cast<char>(TInt));
            const std::int64_t x = std::get<std::int64_t>(v.raw());
            data.append(reinterpret_cast<const char*>(&x), sizeof x);
            return;
        }
        case Value::Type::Real: {
            data.push_back(static_cast<char>(TReal));
            const double x = std::get<double>(v.raw());
            data.append(reinterpret_cast<const char*>(&x), sizeof x);
            return;
        }
        case Value::Type::Text:
        case Value::Type::DateTime: {
            const bool date = v.type() == Value::Type::DateTime;
            const QByteArray t = date ? internal::storedDateTimeText(std::get<QDateTime>(v.raw()))
                                      : std::get<QString>(v.raw()).toUtf8();
            data.push_back(static_cast<char>(date ? TDate : TText));
            const std::uint32_t len = static_cast<std::uint32_t>(t.size());
            data.append(reinterpret_cast<const char*>(&len), sizeof len);
            data.append(t.constData(), static_cast<std::size_t>(t.size()));
            return;
        }
        }
    }

    // The cell `index` of the row starting at `start`: its tag, bytes and length.
    Tag cell(std::size_t start, int index, const char*& bytes, std::uint32_t& length) const {
        const char* p = data.data() + start;
        for (int i = 0;; ++i) {
            const Tag tag = static_cast<Tag>(*p++);
            std::uint32_t len = 0;
            switch (tag) {
            case TNull: break;
            case TInt:
            case TReal: len = 8; break;
            case TText:
            case TDate:
                std::memcpy(&len, p, sizeof len);
                p += sizeof len;
                break;
            }
            if (i == index) {
                bytes = p;
                length = len;
                return tag;
            }
            p += len;
        }
    }

    Value decode(std::size_t start, int index) const {
        const char* p = nullptr;
        std::uint32_t len = 0;
        switch (cell(start, index, p, len)) {
        case TNull: return Value();
        case TInt: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            return Value(static_cast<long long>(v));
        }
        case TReal: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return Value(v);
        }
        case TText: return Value(QString::fromUtf8(p, static_cast<qsizetype>(len)));
        case TDate: {
            const QDateTime t = parseStored(p, static_cast<int>(len));
            if (t.isValid()) return Value(t);
            return Value(QString::fromUtf8(p, static_cast<qsizetype>(len)));
        }
        }
        return Value();
    }

    int indexOf(const QString& name) const {
        const auto it = byFolded.constFind(fold(name));
        if (it == byFolded.constEnd())
            throw Error(ErrorKind::NoSuchColumn, QStringLiteral("フィールド '%1' が見つかりません。").arg(name));
        return *it;
    }

    void checkOpen() const {
        if (!open) throw notOpen();
    }
    // Open, with the keys read (for what needs the rows' count or positions).
    void ready() {
        checkOpen();
        loadKeys();
    }

    // Reads a statement's rows into the snapshot (rowidColumn < 0: none).
    void readRows(sqlite3_stmt* st, int rowidColumn) {
        const int cols = fieldCount;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw internal::sqliteError(sqlite3_db_handle(st), rc);
            ++rowsReadCounter;
            rowStart.push_back(data.size());
            const ColumnsHeld columnsHeld(st);
            for (int c = 0; c < cols; ++c) appendCell(st, c);
            if (rowidColumn >= 0) rowids.push_back(sqlite3_column_int64(st, rowidColumn));
        }
    }

    void leaveDeleted() { atDeleted = false; }
    void autoUpdate(Recordset& rs) {
        if (edit != EditMode::None) rs.update();
    }
};

Recordset::Recordset() : rowBudget_(kDefaultRowBudget), d_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

void Recordset::open(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params) {
    open(sqlOrTable, cn, params, false);
}

void Recordset::openWhole(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params) {
    open(sqlOrTable, cn, params, true);
}

void Recordset::open(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params, bool whole) {
    close();
    if (!cn.isOpen()) throw Error(ErrorKind::Closed, QStringLiteral("データベースが開かれていません。"));
    Connection::Impl* ci = cn.impl();
    ci->refuseIfFailed();
    auto d = std::make_unique<Impl>();
    d->cn = &cn;

    std::string sql;
    int rowidColumn = -1;
    const QString trimmed = sqlOrTable.trimmed();
    std::optional<QString> table;
    if (!trimmed.isEmpty() && !trimmed.contains(QLatin1Char(' ')) && !trimmed.contains(QLatin1Char('\t')) &&
        !trimmed.contains(QLatin1Char('\n'))) {
        QString bare = trimmed;
        if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) bare = bare.mid(1, bare.size() - 2);
        ci->checkSchemaVersion();
        table = ci->table(bare);
    }
    std::shared_ptr<const jet::Translation> tr;
    if (table) {
        d->baseTable = *table;
        const std::string t = coltypes::quoteName(table->toStdString());
        sql = "SELECT *, rowid AS __rowid__ FROM " + t;
        d->keyed = !whole;
        d->keysLoaded = whole;
        d->keysSql = "SELECT rowid FROM " + t + " ORDER BY rowid";
        d->rowsSql = "SELECT *, rowid AS __rowid__, rowid AS __key0__ FROM " + t;
        d->keyRefs = {"rowid"};
    } else {
        tr = ci->translation(sqlOrTable);
        if (tr->kind != jet::StatementKind::Select)
            throw Error(ErrorKind::Syntax, QStringLiteral("行を返す SELECT ステートメントではありません。"));
        sql = tr->sql;
        d->baseTable = tr->baseTable;
        // A query with parameters is read by key for a report's levels only: elsewhere
        // such a query looks up a few rows, which one read gives sooner.
        if (!tr->keysSql.empty() && (params.empty() || keysInPieces_) && !whole) {
            if (static_cast<int>(params.size()) < tr->parameterCount)
                throw Error(ErrorKind::Syntax, QStringLiteral("パラメーターが足りません。%1 個のパラメーターが必要です。")
                                                   .arg(tr->parameterCount));
            d->keyed = true;
            d->params = params;
            d->scan.params = params;
            d->keysSql = tr->keysSql;
            d->rowsSql = tr->rowsSql;
            if (rowsMeetCondition_) d->rowsCondition = tr->rowsCondition;
            d->keyRefs = tr->keyRefs;
            d->ownKey = static_cast<std::size_t>(tr->ownKey);
            d->scan.sql = tr->scanSql.empty() && keysInPieces_ ? tr->piecesScanSql : tr->scanSql;
            d->scan.wholeToo = tr->scanSorts;
            d->scan.terms = tr->orderTerms;
            d->scan.split = tr->scanSplit;
            d->scan.splitTable = tr->scanSplitTable;
            d->scan.splitCount = tr->scanSplitCount;
            d->scan.blockSql = tr->blockSql;
            d->scan.blockStaleSql = tr->blockStaleSql;
            d->scan.blockRowsSql = tr->blockRowsSql;
            d->scan.blockMarkSql = tr->blockMarkSql;
            d->scan.termSql = tr->termSql;
            d->scan.blockKept = tr->blockKept;
            d->scan.blockKeys = tr->blockKeys;
            d->scan.blockKeptColumns = tr->blockKeptColumns;
        }
    }

    // The result's columns, from the full query (prepared, not run).
    Statement st(ci->db, sql);
    const int cols = sqlite3_column_count(st.get());
    const bool hasRowid = table.has_value() || (tr && tr->hasRowid);
    if (hasRowid && cols > 0 &&
        std::strcmp(sqlite3_column_name(st.get(), cols - 1), "__rowid__") == 0) {
        rowidColumn = cols - 1;
        d->fieldCount = cols - 1;
    } else {
        d->fieldCount = cols;
    }
    d->updatable = rowidColumn >= 0 && !d->baseTable.isEmpty();
    const Connection::Impl::TableInfo* base = d->updatable ? ci->info(d->baseTable) : nullptr;
    for (int i = 0; i < d->fieldCount; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st.get(), i));
        d->names << name;
        const QString key = fold(name);
        if (!d->byFolded.contains(key)) d->byFolded.insert(key, i);
        const char* decl = sqlite3_column_decltype(st.get(), i);
        d->kinds.push_back(coltypes::kindOfDeclared(decl ? decl : ""));
        d->untyped.push_back(decl == nullptr || *decl == 0);
        QString origin;
        if (base) {
            const char* ot = sqlite3_column_table_name(st.get(), i);
            const char* oc = sqlite3_column_origin_name(st.get(), i);
            if (ot && oc && QString::fromUtf8(ot) == d->baseTable) origin = QString::fromUtf8(oc);
        }
        d->origin.push_back(origin);
        if (origin.isEmpty()) d->writtenKept = true;
    }
    d->budget = static_cast<std::size_t>(rowBudget_);
    d->keysInPieces = keysInPieces_ || searchKeysInPieces_;
    d->unsplitInPieces = keysInPieces_;
    if (d->keyed) {
        d->arity = d->keyRefs.size();
        d->rowsKeyColumn = cols;  // the keys follow the full query's columns
        d->open = true;
        if (d->keysLoaded) {
            d->keysLoaded = false;
            d->loadKeysOf(d->keysSql);
        }
    } else {
        st.bind(params);
        d->readRows(st.get(), rowidColumn);
        d->open = true;
        d->pos = d->count() > 0 ? 0 : d->count();
    }
    d_ = std::move(d);
}

void Recordset::close() {
    d_ = std::make_unique<Impl>();
    d_->budget = static_cast<std::size_t>(rowBudget_);
}

bool Recordset::isOpen() const { return d_->open; }

bool Recordset::eof() const {
    d_->ready();
    return d_->pos >= d_->count();
}

bool Recordset::bof() const {
    d_->ready();
    return d_->pos < 0 || d_->count() == 0;
}

void Recordset::moveFirst() {
    d_->ready();
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    d_->pos = d_->count() > 0 ? 0 : d_->count();
}

void Recordset::moveLast() {
    d_->ready();
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    d_->pos = d_->count() > 0 ? d_->count() - 1 : d_->count();
}

void Recordset::moveNext() {
    d_->ready();
    d_->autoUpdate(*this);
    if (d_->atDeleted) {  // the rows after a deleted one moved up already
        d_->atDeleted = false;
        return;
    }
    if (d_->pos >= d_->count()) throw noCurrentRow();
    ++d_->pos;
}

void Recordset::movePrevious() {
    d_->ready();
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    if (d_->pos < 0) throw noCurrentRow();
    --d_->pos;
    if (d_->count() == 0) d_->pos = -1;
}

void Recordset::move(long long n) {
    d_->ready();
    d_->autoUpdate(*this);
    if (d_->atDeleted) {
        d_->atDeleted = false;
        if (n > 0) --n;
    }
    long long p = d_->pos + n;
    if (p < 0) p = -1;
    if (p > d_->count()) p = d_->count();
    d_->pos = p;
}

long long Recordset::recordCount() const {
    d_->ready();
    return d_->count();
}

void Recordset::setPageSize(long long n) {
    if (n < 1) throw Error(ErrorKind::Other, QStringLiteral("ページサイズは 1 以上にしてください。"));
    d_->pageSize = n;
}

long long Recordset::pageSize() const { return d_->pageSize; }

long long Recordset::pageCount() const {
    d_->ready();
    return (d_->count() + d_->pageSize - 1) / d_->pageSize;
}

void Recordset::setAbsolutePage(long long page) {
    d_->ready();
    if (page < 1) throw Error(ErrorKind::Other, QStringLiteral("ページ番号が正しくありません。"));
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    const long long p = (page - 1) * d_->pageSize;
    d_->pos = p < d_->count() ? p : d_->count();
}

long long Recordset::absolutePage() const {
    d_->ready();
    if (d_->pos < 0 || d_->count() == 0) return kPosBof;
    if (d_->pos >= d_->count()) return kPosEof;
    return d_->pos / d_->pageSize + 1;
}

long long Recordset::absolutePosition() const {
    d_->ready();
    if (d_->pos < 0 || d_->count() == 0) return kPosBof;
    if (d_->pos >= d_->count()) return kPosEof;
    return d_->pos + 1;
}

void Recordset::setAbsolutePosition(long long pos) {
    d_->ready();
    if (pos < 1) throw Error(ErrorKind::Other, QStringLiteral("レコードの位置が正しくありません。"));
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    d_->pos = pos - 1 < d_->count() ? pos - 1 : d_->count();
}

void Recordset::readAhead(long long rows) {
    d_->ready();
    if (rows < 1 || d_->pos < 0) return;
    d_->aheadEnd = static_cast<std::size_t>(std::min(d_->pos + rows, d_->count()));
}

void Recordset::willVisit(std::span<const int> rows) {
    d_->ready();
    d_->visitNext.clear();
    for (int r : rows)
        if (r >= 0 && r < d_->count()) d_->visitNext.push_back(static_cast<std::size_t>(r));
}

int Recordset::fieldCount() const {
    d_->checkOpen();
    return d_->fieldCount;
}

QString Recordset::fieldName(int i) const {
    d_->checkOpen();
    if (i < 0 || i >= d_->fieldCount)
        throw Error(ErrorKind::NoSuchColumn, QStringLiteral("フィールド %1 番が見つかりません。").arg(i));
    return d_->names[i];
}

bool Recordset::hasField(const QString& name) const {
    d_->checkOpen();
    return d_->byFolded.contains(fold(name));
}

Value Recordset::field(const QString& name) const {
    d_->checkOpen();
    return field(d_->indexOf(name));
}

Value Recordset::field(int index) const {
    d_->checkOpen();
    if (index < 0 || index >= d_->fieldCount)
        throw Error(ErrorKind::NoSuchColumn, QStringLiteral("フィールド %1 番が見つかりません。").arg(index));
    if (d_->edit != Impl::EditMode::None) {
        const auto& b = d_->buffer[static_cast<std::size_t>(index)];
        if (b) return *b;
        if (d_->edit == Impl::EditMode::Add) return Value();
    }
    if (!d_->keysLoaded && d_->pendingAdd) return d_->decode(d_->pendingStart, index);
    d_->ready();
    if (!d_->hasRow()) throw noCurrentRow();
    return d_->decode(d_->startOf(static_cast<std::size_t>(d_->pos)), index);
}

Value Recordset::fieldAt(long long position, int index) {
    d_->ready();
    if (d_->edit == Impl::EditMode::None && position >= 1 && position <= d_->count() && index >= 0 &&
        index < d_->fieldCount)
        return d_->decode(d_->startOf(static_cast<std::size_t>(position - 1)), index);
    // Past the rows, a column it does not have, a row being edited: as field() says.
    setAbsolutePosition(position);
    return field(index);
}

std::optional<std::string_view> Recordset::textBytesAt(long long position, int index) {
    d_->ready();
    if (d_->edit != Impl::EditMode::None || position < 1 || position > d_->count() || index < 0 ||
        index >= d_->fieldCount)
        return std::nullopt;
    const char* p = nullptr;
    std::uint32_t len = 0;
    if (d_->cell(d_->startOf(static_cast<std::size_t>(position - 1)), index, p, len) != TText) return std::nullopt;
    return std::string_view(p, len);
}

bool Recordset::rowGone() const {
    d_->checkOpen();
    if (d_->edit == Impl::EditMode::Add || (!d_->keysLoaded && d_->pendingAdd)) return false;
    d_->ready();
    if (!d_->hasRow()) throw noCurrentRow();
    if (!d_->keyed) return false;
    const auto row = static_cast<std::size_t>(d_->pos);
    d_->startOf(row);
    return d_->isGone(row);
}

QString Recordset::fieldText(int index) const { return fieldText(index, false); }

QString Recordset::stampText(int index) const { return fieldText(index, true); }

QString Recordset::fieldText(int index, bool keepMs) const {
    d_->checkOpen();
    if (index < 0 || index >= d_->fieldCount || d_->edit != Impl::EditMode::None ||
        (!d_->keysLoaded && d_->pendingAdd))
        return field(index).toString();
    d_->ready();
    if (!d_->hasRow()) throw noCurrentRow();
    const char* p = nullptr;
    std::uint32_t len = 0;
    const Tag tag = d_->cell(d_->startOf(static_cast<std::size_t>(d_->pos)), index, p, len);
    if (tag == TText) return QString::fromUtf8(p, static_cast<qsizetype>(len));
    if (tag != TDate) return d_->decode(d_->startOf(static_cast<std::size_t>(d_->pos)), index).toString();
    return storedDateText(p, static_cast<int>(len), keepMs);
}

long long Recordset::rowsRead() { return rowsReadCounter; }

void Recordset::setRowBudget(long long bytes) {
    rowBudget_ = std::max(bytes, 0LL);
    d_->budget = static_cast<std::size_t>(rowBudget_);
}

void Recordset::setKeysInPieces(bool on) { keysInPieces_ = on; }
void Recordset::setRowsMeetCondition(bool on) { rowsMeetCondition_ = on; }
void Recordset::setSearchKeysInPieces(bool on) { searchKeysInPieces_ = on; }

long long Recordset::heldBytes() const { return static_cast<long long>(d_->data.size()); }

void Recordset::setColumnsRead(const std::vector<int>& columns) {
    d_->checkOpen();
    d_->setReadColumns(columns);
}

// ---- editing -------------------------------------------------------------

bool Recordset::editing() const { return d_->edit != Impl::EditMode::None; }

void Recordset::addNew() {
    d_->checkOpen();
    if (!d_->updatable) throw Error(ErrorKind::Other, QStringLiteral("この Recordset は更新できません。"));
    d_->autoUpdate(*this);
    d_->leaveDeleted();
    d_->posBeforeAdd = d_->pos;
    d_->edit = Impl::EditMode::Add;
    d_->buffer.assign(static_cast<std::size_t>(d_->fieldCount), std::nullopt);
}

void Recordset::setField(const QString& name, const Value& v) {
    d_->checkOpen();
    const int i = d_->indexOf(name);
    if (!d_->updatable) throw Error(ErrorKind::Other, QStringLiteral("この Recordset は更新できません。"));
    if (d_->origin[static_cast<std::size_t>(i)].isEmpty())
        throw Error(ErrorKind::Other, QStringLiteral("フィールド '%1' は更新できません。").arg(name));
    if (d_->edit == Impl::EditMode::None) {
        d_->ready();
        if (!d_->hasRow()) throw noCurrentRow();
        d_->edit = Impl::EditMode::Edit;
        d_->buffer.assign(static_cast<std::size_t>(d_->fieldCount), std::nullopt);
    }
    Value value = v;
    // Text written to a date/time column becomes a date/time (the stored form sorts).
    if (d_->kinds[static_cast<std::size_t>(i)] == coltypes::Kind::DateTime && v.type() == Value::Type::Text)
        value = Value(v.toDateTime());
    d_->buffer[static_cast<std::size_t>(i)] = value;
}

void Recordset::cancelUpdate() {
    d_->checkOpen();
    if (d_->edit == Impl::EditMode::Add) d_->pos = d_->posBeforeAdd;
    d_->edit = Impl::EditMode::None;
    d_->buffer.clear();
}

void Recordset::update() {
    d_->checkOpen();
    Impl& d = *d_;
    if (d.edit == Impl::EditMode::None) return;
    if (!d.cn || !d.cn->isOpen()) throw Error(ErrorKind::Closed, QStringLiteral("データベースが開かれていません。"));
    d.cn->impl()->refuseIfFailed();
    sqlite3* db = d.cn->handle();
    const std::string table = coltypes::quoteName(d.baseTable.toStdString());

    // Several fields may name one base column (an alias and the column): the last set wins.
    std::vector<QString> cols;
    std::vector<Value> vals;
    std::vector<coltypes::Kind> colKinds;
    for (int i = 0; i < d.fieldCount; ++i) {
        const auto& b = d.buffer[static_cast<std::size_t>(i)];
        if (!b) continue;
        const QString& o = d.origin[static_cast<std::size_t>(i)];
        bool replaced = false;
        for (std::size_t k = 0; k < cols.size(); ++k)
            if (cols[k] == o) {
                vals[k] = *b;
                replaced = true;
            }
        if (!replaced) {
            cols.push_back(o);
            vals.push_back(*b);
            colKinds.push_back(d.kinds[static_cast<std::size_t>(i)]);
        }
    }

    // A number beyond its whole-number column is refused with the column's name and
    // range, which the database's own refusal ("オーバーフローしました。") does not give.
    for (std::size_t k = 0; k < cols.size(); ++k) {
        std::int64_t low = 0, high = 0;
        switch (colKinds[k]) {
        case coltypes::Kind::Long: low = INT32_MIN, high = INT32_MAX; break;
        case coltypes::Kind::Short: low = INT16_MIN, high = INT16_MAX; break;
        case coltypes::Kind::Byte: low = 0, high = 255; break;
        default: continue;
        }
        const Value& v = vals[k];
        if (v.isNull()) continue;
        double number = 0;
        try {
            number = v.type() == Value::Type::Integer ? static_cast<double>(v.toInt()) : v.toDouble();
        } catch (const Error&) {
            continue;  // not a number: the type check refuses it
        }
        if (number >= static_cast<double>(low) && number <= static_cast<double>(high)) continue;
        throw Error(ErrorKind::Overflow,
                    QStringLiteral("フィールド '%1' には %2 から %3 までの数値しか格納できません（入力は %4）。"
                                   "値を小さくしてください。")
                        .arg(cols[k])
                        .arg(low)
                        .arg(high)
                        .arg(v.type() == Value::Type::Text ? v.toString().trimmed() : v.toString()));
    }

    // A text holding half of a character, or longer than its column (characters
    // counted as core::characterCount counts them), is refused with the column's
    // name, which the database's own refusal does not give.
    for (std::size_t k = 0; k < cols.size(); ++k) {
        if (vals[k].type() != Value::Type::Text) continue;
        const QString text = vals[k].toString();
        if (const qsizetype at = core::loneHalfAt(text)) throw halfCharacterInField(cols[k], at);
        const int length = d.cn->textLength(d.baseTable, cols[k]);
        if (length <= 0 || text.size() <= length) continue;
        if (const qsizetype count = core::characterCount(text); count > length)
            throw Error(ErrorKind::TooLong,
                        QStringLiteral("フィールド '%1' には %2 文字までしか格納できません（入力は %3 文字）。"
                                       "文字数を減らしてください。")
                            .arg(cols[k])
                            .arg(length)
                            .arg(count));
    }

    std::int64_t rowid = 0;
    if (d.edit == Impl::EditMode::Add) {
        std::string sql = "INSERT INTO " + table;
        if (cols.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (std::size_t k = 0; k < cols.size(); ++k) {
                if (k) {
                    names += ", ";
                    marks += ", ";
                }
                names += coltypes::quoteName(cols[k].toStdString());
                marks += "?" + std::to_string(k + 1);
            }
            sql += " (" + names + ") VALUES (" + marks + ")";
        }
        Statement st(db, sql);
        st.bind(vals);
        st.step();
        rowid = sqlite3_last_insert_rowid(db);
    } else {
        rowid = d.rowidAt(static_cast<std::size_t>(d.pos));
        if (!cols.empty()) {
            std::string sql = "UPDATE " + table + " SET ";
            for (std::size_t k = 0; k < cols.size(); ++k) {
                if (k) sql += ", ";
                sql += coltypes::quoteName(cols[k].toStdString()) + " = ?" + std::to_string(k + 1);
            }
            sql += " WHERE rowid = ?" + std::to_string(cols.size() + 1);
            vals.emplace_back(static_cast<long long>(rowid));
            Statement st(db, sql);
            st.bind(vals);
            st.step();
        }
    }

    // Read the row back as the table now holds it (AutoNumber, defaults, conversions).
    std::string select = "SELECT ";
    for (int i = 0; i < d.fieldCount; ++i) {
        if (i) select += ", ";
        const QString& o = d.origin[static_cast<std::size_t>(i)];
        select += o.isEmpty() ? std::string("NULL") : coltypes::quoteName(o.toStdString());
    }
    if (d.fieldCount == 0) select += "NULL";
    select += " FROM " + table + " WHERE rowid = ?1";
    Statement st(db, select);
    sqlite3_bind_int64(st.get(), 1, rowid);
    const std::size_t old = d.edit == Impl::EditMode::Edit ? d.startOf(static_cast<std::size_t>(d.pos)) : 0;
    const std::size_t start = d.data.size();
    if (st.step()) {
        for (int c = 0; c < d.fieldCount; ++c) {
            if (d.origin[static_cast<std::size_t>(c)].isEmpty() && d.edit == Impl::EditMode::Edit)
                d.appendValue(d.decode(old, c));  // an expression keeps its value
            else
                d.appendCell(st.get(), c);
        }
        if (d.edit == Impl::EditMode::Add && !d.keysLoaded) {
            // The table's rows are not read for an add: the new row is current until they are.
            d.pendingAdd = true;
            d.pendingRowid = rowid;
            d.pendingStart = start;
        } else if (d.edit == Impl::EditMode::Add) {
            d.rowStart.push_back(start);
            if (d.keyed) {
                d.keys.push_back(rowid);
                d.keysChanged();
            }
            else d.rowids.push_back(rowid);
            d.pos = d.count() - 1;
            d.written(static_cast<std::size_t>(d.pos), true);
        } else {
            d.rowStart[static_cast<std::size_t>(d.pos)] = start;
            d.written(static_cast<std::size_t>(d.pos), false);
        }
    }
    d.edit = Impl::EditMode::None;
    d.buffer.clear();
}

void Recordset::deleteCurrent() {
    d_->checkOpen();
    Impl& d = *d_;
    if (!d.updatable) throw Error(ErrorKind::Other, QStringLiteral("この Recordset は更新できません。"));
    if (d.edit == Impl::EditMode::Add) {
        cancelUpdate();
        return;
    }
    d.ready();
    d.edit = Impl::EditMode::None;
    d.buffer.clear();
    if (!d.hasRow()) throw noCurrentRow();
    d.cn->impl()->refuseIfFailed();
    const std::size_t row = static_cast<std::size_t>(d.pos);
    Statement st(d.cn->handle(), "DELETE FROM " + coltypes::quoteName(d.baseTable.toStdString()) +
                                     " WHERE rowid = ?1");
    sqlite3_bind_int64(st.get(), 1, d.rowidAt(row));
    st.step();
    d.rowStart.erase(d.rowStart.begin() + static_cast<std::ptrdiff_t>(row));
    if (row < d.gone.size()) d.gone.erase(d.gone.begin() + static_cast<std::ptrdiff_t>(row));
    if (d.keyed) d.keys.erase(d.keys.begin() + static_cast<std::ptrdiff_t>(row * d.arity),
                              d.keys.begin() + static_cast<std::ptrdiff_t>((row + 1) * d.arity));
    else d.rowids.erase(d.rowids.begin() + static_cast<std::ptrdiff_t>(row));
    if (d.keyed) {
        d.keysChanged();
        d.forget(row);
    }
    d.atDeleted = true;
}

namespace testing {
void setKeyRowHook(std::function<void()> hook) { internal::keyRowHook() = std::move(hook); }
void setBlockRowHook(std::function<void()> hook) { blockRowHook() = std::move(hook); }
}  // namespace testing

}  // namespace db
