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
//   k: for each of the n rows, for each kept column: a tag (0 Null, 1 integer,
//      2 real, 3 text, 4 blob), then 8 bytes (integer, real) or a length (4 bytes)
//      and the bytes.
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

enum Tag : unsigned char { kNull, kInt, kReal, kText, kBlob };

inline std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void appendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void append64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline std::uint64_t read64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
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

// One kept value read from k.
struct Kept {
    Tag tag = kNull;
    std::int64_t i = 0;
    double d = 0;
    const char* p = nullptr;
    std::uint32_t n = 0;
};

// Reads the value at `at` and moves past it; false when k ends before it does.
inline bool readKept(const unsigned char*& at, const unsigned char* end, Kept& out) {
    if (at >= end) return false;
    out.tag = static_cast<Tag>(*at++);
    switch (out.tag) {
    case kNull: return true;
    case kInt:
    case kReal: {
        if (end - at < 8) return false;
        const std::uint64_t v = read64(at);
        at += 8;
        if (out.tag == kInt) out.i = static_cast<std::int64_t>(v);
        else std::memcpy(&out.d, &v, sizeof v);
        return true;
    }
    case kText:
    case kBlob:
        if (end - at < 4) return false;
        out.n = readU32(at);
        at += 4;
        if (std::size_t(end - at) < out.n) return false;
        out.p = reinterpret_cast<const char*>(at);
        at += out.n;
        return true;
    }
    return false;
}

}  // namespace db::internal::blocks
