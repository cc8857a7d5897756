#pragma once
// Search texts kept in blocks: the texts of 64 rows with consecutive rowids in one
// row of their own, so that a search reads one row (and runs one byte search) for
// 64 rows of the table instead of one for each. The layer's own format, written by
// makeSearchText (searchtext.cpp) and read by jet_block_like and the key sort.
//
// A block row: b (rowid >> 6), m (a bit for each row of the block that has a text:
// bit rowid & 63), t (the texts), k (the kept values, see below).
//   t: n (1 byte), then for each of the n rows its bit (1 byte), then for each the
//      end of its text (4 bytes, little-endian, counted from the first text), then
//      the texts one after another.
//   k: for each of the n rows, for each kept column: a tag, then the value: an
//      integer as a zigzag varint, a real as 8 bytes, a text or blob as a varint
//      length and the bytes; the row's own rowid, a date/time in the stored form
//      ("yyyy-mm-dd hh:mm:ss") and a date as the lists show it ("yyyy/mm/dd(月)")
//      take less room (most of what is kept).
// A block whose rows were written since it was made is stale (its number is in the
// stale table): a search reads the rows of a stale block from the table itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace db::internal::blocks {

inline constexpr int kShift = 6;
inline constexpr int kRows = 1 << kShift;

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

// The texts of one block as stored in t; false when t is not in that form.
struct Texts {
    int n = 0;
    const unsigned char* bits = nullptr;
    const unsigned char* ends = nullptr;
    const char* text = nullptr;
    std::size_t size = 0;  // of all texts

    bool read(const void* blob, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(blob);
        if (!p || bytes < 1) return false;
        n = p[0];
        const std::size_t head = 1 + std::size_t(n) * 5;
        if (n > kRows || bytes < head) return false;
        bits = p + 1;
        ends = p + 1 + n;
        text = reinterpret_cast<const char*>(p + head);
        size = bytes - head;
        return n == 0 || end(n - 1) == size;
    }
    std::size_t end(int i) const { return readU32(ends + 4 * i); }
    std::size_t start(int i) const { return i ? end(i - 1) : 0; }
    std::string_view at(int i) const { return {text + start(i), end(i) - start(i)}; }
};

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
// before it does or holds something else.
inline bool readKept(const unsigned char*& at, const unsigned char* end, std::int64_t rowid, Kept& out) {
    if (at >= end) return false;
    const Tag tag = static_cast<Tag>(*at++);
    switch (tag) {
    case kNull: out.tag = kNull; return true;
    case kRowid: out.tag = kInt; out.i = rowid; return true;
    case kInt: {
        std::uint64_t z;
        if (!readVarint(at, end, z)) return false;
        out.tag = kInt;
        out.i = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        return true;
    }
    case kReal: {
        if (end - at < 8) return false;
        std::uint64_t v = 0;
        for (int b = 7; b >= 0; --b) v = (v << 8) | at[b];
        at += 8;
        out.tag = kReal;
        std::memcpy(&out.d, &v, sizeof v);
        return true;
    }
    case kDayDate:
    case kDateTime: {
        const bool day = tag == kDayDate;
        const std::ptrdiff_t bytes = day ? 5 : 7;
        if (end - at < bytes || (day && at[4] > 6)) return false;
        if (day) unpackDayDate(at, out.date);
        else unpackDateTime(at, out.date);
        at += bytes;
        out.tag = kText;
        out.p = out.date;
        out.n = day ? 15 : 19;
        return true;
    }
    case kText:
    case kBlob: {
        std::uint64_t n;
        if (!readVarint(at, end, n) || std::uint64_t(end - at) < n) return false;
        out.tag = tag;
        out.p = reinterpret_cast<const char*>(at);
        out.n = static_cast<std::size_t>(n);
        at += n;
        return true;
    }
    }
    return false;
}

}  // namespace db::internal::blocks
