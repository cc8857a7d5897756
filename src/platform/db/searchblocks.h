#pragma once
// Search texts kept in blocks: the texts of 64 rows with consecutive rowids in one
// row of their own, so that a search reads one row (and runs one byte search) for
// 64 rows of the table instead of one for each. The layer's own format, written by
// makeSearchText (searchtext.cpp, through BlockWriter) and read only through Block
// (jet_block_like, the key sort, the kept values).
//
// A block row: b (rowid >> 6), m (a bit for each row of the block that has a text:
// bit rowid & 63), t (the texts), k (the kept values, see below). Every 64 rowids
// holding a row of the table have a block (or are stale), also when no row has a text.
//   t: n (1 byte), then for each of the n rows its bit (1 byte, ascending), then for
//      each the end of its text (4 bytes, little-endian, counted from the first
//      text), then the texts one after another, then the check of the whole row
//      (8 bytes, little-endian: see checkOf).
//   k: the number of values each row keeps (1 byte), then for each of the n rows,
//      for each kept column: a tag, then the value: an integer as a zigzag varint, a
//      real as 8 bytes, a text or blob as a varint length and the bytes; the row's own
//      rowid, a date/time in the stored form ("yyyy-mm-dd hh:mm:ss") and a date as the
//      lists show it ("yyyy/mm/dd(月)") take less room (most of what is kept).
// A block whose rows were written since it was made is stale (its number is in the
// stale table): a search reads the rows of a stale block from the table itself. So it
// does with a block that does not read as this format in every part (a row changed
// outside the program, a damaged file), and it marks that block stale.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace db::internal::blocks {

inline constexpr int kShift = 6;
inline constexpr int kRows = 1 << kShift;
// The form of the blocks described above; a file holding another is made again.
inline constexpr int kFormat = 2;
// The block numbers a rowid can have.
inline constexpr std::int64_t kFirstBlock = INT64_MIN >> kShift;
inline constexpr std::int64_t kLastBlock = INT64_MAX >> kShift;
inline constexpr std::size_t kCheckBytes = 8;

inline std::int64_t blockOf(std::int64_t rowid) { return rowid >> kShift; }
inline int bitOf(std::int64_t rowid) { return static_cast<int>(rowid & (kRows - 1)); }

enum Tag : unsigned char { kNull, kInt, kReal, kText, kBlob, kRowid, kDateTime, kDayDate };

inline std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void appendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void appendVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
inline bool readVarint(const unsigned char*& at, const unsigned char* end, std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= end) return false;
        const unsigned char b = *at++;
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The number of `digits` digits at `at` of t; -1 when they are not all digits.
inline int digitsAt(std::string_view t, std::size_t at, int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = t[at + std::size_t(i)];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}
inline void putDigits(char* out, int v, int digits) {
    for (int i = digits - 1; i >= 0; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
}
// The first `fields` numbers of a date (and time): the year (4 digits) at 0, then two
// digits at 5, 8, 11, 14 and 17; packed as the year in two bytes and a byte each.
inline bool packFields(std::string_view t, int fields, unsigned char* out) {
    for (int f = 0; f < fields; ++f) {
        const int v = f ? digitsAt(t, std::size_t(2 + 3 * f), 2) : digitsAt(t, 0, 4);
        if (v < 0) return false;
        if (f) {
            out[f + 1] = static_cast<unsigned char>(v);
        } else {
            out[0] = static_cast<unsigned char>(v & 0xFF);
            out[1] = static_cast<unsigned char>(v >> 8);
        }
    }
    return true;
}
// Whether packed fields are ones packFields writes (four and two digits).
inline bool fieldsValid(const unsigned char* in, int fields) {
    if ((in[0] | (in[1] << 8)) > 9999) return false;
    for (int f = 1; f < fields; ++f)
        if (in[f + 1] > 99) return false;
    return true;
}
inline void unpackFields(const unsigned char* in, int fields, char* out) {
    putDigits(out, in[0] | (in[1] << 8), 4);
    for (int f = 1; f < fields; ++f) putDigits(out + 2 + 3 * f, in[f + 1], 2);
}

// A date/time in the stored form, as 7 bytes; false for any other text.
inline bool packDateTime(std::string_view t, unsigned char out[7]) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return false;
    return packFields(t, 6, out);
}
inline void unpackDateTime(const unsigned char in[7], char out[19]) {
    unpackFields(in, 6, out);
    out[4] = out[7] = '-';
    out[10] = ' ';
    out[13] = out[16] = ':';
}

// A date with its day of the week, "yyyy/mm/dd(月)", as 5 bytes (the day of the week
// as its place in 日月火水木金土); false for any other text.
inline constexpr std::string_view kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
inline bool packDayDate(std::string_view t, unsigned char out[5]) {
    if (t.size() != 15 || t[4] != '/' || t[7] != '/' || t[10] != '(' || t[14] != ')') return false;
    int day = -1;
    for (int d = 0; d < 7; ++d)
        if (t.substr(11, 3) == kWeekdays[d]) day = d;
    if (day < 0 || !packFields(t, 3, out)) return false;
    out[4] = static_cast<unsigned char>(day);
    return true;
}
inline void unpackDayDate(const unsigned char in[5], char out[15]) {
    unpackFields(in, 3, out);
    out[4] = out[7] = '/';
    out[10] = '(';
    std::memcpy(out + 11, kWeekdays[in[4] % 7].data(), 3);
    out[14] = ')';
}

// Appends one kept value of the row `rowid` (see k above).
inline void appendKept(std::string& out, Tag tag, std::int64_t rowid, std::int64_t i, double d, const char* p,
                       std::size_t n) {
    unsigned char packed[7];
    if (tag == kText && packDayDate(std::string_view(p, n), packed)) {
        out.push_back(static_cast<char>(kDayDate));
        out.append(reinterpret_cast<const char*>(packed), 5);
    } else if (tag == kInt && i == rowid) {
        out.push_back(static_cast<char>(kRowid));
    } else if (tag == kInt) {
        out.push_back(static_cast<char>(kInt));
        appendVarint(out, (static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63));
    } else if (tag == kReal) {
        out.push_back(static_cast<char>(kReal));
        std::uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        for (int b = 0; b < 8; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    } else if (tag == kText && packDateTime(std::string_view(p, n), packed)) {
        out.push_back(static_cast<char>(kDateTime));
        out.append(reinterpret_cast<const char*>(packed), 7);
    } else if (tag == kText || tag == kBlob) {
        out.push_back(static_cast<char>(tag));
        appendVarint(out, n);
        if (n) out.append(p, n);
    } else {
        out.push_back(static_cast<char>(kNull));
    }
}

// One kept value read from k: Null, an integer, a real, or text or blob bytes.
struct Kept {
    Tag tag = kNull;  // kNull, kInt, kReal, kText or kBlob
    std::int64_t i = 0;
    double d = 0;
    const char* p = nullptr;
    std::size_t n = 0;
    char date[19];  // the text of a date/time (p points here then: do not copy)
};

// Reads the value at `at` of the row `rowid` and moves past it; false when k ends
// before it does or holds something else. (Block::read has read every value of a
// block so before any is used.)
inline bool readKept(const unsigned char*& at, const unsigned char* end, std::int64_t rowid, Kept* out) {
    if (at >= end) return false;
    const Tag tag = static_cast<Tag>(*at++);
    switch (tag) {
    case kNull:
        if (out) out->tag = kNull;
        return true;
    case kRowid:
        if (out) {
            out->tag = kInt;
            out->i = rowid;
        }
        return true;
    case kInt: {
        std::uint64_t z;
        if (!readVarint(at, end, z)) return false;
        if (out) {
            out->tag = kInt;
            out->i = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        }
        return true;
    }
    case kReal: {
        if (end - at < 8) return false;
        if (out) {
            std::uint64_t v = 0;
            for (int b = 7; b >= 0; --b) v = (v << 8) | at[b];
            out->tag = kReal;
            std::memcpy(&out->d, &v, sizeof v);
        }
        at += 8;
        return true;
    }
    case kDayDate:
    case kDateTime: {
        const bool day = tag == kDayDate;
        const std::ptrdiff_t bytes = day ? 5 : 7;
        if (end - at < bytes || (day && at[4] > 6) || !fieldsValid(at, day ? 3 : 6)) return false;
        if (out) {
            if (day) unpackDayDate(at, out->date);
            else unpackDateTime(at, out->date);
            out->tag = kText;
            out->p = out->date;
            out->n = day ? 15 : 19;
        }
        at += bytes;
        return true;
    }
    case kText:
    case kBlob: {
        std::uint64_t n;
        if (!readVarint(at, end, n) || std::uint64_t(end - at) < n) return false;
        if (out) {
            out->tag = tag;
            out->p = reinterpret_cast<const char*>(at);
            out->n = static_cast<std::size_t>(n);
        }
        at += n;
        return true;
    }
    }
    return false;
}

// The check of a block row: two sums of its bytes taken 8 at a time in two lanes
// (each word added to the first, the first to the second after each, as Fletcher's
// sums), so that any changed byte changes the first and a change moved elsewhere the
// second; then mixed with the block's number, its mask and the lengths, so that a
// block renumbered or given another mask no longer matches.
struct CheckSums {
    std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    void add(const unsigned char* p, std::size_t n) {
        std::size_t i = 0;
#if defined(__SSE2__)
        __m128i a = _mm_set_epi64x(static_cast<long long>(a1), static_cast<long long>(a0));
        __m128i b = _mm_set_epi64x(static_cast<long long>(b1), static_cast<long long>(b0));
        for (; i + 16 <= n; i += 16) {
            a = _mm_add_epi64(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            b = _mm_add_epi64(b, a);
        }
        alignas(16) std::uint64_t out[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), a);
        a0 = out[0];
        a1 = out[1];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), b);
        b0 = out[0];
        b1 = out[1];
#endif
        for (; i < n; i += 16) {
            unsigned char chunk[16] = {};
            std::memcpy(chunk, p + i, std::min<std::size_t>(16, n - i));
            std::uint64_t w0, w1;
            std::memcpy(&w0, chunk, 8);
            std::memcpy(&w1, chunk + 8, 8);
            a0 += w0;
            a1 += w1;
            b0 += a0;
            b1 += a1;
        }
    }
};
inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}
inline std::uint64_t checkOf(std::int64_t b, std::uint64_t m, const unsigned char* t, std::size_t tn,
                             const unsigned char* k, std::size_t kn) {
    CheckSums s;
    s.add(t, tn);
    CheckSums sk;
    sk.add(k, kn);
    std::uint64_t h = mix(0x76617231ull, static_cast<std::uint64_t>(b));
    for (const std::uint64_t v : {m, std::uint64_t(tn), std::uint64_t(kn), s.a0, s.a1, s.b0, s.b1, sk.a0, sk.a1, sk.b0, sk.b1})
        h = mix(h, v);
    return h;
}

// The kept values k of the rows of block `number` that have a bit in `mask`: each
// row's `columns` values in turn; those of the rows in `wanted` put in out (room for
// `columns` values a row, from the first row of the mask on), the ones before them
// only checked, the ones after the last wanted row not read. False unless every value
// read is one of the form, `columns` a row (and, when every row is wanted, nothing
// follows them).
inline bool readKeptRows(std::int64_t number, std::uint64_t mask, const unsigned char* k, std::size_t kBytes,
                         int columns, Kept* out, std::uint64_t wanted = ~std::uint64_t(0)) {
    if (!k || kBytes < 1 || k[0] != columns) return false;
    const unsigned char* at = k + 1;
    const unsigned char* const end = k + kBytes;
    const std::int64_t first = static_cast<std::int64_t>(static_cast<std::uint64_t>(number) << kShift);
    const std::uint64_t read = wanted & mask;
    const int last = read ? (kRows - 1) - __builtin_clzll(read) : -1;
    std::size_t i = 0;
    for (int bit = 0; bit <= last; ++bit) {
        const std::uint64_t one = std::uint64_t(1) << bit;
        if (!(mask & one)) continue;
        Kept* row = out && (wanted & one) ? out + i : nullptr;
        for (int v = 0; v < columns; ++v)
            if (!readKept(at, end, first | bit, row ? row + v : nullptr)) return false;
        i += std::size_t(columns);
    }
    // Read to the last row: nothing may follow.
    const bool throughAll = last < 0 ? mask == 0 : (mask >> last >> 1) == 0;
    return !throughAll || at == end;
}

// One block row, read only when its texts are in the form above, its mask is their
// rows' and its check matches the whole row (kept values too); false otherwise
// (nothing of it may be used then). Its kept values are checked one by one as
// readKeptRows reads them.
struct Block {
    std::int64_t number = 0;
    std::uint64_t mask = 0;
    int n = 0;
    const unsigned char* bits = nullptr;
    const unsigned char* ends = nullptr;
    const char* text = nullptr;
    std::size_t size = 0;  // of all texts
    int keptColumns = 0;   // values each row keeps

    bool read(std::int64_t b, std::uint64_t m, const void* tBlob, std::size_t tBytes, const void* kBlob, std::size_t kBytes) {
        const auto* t = static_cast<const unsigned char*>(tBlob);
        const auto* k = static_cast<const unsigned char*>(kBlob);
        if (!t || !k || tBytes < 1 + kCheckBytes || kBytes < 1) return false;
        n = t[0];
        if (n > kRows) return false;
        const std::size_t head = 1 + std::size_t(n) * 5;
        if (tBytes < head + kCheckBytes) return false;
        bits = t + 1;
        ends = t + 1 + n;
        text = reinterpret_cast<const char*>(t + head);
        size = tBytes - head - kCheckBytes;
        std::uint64_t present = 0;
        std::size_t last = 0;
        for (int i = 0; i < n; ++i) {
            if (bits[i] >= kRows || (i && bits[i] <= bits[i - 1])) return false;
            present |= std::uint64_t(1) << bits[i];
            const std::size_t e = end(i);
            if (e < last || e > size) return false;
            last = e;
        }
        if (present != m || last != size) return false;
        std::uint64_t stored = 0;
        for (std::size_t i = kCheckBytes; i-- > 0;) stored = (stored << 8) | t[tBytes - kCheckBytes + i];
        if (stored != checkOf(b, m, t, tBytes - kCheckBytes, k, kBytes)) return false;
        number = b;
        mask = m;
        // The kept values are read (each checked) only where used (readKeptRows).
        keptColumns = k[0];
        return true;
    }
    std::size_t end(int i) const { return readU32(ends + 4 * i); }
    std::size_t start(int i) const { return i ? end(i - 1) : 0; }
    std::string_view at(int i) const { return {text + start(i), end(i) - start(i)}; }
    std::int64_t rowid(int i) const {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(number) << kShift) | bits[i];
    }
};

// Calls gap(from, to) for each run of block numbers from lo to hi that are not in
// `known` (ascending): where rows have lost their block, if any rows are there.
template <class Gap>
void forEachGap(std::int64_t lo, std::int64_t hi, const std::vector<std::int64_t>& known, Gap&& gap) {
    std::int64_t from = lo;
    for (std::size_t i = 0; i <= known.size() && from <= hi; ++i) {
        const std::int64_t next = i < known.size() ? std::min(known[i], hi + 1) : hi + 1;
        if (next > from) gap(from, next - 1);
        if (i < known.size()) from = std::max(from, known[i] + 1);
    }
}
inline std::int64_t firstRowid(std::int64_t block) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(block) << kShift);
}
inline std::int64_t lastRowid(std::int64_t block) { return firstRowid(block) | (kRows - 1); }

// Writes block rows: the rows of one block added in rowid order, then finish.
struct BlockWriter {
    std::int64_t number = 0;
    std::uint64_t mask = 0;
    std::string bits, ends, texts, kept;
    std::string t, k;  // the finished row

    void start(std::int64_t b, int keptColumns) {
        number = b;
        mask = 0;
        bits.clear();
        ends.clear();
        texts.clear();
        kept.assign(1, static_cast<char>(keptColumns));
    }
    // A row with a text; its kept values are appended to `kept` after it (appendKept).
    // False when the texts grow too long for the format.
    bool addText(std::int64_t rowid, std::string_view text) {
        const int bit = bitOf(rowid);
        mask |= std::uint64_t(1) << bit;
        bits.push_back(static_cast<char>(bit));
        texts.append(text);
        if (texts.size() > 0x7FFFFFFF) return false;
        appendU32(ends, static_cast<std::uint32_t>(texts.size()));
        return true;
    }
    void finish() {
        t.clear();
        t.push_back(static_cast<char>(bits.size()));
        t += bits;
        t += ends;
        t += texts;
        k = kept;
        const std::uint64_t check = checkOf(number, mask, reinterpret_cast<const unsigned char*>(t.data()), t.size(),
                                            reinterpret_cast<const unsigned char*>(k.data()), k.size());
        for (std::size_t i = 0; i < kCheckBytes; ++i) t.push_back(static_cast<char>((check >> (8 * i)) & 0xFF));
    }
};

}  // namespace db::internal::blocks
