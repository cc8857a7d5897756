#include "platform/db/keysort.h"

#include <QFile>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <sched.h>

#include "platform/db/connection_impl.h"
#include "platform/db/error.h"
#include "platform/db/internal.h"
#include "platform/db/searchblocks.h"
#include "platform/db/snapshot.h"

namespace db::internal {
namespace {

constexpr std::uint32_t kSame = (1u << 29) - 1;  // folds to itself
constexpr int kMaxParts = 8;
constexpr int kPartBusyTimeoutMs = 5000;
// A part connection's page cache: room for the blocks of its part of a table of some
// 100,000 rows on a few processors, so that the next search reads them there, and for
// much of another table's index when each row found is joined (pages are allocated
// only as read).
constexpr const char* kPartCache = "PRAGMA cache_size=-8192";
std::atomic<long long> splitMinimum{50000};
std::atomic<int> partsSet{0};

// SQLite's order of storage classes: Null, numbers, text, blob.
enum Kind : std::uint8_t { kNull, kInt, kReal, kText, kBlob };
// A value kept in a block of search texts is one of these.
static_assert(int(blocks::kNull) == kNull && int(blocks::kInt) == kInt && int(blocks::kReal) == kReal &&
              int(blocks::kText) == kText && int(blocks::kBlob) == kBlob);

struct Cell {
    union {
        std::int64_t i;
        double d;
        std::uint64_t off;  // text or blob: its bytes in the arena (the folded text follows)
    };
    std::uint32_t len = 0;
    std::uint32_t foldLen : 29 = kSame;  // a search holds two or three cells a hit: 16 bytes each
    std::uint32_t kind : 3 = kNull;
};
static_assert(sizeof(Cell) == 16);

int classOf(Kind k) {
    switch (k) {
    case kNull: return 0;
    case kInt:
    case kReal: return 1;
    case kText: return 2;
    case kBlob: return 3;
    }
    return 0;
}

int bytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
    const std::size_t n = std::min(na, nb);
    const int m = n ? std::memcmp(a, b, n) : 0;
    if (m) return m < 0 ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

int numbers(const Cell& a, const Cell& b) {
    if (a.kind == kInt && b.kind == kInt) return a.i == b.i ? 0 : (a.i < b.i ? -1 : 1);
    const long double x = a.kind == kInt ? static_cast<long double>(a.i) : a.d;
    const long double y = b.kind == kInt ? static_cast<long double>(b.i) : b.d;
    return x == y ? 0 : (x < y ? -1 : 1);
}

// A row (of one Found) with its first term's place as two numbers that order rows
// as before() does, or tie: the storage class, then the first 15 bytes of a text
// (folded for a text term); most comparisons of a sort end there.
struct Prefix {
    std::uint64_t hi = 0, lo = 0;
    // When the first term is whole and the second an integer (a date, then an ID):
    // that integer, in the order before() gives it.
    std::uint64_t next = 0;
    std::uint32_t row = 0;
    bool whole = false;  // the first term is all in hi and lo (Null, or a short text without NUL)
    bool hasNext = false;
};

struct Found;
bool before(const Found& a, const Prefix& x, const Found& b, const Prefix& y);

// Whether a text is plainly its own fold: ASCII without capitals, and CJK
// ideographs (a date "2024/06/01(土)"), which fold to themselves whatever follows.
bool foldsToItself(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z') return false;
            ++p;
            continue;
        }
        if ((b & 0xF0) != 0xE0 || end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
        const char32_t cp = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (cp < 0x4E00 || cp >= 0xA000) return false;
        p += 3;
    }
    return true;
}

// The large buffers of a search's rows (see Found), kept from one search for the next
// with their room: a search writes its rows into memory it had already touched, where
// fresh buffers (handed back to the system when the last search freed them, and grown
// by copying while the rows are read) would cost a page fault every few rows, as much
// again as the work on them. Up to kSpareBytes in all; a larger search's are let go.
struct Buffers {
    std::vector<std::int64_t> keys, keysBeside;
    std::vector<Cell> cells, cellsBeside;
    std::string arena;
    std::vector<Prefix> order;

    std::size_t bytes() const {
        return (keys.capacity() + keysBeside.capacity()) * sizeof(std::int64_t) +
               (cells.capacity() + cellsBeside.capacity()) * sizeof(Cell) + arena.capacity() +
               order.capacity() * sizeof(Prefix);
    }
    void clear() {
        keys.clear();
        keysBeside.clear();
        cells.clear();
        cellsBeside.clear();
        arena.clear();
        order.clear();
    }
};
constexpr std::size_t kSpareBytes = std::size_t(64) << 20;

class SpareBuffers {
public:
    // A set of buffers, empty, with the most room there is.
    Buffers take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return {};
        Buffers b = std::move(spare_.back());
        spare_.pop_back();
        bytes_ -= b.bytes();
        return b;
    }
    // Kept for the next search while there is room for it; else freed.
    void give(Buffers&& b) {
        b.clear();
        const std::size_t n = b.bytes();
        if (n == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (bytes_ + n > kSpareBytes) return;
        bytes_ += n;
        spare_.push_back(std::move(b));
        std::sort(spare_.begin(), spare_.end(), [](const Buffers& x, const Buffers& y) { return x.bytes() < y.bytes(); });
    }

private:
    std::mutex mutex_;
    std::vector<Buffers> spare_;  // by their room, the most last
    std::size_t bytes_ = 0;
};
SpareBuffers& spareBuffers() {
    static SpareBuffers* spare = new SpareBuffers;  // (never destroyed: searches may end at exit)
    return *spare;
}

// The rows a scan (or a part of it) found: rowids, and the terms' values.
struct Found {
    Found() {
        Buffers b = spareBuffers().take();
        swapBuffers(b);
    }
    ~Found() {
        Buffers b;
        swapBuffers(b);
        spareBuffers().give(std::move(b));
    }
    Found(Found&&) = default;
    Found& operator=(Found&&) = delete;
    void swapBuffers(Buffers& b) noexcept {
        keys.swap(b.keys);
        keysBeside.swap(b.keysBeside);
        cells.swap(b.cells);
        cellsBeside.swap(b.cellsBeside);
        arena.swap(b.arena);
        order.swap(b.order);
    }

    const KeyScan* scan = nullptr;
    std::vector<std::int64_t> keys;
    std::vector<Cell> cells;
    std::string arena;
    // Where sort() puts the rows in their order (then swapped with keys and cells).
    std::vector<std::int64_t> keysBeside;
    std::vector<Cell> cellsBeside;
    long long rows = 0;
    std::vector<char32_t> cps;
    std::string folded;

    std::size_t terms() const { return scan->terms.size(); }

    // A row of the scan: the rowids, then the terms, from column `from` on.
    void add(sqlite3_stmt* st, int from = 0) {
        ++rows;
        for (int k = from; k < from + scan->arity; ++k)
            keys.push_back(sqlite3_column_type(st, k) == SQLITE_NULL ? std::numeric_limits<std::int64_t>::min()
                                                                     : sqlite3_column_int64(st, k));
        for (std::size_t t = 0; t < terms(); ++t) {
            const int col = from + scan->arity + static_cast<int>(t);
            switch (sqlite3_column_type(st, col)) {
            case SQLITE_NULL: addCell(t, kNull); break;
            case SQLITE_INTEGER: addCell(t, kInt, sqlite3_column_int64(st, col)); break;
            case SQLITE_FLOAT: addCell(t, kReal, 0, sqlite3_column_double(st, col)); break;
            case SQLITE_TEXT:
                addCell(t, kText, 0, 0, reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                break;
            default:
                addCell(t, kBlob, 0, 0, static_cast<const char*>(sqlite3_column_blob(st, col)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                break;
            }
        }
    }

    // Room for about `more` rows more, made before a piece of a read in pieces: a
    // large buffer grown while a piece reads would be copied (and its new pages
    // touched) while the piece holds the file's lock.
    void roomFor(std::size_t more) {
        const auto grow = [](auto& v, std::size_t need) {
            if (v.capacity() < need) v.reserve(std::max(need, v.capacity() * 2));
        };
        grow(keys, keys.size() + more * static_cast<std::size_t>(scan->arity));
        grow(cells, cells.size() + more * terms());
        grow(arena, arena.size() + more * (rows > 0 ? arena.size() / static_cast<std::size_t>(rows) + 1 : 32));
    }

    void addCell(std::size_t t, Kind kind, std::int64_t i = 0, double d = 0, const char* p = nullptr, std::size_t n = 0) {
        Cell c;
        c.i = 0;
        c.kind = kind;
        switch (kind) {
        case kNull: break;
        case kInt: c.i = i; break;
        case kReal: c.d = d; break;
        case kText:
        case kBlob: {
            const std::string_view bytes(p ? p : "", p ? n : 0);
            c.off = arena.size();
            c.len = static_cast<std::uint32_t>(bytes.size());
            arena.append(bytes);
            if (kind == kText && scan->terms[t].text) foldInto(c, bytes);
            break;
        }
        }
        cells.push_back(c);
    }

    // A row of blockSql for a block (not a stale block's row): the rows of the block
    // the filter holds for, with their kept values (or their terms read by `lookup`,
    // scan->termSql). False, adding nothing, when the row does not read as a block
    // (jet_block_like gave Null hits, or its kept values are not as the scan expects).
    bool addBlock(sqlite3_stmt* st, sqlite3_stmt* lookup) {
        if (sqlite3_column_type(st, 3) == SQLITE_NULL) return false;
        const std::uint64_t hits = static_cast<std::uint64_t>(sqlite3_column_int64(st, 3));
        if (!hits) return true;
        const std::int64_t block = sqlite3_column_int64(st, 0);
        const std::uint64_t present = static_cast<std::uint64_t>(sqlite3_column_int64(st, 1));
        const std::int64_t first = static_cast<std::int64_t>(static_cast<std::uint64_t>(block) << blocks::kShift);
        if (lookup) {
            // The rows found, each once for each of the rows joined to it.
            sqlite3_reset(lookup);
            sqlite3_bind_int64(lookup, 1, first);
            sqlite3_bind_int64(lookup, 2, first + (blocks::kRows - 1));
            sqlite3_bind_int64(lookup, 3, static_cast<std::int64_t>(hits));
            int rc;
            while ((rc = sqlite3_step(lookup)) == SQLITE_ROW) add(lookup);
            if (rc != SQLITE_DONE) throw internal::sqliteError(sqlite3_db_handle(lookup), rc);
            return true;
        }
        // The kept values (jet_block_like has read the whole row as a block, with this
        // mask): as many a row as the scan reads.
        const std::size_t kept = static_cast<std::size_t>(scan->blockKeptColumns);
        std::vector<blocks::Kept>& values = keptValues;
        if (values.size() < kept * blocks::kRows) values.resize(kept * blocks::kRows);
        if ((hits & ~present) ||
            !blocks::readKeptRows(block, present, static_cast<const unsigned char*>(sqlite3_column_blob(st, 2)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 2)), static_cast<int>(kept),
                                  values.data(), hits))
            return false;
        const int n = __builtin_popcountll(present);
        std::int64_t rowids[blocks::kRows];
        for (int i = 0, bit = 0; i < n; ++i, ++bit) {
            while (!(present & (std::uint64_t(1) << bit))) ++bit;
            rowids[i] = first | bit;
        }
        for (int i = 0; i < n; ++i) {
            if (!(hits & (std::uint64_t(1) << blocks::bitOf(rowids[i])))) continue;
            ++rows;
            const blocks::Kept* row = &values[std::size_t(i) * kept];
            for (const int key : scan->blockKeys) {
                const blocks::Kept* x = key >= 0 ? &row[static_cast<std::size_t>(key)] : nullptr;
                keys.push_back(!x ? rowids[i] : x->tag == blocks::kInt ? x->i : std::numeric_limits<std::int64_t>::min());
            }
            for (std::size_t t = 0; t < terms(); ++t) {
                const blocks::Kept& x = row[static_cast<std::size_t>(scan->blockKept[t])];
                addCell(t, Kind(x.tag), x.i, x.d, x.p, x.n);
            }
        }
        return true;
    }
    std::vector<blocks::Kept> keptValues;
    // Blocks that did not read as blocks, or missing where rows are: to be marked stale.
    std::vector<std::int64_t> damaged;

    // Keeps the folded form after the text unless it is the text itself.
    void foldInto(Cell& c, std::string_view text) {
        if (foldsToItself(text)) return;
        foldCodePoints(text, cps);
        folded.clear();
        for (char32_t cp : cps) appendUtf8(folded, cp);
        if (folded == text) return;
        if (folded.size() >= kSame)
            throw Error(ErrorKind::Other, QStringLiteral("並べ替えるには長すぎる文字列があります。"));
        c.foldLen = static_cast<std::uint32_t>(folded.size());
        arena += folded;
    }

    Prefix prefixOf(std::uint32_t row) const {
        Prefix p;
        p.row = row;
        if (terms() == 0) return p;
        const Cell& c = cells[std::size_t(row) * terms()];
        unsigned char b[16] = {};
        b[0] = static_cast<unsigned char>(classOf(Kind(c.kind)));
        p.whole = c.kind == kNull;
        if (c.kind == kText) {
            const std::string_view t = text(c, scan->terms[0].text);
            std::memcpy(b + 1, t.data(), std::min<std::size_t>(t.size(), 15));
            p.whole = t.size() <= 15 && t.find('\0') == std::string_view::npos;
        }
        for (int i = 0; i < 8; ++i) {
            p.hi = (p.hi << 8) | b[i];
            p.lo = (p.lo << 8) | b[8 + i];
        }
        if (scan->terms[0].desc) {
            p.hi = ~p.hi;
            p.lo = ~p.lo;
        }
        if (p.whole && terms() > 1) {
            const Cell& second = cells[std::size_t(row) * terms() + 1];
            if (second.kind == kInt) {
                p.hasNext = true;
                p.next = static_cast<std::uint64_t>(second.i) ^ (std::uint64_t(1) << 63);
                if (scan->terms[1].desc) p.next = ~p.next;
            }
        }
        return p;
    }

    std::string_view text(const Cell& c, bool folded) const {
        if (folded && c.foldLen != kSame) return {arena.data() + c.off + c.len, c.foldLen};
        return {arena.data() + c.off, c.len};
    }

    // The rows found, sorted (see rowBefore).
    std::vector<Prefix> order;
    void sort() {
        const std::size_t ar = static_cast<std::size_t>(scan->arity), nt = terms();
        const std::size_t n = keys.size() / ar;
        order.resize(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = prefixOf(static_cast<std::uint32_t>(i));
        std::sort(order.begin(), order.end(),
                  [this](const Prefix& x, const Prefix& y) { return before(*this, x, *this, y); });
        // The rows put in that order, so that merging parts reads each one's rows
        // one after another.
        std::vector<std::int64_t>& sortedKeys = keysBeside;
        std::vector<Cell>& sortedCells = cellsBeside;
        sortedKeys.clear();
        sortedCells.clear();
        sortedKeys.reserve(keys.size());
        sortedCells.reserve(cells.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = order[i].row;
            sortedKeys.insert(sortedKeys.end(), keys.begin() + std::ptrdiff_t(r * ar),
                              keys.begin() + std::ptrdiff_t((r + 1) * ar));
            sortedCells.insert(sortedCells.end(), cells.begin() + std::ptrdiff_t(r * nt),
                               cells.begin() + std::ptrdiff_t((r + 1) * nt));
            order[i].row = static_cast<std::uint32_t>(i);
        }
        keys.swap(sortedKeys);
        cells.swap(sortedCells);
    }
};

// One term of two rows; `fold`: a text term's folded order (else its bytes).
int compareCells(const Found& fa, const Cell& a, const Found& fb, const Cell& b, bool fold) {
    const int ca = classOf(Kind(a.kind)), cb = classOf(Kind(b.kind));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    if (ca == 1) return numbers(a, b);
    const std::string_view x = fa.text(a, fold), y = fb.text(b, fold);
    return bytes(x.data(), x.size(), y.data(), y.size());
}

// Row x of `a` before row y of `b` (rows of one scan, or of two parts of it).
bool before(const Found& a, const Prefix& x, const Found& b, const Prefix& y) {
    if (x.hi != y.hi) return x.hi < y.hi;
    if (x.lo != y.lo) return x.lo < y.lo;
    if (x.hasNext && y.hasNext && x.next != y.next) return x.next < y.next;
    const std::vector<jet::Translation::OrderTerm>& terms = a.scan->terms;
    const std::size_t nt = terms.size();
    const Cell* ca = a.cells.data() + std::size_t(x.row) * nt;
    const Cell* cb = b.cells.data() + std::size_t(y.row) * nt;
    for (std::size_t t = x.whole && y.whole ? 1 : 0; t < nt; ++t) {
        int c = compareCells(a, ca[t], b, cb[t], terms[t].text);
        if (terms[t].desc) c = -c;
        if (c) return c < 0;
    }
    for (std::size_t t = 0; t < nt; ++t) {
        if (!terms[t].bytes) continue;
        int c = compareCells(a, ca[t], b, cb[t], false);
        if (terms[t].desc) c = -c;
        if (c) return c < 0;
    }
    const std::size_t ar = static_cast<std::size_t>(a.scan->arity);
    const std::int64_t* ka = a.keys.data() + std::size_t(x.row) * ar;
    const std::int64_t* kb = b.keys.data() + std::size_t(y.row) * ar;
    return std::lexicographical_compare(ka, ka + ar, kb, kb + ar);
}

// A statement of the scan's: the query's own values, then a range's bounds (:lo,
// :hi), as it has them.
void bindQuery(sqlite3_stmt* st, const KeyScan& scan) {
    const int n = std::min(static_cast<int>(scan.params.size()), sqlite3_bind_parameter_count(st));
    for (int i = 0; i < n; ++i) bindValue(st, i + 1, scan.params[static_cast<std::size_t>(i)]);
}
void bindRange(sqlite3_stmt* st, std::int64_t lo, std::int64_t hi) {
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":lo"), lo);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":hi"), hi);
}
// The scan's rows whose split value lies from :lo to :hi.
std::string rangeSql(const KeyScan& scan) { return scan.sql + " AND " + scan.split + " BETWEEN :lo AND :hi"; }

// The rows of the blocks numbered lo to hi, found on db (see KeyScan::blockSql): read
// in the blocks; the rows of stale blocks, of blocks that do not read as blocks and of
// rowids whose block is missing read from the table (scan.sql), as without blocks.
void findBlocks(sqlite3* db, const KeyScan& scan, std::int64_t lo, std::int64_t hi, Found& out) {
    lo = std::max(lo, blocks::kFirstBlock);
    hi = std::min(hi, blocks::kLastBlock);
    if (lo > hi) return;
    Snapshot snapshot(db);
    // What earlier calls with the same `out` (the pieces before this one) found damaged
    // is theirs: its rows were read there.
    const std::size_t damagedBefore = out.damaged.size();
    std::vector<std::int64_t> read;  // the blocks (not stale) there are
    {
        Statement st(db, scan.blockSql);
        sqlite3_bind_int64(st.get(), 1, lo);
        sqlite3_bind_int64(st.get(), 2, hi);
        std::optional<Statement> lookup;
        if (!scan.termSql.empty()) lookup.emplace(db, scan.termSql);
        while (st.step()) {
            if (const auto& hook = keyRowHook()) hook();
            if (sqlite3_column_type(st.get(), 0) == SQLITE_NULL) {
                out.add(st.get(), 4);  // a row of a stale block
                continue;
            }
            read.push_back(sqlite3_column_int64(st.get(), 0));
            if (!out.addBlock(st.get(), lookup ? lookup->get() : nullptr)) out.damaged.push_back(read.back());
        }
    }
    std::vector<std::int64_t> stale;
    {
        Statement st(db, scan.blockStaleSql);
        sqlite3_bind_int64(st.get(), 1, lo);
        sqlite3_bind_int64(st.get(), 2, hi);
        while (st.step()) stale.push_back(sqlite3_column_int64(st.get(), 0));
    }
    std::optional<Statement> fold;
    const auto foldRows = [&](std::int64_t from, std::int64_t to) {
        if (!fold) fold.emplace(db, rangeSql(scan));
        sqlite3_reset(fold->get());
        bindRange(fold->get(), blocks::firstRowid(from), blocks::lastRowid(to));
        while (fold->step()) out.add(fold->get());
    };
    const std::size_t damagedBlocks = out.damaged.size();
    for (std::size_t i = damagedBefore; i < damagedBlocks; ++i) foldRows(out.damaged[i], out.damaged[i]);
    // The numbers that are neither a block nor stale, run by run: rows there have lost
    // their block (or it was never made).
    std::vector<std::int64_t> known;
    known.reserve(read.size() + stale.size());
    std::merge(read.begin(), read.end(), stale.begin(), stale.end(), std::back_inserter(known));
    Statement rowsIn(db, scan.blockRowsSql);
    blocks::forEachGap(lo, hi, known, [&](std::int64_t from, std::int64_t to) {
        sqlite3_reset(rowsIn.get());
        sqlite3_bind_int64(rowsIn.get(), 1, blocks::firstRowid(from));
        sqlite3_bind_int64(rowsIn.get(), 2, blocks::lastRowid(to));
        const std::size_t before = out.damaged.size();
        while (rowsIn.step()) out.damaged.push_back(sqlite3_column_int64(rowsIn.get(), 0));
        if (out.damaged.size() > before) foldRows(from, to);
    });
}

using Clock = std::chrono::steady_clock;
// The longest a piece of a read in pieces holds the file's read lock (give or take
// the rows of one split value, or one statement of a range of blocks): kPieceTime
// unless a test sets another.
std::atomic<long long> pieceMicroseconds{kPieceTime.count()};

std::int64_t rangeEnd(std::int64_t from, std::int64_t span, std::int64_t hi) {
    return span > 0 && from <= hi - (span - 1) ? from + (span - 1) : hi;
}

// The next range's size from how long the last one took (in piece times) to read
// `span`: wider when it was read in much less than its time, narrower when in more.
std::int64_t nextSpan(std::int64_t span, double took) {
    const double grow = took < 0.5 ? std::min(8.0, 1.0 / std::max(took, 0.125)) : took > 1.0 ? 1.0 / took : 1.0;
    const double next = static_cast<double>(span) * grow;
    return next >= 4e18 ? static_cast<std::int64_t>(4e18) : std::max<std::int64_t>(1, static_cast<std::int64_t>(next));
}

// scan.sql's rows whose split value lies from lo to hi, on db, in pieces (see
// KeyScan::inPieces): the rows come ordered by that value (the order a range of
// rowids is walked in anyway), so that a piece ends between two values, and each
// piece's statement is reset before the next, which releases the lock. Each range
// is also sized from the time the last one took, so that SQLite never works on much
// more than a piece reads (a join planned from another table).
// Parts read in pieces at once, each on a connection of its own, take their turns
// together: each reads one piece, then waits until every other part has ended its
// piece too. SQLite lets a connection of this process read while another connection
// of it holds the file's read lock, without looking at the lock another process
// takes to save (it holds off new readers only where the lock is taken afresh):
// parts reading on their own would keep the lock held between them for the whole
// read. After a turn no part holds it, so that a save waiting for it goes first.
using Turns = std::barrier<>;
void endTurn(Turns* turns) {
    pieceEnded();
    if (turns) turns->arrive_and_wait();
}

void scanInPieces(sqlite3* db, const KeyScan& scan, std::int64_t lo, std::int64_t hi, Found& out,
                  Turns* turns = nullptr) {
    Statement st(db, rangeSql(scan) + " ORDER BY " + scan.split);
    bindQuery(st.get(), scan);
    std::int64_t from = lo, span = 1024;
    out.roomFor(1024);
    while (from <= hi) {
        const std::int64_t to = rangeEnd(from, span, hi);
        bindRange(st.get(), from, to);
        const long long before = out.rows;
        const Clock::time_point start = Clock::now();
        std::int64_t first = from, key = from;
        bool any = false, cut = false;
        while (st.step()) {
            if (const auto& hook = keyRowHook()) hook();
            const std::int64_t now = sqlite3_column_int64(st.get(), scan.splitKey);
            if (any && now != key && Clock::now() - start >= pieceTime()) {
                span = std::max<std::int64_t>(1, now - first);
                from = now;
                cut = true;
                break;
            }
            out.add(st.get());
            if (!any) first = now;
            key = now;
            any = true;
        }
        sqlite3_reset(st.get());  // the piece's read ends here
        // Room for the next piece made before the turn ends: the parts then start
        // their next pieces together, and their reads overlap as one short hold of
        // the file's lock rather than a chain of them.
        out.roomFor(static_cast<std::size_t>(std::max(2 * (out.rows - before), 1024LL)));
        endTurn(turns);
        if (cut) continue;
        if (to >= hi) break;
        span = nextSpan(span, std::chrono::duration<double>(Clock::now() - start) / pieceTime());
        from = to + 1;
    }
}

// findBlocks over the block numbers lo to hi in pieces: ranges of blocks, each found
// in one read (its own moment of the file) sized from the time the last one took.
void findBlocksInPieces(sqlite3* db, const KeyScan& scan, std::int64_t lo, std::int64_t hi, Found& out,
                        Turns* turns = nullptr) {
    lo = std::max(lo, blocks::kFirstBlock);
    hi = std::min(hi, blocks::kLastBlock);
    std::int64_t span = 1;
    for (std::int64_t from = lo; from <= hi;) {
        const std::int64_t to = rangeEnd(from, span, hi);
        const Clock::time_point start = Clock::now();
        findBlocks(db, scan, from, to, out);
        endTurn(turns);
        if (to >= hi) break;
        span = nextSpan(span, std::chrono::duration<double>(Clock::now() - start) / pieceTime());
        from = to + 1;
    }
}

// The first and last rowid of the split table (block numbers for a search in
// blocks); nothing when it is empty. Two queries, each answered from one end.
std::optional<std::pair<std::int64_t, std::int64_t>> splitBounds(sqlite3* db, const KeyScan& scan) {
    Statement mm(db, "SELECT (SELECT min(rowid) FROM " + scan.splitTable + "), (SELECT max(rowid) FROM " +
                         scan.splitTable + ")");
    if (!mm.step() || sqlite3_column_type(mm.get(), 0) == SQLITE_NULL) return std::nullopt;
    std::int64_t lo = sqlite3_column_int64(mm.get(), 0), hi = sqlite3_column_int64(mm.get(), 1);
    if (!scan.blockSql.empty()) {
        lo = blocks::blockOf(lo);
        hi = blocks::blockOf(hi);
    }
    return std::make_pair(lo, hi);
}

// Finds and sorts one part's rows (lo to hi: rowids of the split table, or block
// numbers) on `caller` (the caller's connection, for the first part: what its cache
// holds is read there), else on a connection of the pool. False when it could not
// (the caller then searches the whole on its own connection).
bool findPart(const KeyScan& scan, std::int64_t lo, std::int64_t hi, int part, sqlite3* caller, Found& out,
              Turns* turns) {
    // Out of the turns however this part ends.
    struct Leave {
        Turns* turns;
        ~Leave() {
            if (turns) turns->arrive_and_drop();
        }
    } leave{scan.inPieces ? turns : nullptr};
    if (!scan.inPieces) turns = nullptr;
    SearchParts* pool = scan.parts;
    std::optional<SearchParts> own;
    if (!pool && !caller) pool = &own.emplace(scan.path);
    sqlite3* db = caller ? caller : pool->take(part);
    if (!db) return false;
    const std::string sql = rangeSql(scan);
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    // A part that fails (a text too long to sort, no memory) leaves the search to
    // the caller's connection, where the failure is reported.
    if (!scan.blockSql.empty()) {
        try {
            if (scan.inPieces) findBlocksInPieces(db, scan, lo, hi, out, turns);
            else findBlocks(db, scan, lo, hi, out);
            ok = true;
        } catch (...) {
        }
    } else if (scan.inPieces) {
        try {
            scanInPieces(db, scan, lo, hi, out, turns);
            ok = true;
        } catch (...) {
        }
    } else if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        ok = true;
        bindQuery(st, scan);
        bindRange(st, lo, hi);
        int rc;
        try {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (const auto& hook = keyRowHook()) hook();
                out.add(st);
            }
            ok = rc == SQLITE_DONE;
        } catch (...) {
            ok = false;
        }
    }
    sqlite3_finalize(st);
    if (!caller) pool->give(db);
    try {
        if (ok) out.sort();
    } catch (...) {
        ok = false;
    }
    return ok;
}

// The processors this process may run on.
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The rows in parts, each sorted, when the table is large enough to be worth
// splitting and every part was found; empty otherwise.
std::vector<Found> findInParts(sqlite3* db, const KeyScan& scan) {
    if (scan.path.empty() || scan.split.empty()) return {};
    std::int64_t lo = 0, hi = 0;
    {
        // Two queries, each answered from one end of the table (together they scan it).
        Statement mm(db, "SELECT (SELECT min(rowid) FROM " + scan.splitTable + "), (SELECT max(rowid) FROM " +
                             scan.splitTable + ")");
        if (!mm.step() || sqlite3_column_type(mm.get(), 0) == SQLITE_NULL) return {};
        lo = sqlite3_column_int64(mm.get(), 0);
        hi = sqlite3_column_int64(mm.get(), 1);
    }
    const long long minimum = splitMinimum.load();
    const std::int64_t span = hi - lo + 1;
    if (span < minimum) return {};
    // One part a processor, each of at least half the minimum: a part's own work must
    // outweigh starting it.
    int parts = partsSet.load() > 0
                    ? partsSet.load()
                    : static_cast<int>(std::min<std::int64_t>({kMaxParts, processors(), span / std::max(1LL, minimum / 2)}));
    if (parts < 2) return {};
    if (!scan.blockSql.empty()) {
        // Parts of whole blocks.
        lo = blocks::blockOf(lo);
        hi = blocks::blockOf(hi);
    }
    if (!scan.splitCount.empty()) {
        // An index narrows the rows and gives them in order: splitting them (and
        // sorting here) pays only when it narrows to very many.
        const long long many = minimum * 4;
        Statement count(db, scan.splitCount);
        bindQuery(count.get(), scan);
        sqlite3_bind_int64(count.get(), sqlite3_bind_parameter_index(count.get(), ":many"), many);
        if (!count.step() || sqlite3_column_int64(count.get(), 0) < many) return {};
    }
    parts = static_cast<int>(std::min<std::int64_t>(parts, hi - lo + 1));
    if (parts < 2) return {};
    std::vector<Found> found(static_cast<std::size_t>(parts));
    std::vector<char> ok(static_cast<std::size_t>(parts), 0);
    std::vector<std::thread> threads;
    Turns turns(parts);  // see Turns
    const std::int64_t step = (hi - lo) / parts + 1;
    for (int p = parts - 1; p >= 0; --p) {
        const std::int64_t from = lo + step * p;
        const std::int64_t to = p + 1 == parts ? hi : from + step - 1;
        found[std::size_t(p)].scan = &scan;
        // The first part on this thread and connection, the others each on a thread.
        if (p == 0) ok[0] = findPart(scan, from, to, 0, db, found[0], &turns);
        else
            threads.emplace_back(
                [&, p, from, to] { ok[std::size_t(p)] = findPart(scan, from, to, p, nullptr, found[std::size_t(p)], &turns); });
    }
    for (std::thread& t : threads) t.join();
    for (char k : ok)
        if (!k) return {};
    return found;
}

// Marks the blocks stale on db, so that the next open makes them again; nothing
// when db cannot write at once (read only, another writer, another user reading):
// the search has read their rows from the table, and a later search or the next
// open marks them. It never waits for the lock, and leaves db in the transaction it
// found it in (none, or the caller's).
void markStale(sqlite3* db, const KeyScan& scan, const std::vector<Found>& parts) {
    if (std::all_of(parts.begin(), parts.end(), [](const Found& f) { return f.damaged.empty(); })) return;
    const bool began = sqlite3_get_autocommit(db) != 0;
    std::optional<NoBusyWait> noWait(std::in_place, db);
    // All in one write (inside the caller's transaction, if any).
    if (sqlite3_exec(db, "SAVEPOINT varlo_mark_stale", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db, scan.blockMarkSql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        for (const Found& f : parts)
            for (std::size_t i = 0; ok && i < f.damaged.size(); ++i) {
                sqlite3_bind_int64(st, 1, f.damaged[i]);
                ok = sqlite3_step(st) == SQLITE_DONE;
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        // Not kept when it cannot be (the failure is not the search's).
        if (!ok) {
            undoSavepoint(db, "varlo_mark_stale", began);
        } else {
            try {
                bool undone = false;
                (void)releaseSavepoint(db, "varlo_mark_stale", began, undone);
            } catch (...) {
            }
        }
    }
    noWait.reset();
    // Begun here, the write is over whatever happened to it.
    if (began && !sqlite3_get_autocommit(db)) rollBackAll(db);
}

}  // namespace

SearchParts::SearchParts(std::string path) : path_(std::move(path)), file_(QFile::decodeName(path_.c_str())) {}

SearchParts::~SearchParts() {
    for (Slot& s : slots_) sqlite3_close_v2(s.db);
}

sqlite3* SearchParts::take(int part) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The slot that searched this part last, else any free one.
        Slot* free = part < int(slots_.size()) && !slots_[std::size_t(part)].busy ? &slots_[std::size_t(part)] : nullptr;
        for (std::size_t i = 0; !free && i < slots_.size(); ++i)
            if (!slots_[i].busy) free = &slots_[i];
        if (free) {
            free->busy = true;
            return free->db;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    registerJetFunctions(db);
    sqlite3_busy_timeout(db, kPartBusyTimeoutMs);
    sqlite3_exec(db, kPartCache, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back({db, true});
    return db;
}

void SearchParts::give(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_)
        if (s.db == db) s.busy = false;
}

std::function<void()>& keyRowHook() {
    static std::function<void()> hook;
    return hook;
}

void setScanSplitMinimum(long long rows) { splitMinimum = rows; }
void setPieceTime(std::chrono::microseconds time) { pieceMicroseconds = time.count(); }
std::chrono::microseconds pieceTime() { return std::chrono::microseconds(pieceMicroseconds.load()); }
void setScanParts(int parts) { partsSet = parts; }

std::optional<std::vector<std::int64_t>> sortedKeys(sqlite3* db, const KeyScan& scan, long long& rowsRead) {
    std::vector<Found> parts = findInParts(db, scan);
    if (parts.empty()) {
        const bool pieces = scan.inPieces && scan.unsplitInPieces && !scan.split.empty();
        if (!scan.wholeToo && !pieces) return std::nullopt;
        parts.resize(1);
        Found& all = parts[0];
        all.scan = &scan;
        if (pieces) {
            if (const auto bounds = splitBounds(db, scan)) {
                if (!scan.blockSql.empty()) findBlocksInPieces(db, scan, bounds->first, bounds->second, all);
                else scanInPieces(db, scan, bounds->first, bounds->second, all);
            }
        } else if (!scan.blockSql.empty()) {
            findBlocks(db, scan, blocks::kFirstBlock, blocks::kLastBlock, all);
        } else {
            Statement st(db, scan.sql);
            bindQuery(st.get(), scan);
            while (st.step()) {
                if (const auto& hook = keyRowHook()) hook();
                all.add(st.get());
            }
        }
        all.sort();
    }
    if (!scan.blockSql.empty()) markStale(db, scan, parts);
    // The parts' sorted rows merged.
    const std::size_t ar = static_cast<std::size_t>(scan.arity);
    std::size_t total = 0;
    for (const Found& f : parts) {
        total += f.keys.size();
        rowsRead += f.rows;
    }
    std::vector<std::int64_t> out;
    out.reserve(total);
    // A tournament of the parts' next rows: each row taken is replayed against the
    // rows that lost on its way up, one comparison a level.
    std::size_t leaves = 1;
    while (leaves < parts.size()) leaves *= 2;
    std::vector<std::size_t> at(leaves, 0);
    const auto done = [&](std::size_t p) { return p >= parts.size() || at[p] >= parts[p].order.size(); };
    const auto wins = [&](std::size_t p, std::size_t q) {
        if (done(p)) return false;
        if (done(q)) return true;
        return before(parts[p], parts[p].order[at[p]], parts[q], parts[q].order[at[q]]);
    };
    std::vector<std::size_t> loser(leaves, 0);  // loser[n]: the part that lost at node n (1-based)
    const auto play = [&](auto& self, std::size_t node) -> std::size_t {
        if (node >= leaves) return node - leaves;
        const std::size_t a = self(self, 2 * node), b = self(self, 2 * node + 1);
        if (wins(a, b)) {
            loser[node] = b;
            return a;
        }
        loser[node] = a;
        return b;
    };
    std::size_t winner = leaves > 1 ? play(play, 1) : 0;
    while (!done(winner)) {
        const std::uint32_t row = parts[winner].order[at[winner]++].row;
        const std::int64_t* k = parts[winner].keys.data() + std::size_t(row) * ar;
        out.insert(out.end(), k, k + ar);
        for (std::size_t node = (winner + leaves) / 2; node >= 1; node /= 2)
            if (wins(loser[node], winner)) std::swap(loser[node], winner);
    }
    return out;
}

}  // namespace db::internal
