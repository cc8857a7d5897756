// The collation and SQL functions the translated SQL relies on.
#include <QDateTime>
#ifdef VARLO_SQLITE_EXTENSION
// Built into the loadable extension: SQLite's routines come from the host.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/searchblocks.h"

namespace db::internal {
namespace {

int collateJetText(void*, int la, const void* a, int lb, const void* b) {
    return compareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                       std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

// ---- Like ------------------------------------------------------------------

void decodeAll(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        char32_t c = 0xFFFD;
        int n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && end - p >= 2) {
            c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
            n = 2;
        } else if ((b & 0xF0) == 0xE0 && end - p >= 3) {
            c = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            n = 3;
        } else if ((b & 0xF8) == 0xF0 && end - p >= 4) {
            c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                (p[3] & 0x3F);
            n = 4;
        }
        out.push_back(c);
        p += n;
    }
}


// A voiced or semi-voiced mark in any of its forms (it belongs to the kana before it).
bool isSoundMark(char32_t c) {
    return c == 0x3099 || c == 0x309A || c == 0x309B || c == 0x309C || c == 0xFF9E || c == 0xFF9F;
}

struct LikePattern {
    enum Kind : unsigned char { Lit, One, Any, Set };
    struct Tok {
        Kind kind;
        char32_t c;
        unsigned set;
    };
    struct Range {
        char32_t lo, hi;
    };
    struct CharSet {
        bool negate = false;
        std::vector<Range> ranges;
        bool contains(char32_t c) const {
            for (const Range& r : ranges)
                if (c >= r.lo && c <= r.hi) return true;
            return false;
        }
        // A voiced kana also belongs where its plain kana does (ｺﾞ is in the ｶ-ｺ row).
        bool matches(char32_t c) const {
            bool in = contains(c);
            if (!in) {
                const char32_t b = kanaBase(c);
                if (b) in = contains(b);
            }
            return in != negate;
        }
    };
    std::vector<Tok> toks;
    std::vector<CharSet> sets;
    bool anyOnly = false;            // only % : every non-Null matches
    // Runs of the pattern's letters that only themselves fold to (見積 in
    // "%見積%"): a text without them as bytes cannot match, and most texts are
    // turned away by that byte search without being folded.
    std::vector<std::string> needles;
    // Every run of the pattern's letters: in a text stored folded each run stands
    // as it is, whatever it folded from.
    std::vector<std::string> foldedNeedles;
    bool justContains = false;       // "%run%": the run found is the match
    std::vector<char32_t> text;      // the folded value, reused row after row

    // Returns false for a malformed pattern.
    bool compile(std::string_view pattern) {
        std::vector<char32_t> raw;
        decodeAll(pattern, raw);
        std::string run;
        std::vector<char32_t> folded;
        auto flushRun = [&] {
            if (run.empty()) return;
            foldCodePoints(run, folded);
            for (char32_t c : folded) toks.push_back({Lit, c, 0});
            run.clear();
        };
        size_t i = 0;
        while (i < raw.size()) {
            const char32_t c = raw[i];
            if (c == '%') {
                flushRun();
                if (toks.empty() || toks.back().kind != Any) toks.push_back({Any, 0, 0});
                ++i;
            } else if (c == '_') {
                flushRun();
                toks.push_back({One, 0, 0});
                ++i;
            } else if (c == '[') {
                flushRun();
                size_t j = i + 1;
                CharSet set;
                if (j < raw.size() && raw[j] == '!') {
                    set.negate = true;
                    ++j;
                }
                size_t k = j;
                while (k < raw.size() && raw[k] != ']') ++k;
                if (k >= raw.size()) return false;  // "[" without "]"
                if (!compileSet(raw, j, k, set)) return false;
                if (k > j || set.negate) {
                    sets.push_back(std::move(set));
                    toks.push_back({Set, 0, static_cast<unsigned>(sets.size() - 1)});
                }
                i = k + 1;
            } else {
                appendUtf8(run, c);
                ++i;
            }
        }
        flushRun();
        anyOnly = !toks.empty();
        for (const Tok& t : toks)
            if (t.kind != Any) anyOnly = false;
        findNeedles();
        return true;
    }

    void findNeedles() {
        {
            std::string run;
            for (const Tok& t : toks) {
                if (t.kind == Lit) {
                    appendUtf8(run, t.c);
                } else if (!run.empty()) {
                    foldedNeedles.push_back(run);
                    run.clear();
                }
            }
            if (!run.empty()) foldedNeedles.push_back(run);
            justContains = toks.size() >= 3 && toks.front().kind == Any && toks.back().kind == Any &&
                           foldedNeedles.size() == 1;
            for (size_t i = 1; justContains && i + 1 < toks.size(); ++i) justContains = toks[i].kind == Lit;
        }
        const bool runsHold = foldKeepsEveryCharacter();
        std::string run;
        auto flush = [&] {
            if (!run.empty()) needles.push_back(run);
            run.clear();
        };
        for (const Tok& t : toks) {
            if (t.kind == Lit && foldsOnlyFromItself(t.c)) {
                if (!runsHold) flush();
                appendUtf8(run, t.c);
            } else {
                flush();
            }
        }
        flush();
    }

    // The members of [...]: single characters and ranges a-z, each compared by
    // its folded code point. A kana and the sound mark after it are one member.
    static bool compileSet(const std::vector<char32_t>& raw, size_t from, size_t to, CharSet& set) {
        std::vector<char32_t> units;  // folded first code point of each member
        std::vector<bool> dash;       // the member is a bare "-"
        std::vector<char32_t> folded;
        size_t i = from;
        while (i < to) {
            std::string u;
            appendUtf8(u, raw[i]);
            const bool isDash = raw[i] == '-';
            ++i;
            while (i < to && isSoundMark(raw[i])) appendUtf8(u, raw[i++]);
            foldCodePoints(u, folded);
            units.push_back(folded.empty() ? 0 : folded.front());
            dash.push_back(isDash);
        }
        for (size_t k = 0; k < units.size(); ++k) {
            if (k + 2 < units.size() && dash[k + 1]) {
                const char32_t lo = units[k], hi = units[k + 2];
                if (lo > hi) return false;  // a range must run upwards
                set.ranges.push_back({lo, hi});
                k += 2;
            } else {
                set.ranges.push_back({units[k], units[k]});
            }
        }
        return true;
    }

    bool one(const Tok& t, char32_t c) const {
        switch (t.kind) {
        case Lit: return t.c == c;
        case One: return true;
        case Set: return sets[t.set].matches(c);
        case Any: return false;
        }
        return false;
    }

    bool match(std::string_view value) {
        if (anyOnly) return true;
        for (const std::string& n : needles)
            if (!memmem(value.data(), value.size(), n.data(), n.size())) return false;
        foldCodePoints(value, text);
        return matchText();
    }

    // The same on a text already folded (a search text, see jet_search_text).
    bool matchFolded(std::string_view folded) {
        if (anyOnly) return true;
        for (const std::string& n : foldedNeedles)
            if (!memmem(folded.data(), folded.size(), n.data(), n.size())) return false;
        if (justContains) return true;
        decodeAll(folded, text);
        return matchText();
    }

    bool matchText() const {
        const size_t n = text.size(), m = toks.size();
        size_t s = 0, p = 0;
        size_t starP = SIZE_MAX, starS = 0;
        while (s < n) {
            if (p < m && toks[p].kind == Any) {
                starP = p++;
                starS = s;
            } else if (p < m && one(toks[p], text[s])) {
                ++p;
                ++s;
            } else if (starP != SIZE_MAX) {
                p = starP + 1;
                s = ++starS;
            } else {
                return false;
            }
        }
        while (p < m && toks[p].kind == Any) ++p;
        return p == m;
    }
};

void deletePattern(void* p) { delete static_cast<LikePattern*>(p); }

// The compiled pattern of argument `at`, kept with the statement; null when the
// pattern is malformed (the error is set). `fresh`: the caller hands it to
// SQLite with setPattern after its last use.
LikePattern* patternOf(sqlite3_context* ctx, sqlite3_value** argv, int at, bool& fresh) {
    fresh = false;
    if (auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, at))) return pattern;
    const char* pt = reinterpret_cast<const char*>(sqlite3_value_text(argv[at]));
    const int pn = sqlite3_value_bytes(argv[at]);
    auto* pattern = new LikePattern;
    if (!pattern->compile(std::string_view(pt ? pt : "", static_cast<size_t>(pn)))) {
        delete pattern;
        std::string msg = kLikePatternError;
        msg += ": ";
        msg.append(pt ? pt : "", static_cast<size_t>(pn));
        sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
        return nullptr;
    }
    fresh = true;
    return pattern;
}

void jetLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The pattern is compiled (and a malformed one refused) even when the value
    // is Null: a column of Nulls must not hide a bad pattern.
    bool fresh = false;
    LikePattern* pattern = patternOf(ctx, argv, 1, fresh);
    if (!pattern) return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
    } else {
        const char* vt = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int vn = sqlite3_value_bytes(argv[0]);
        const bool ok = pattern->match(std::string_view(vt ? vt : "", static_cast<size_t>(vn)));
        sqlite3_result_int(ctx, ok ? 1 : 0);
    }
    if (fresh) sqlite3_set_auxdata(ctx, 1, pattern, deletePattern);  // may free it at once: used last
}

// ---- search texts ----------------------------------------------------------------

// A value as & joins it: numbers as their text, Null as nothing. False for Null.
bool appendJoined(std::string& buf, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER: {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, sqlite3_value_int64(v));
        buf.append(tmp, r.ptr);
        return true;
    }
    case SQLITE_FLOAT: {
        char tmp[40];
        const int n = std::snprintf(tmp, sizeof tmp, "%.15G", sqlite3_value_double(v));
        buf.append(tmp, static_cast<size_t>(n));
        return true;
    }
    default: {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (t) buf.append(t, static_cast<size_t>(n));
        return true;
    }
    }
}

// jet_search_text(v1, ..., vn): what a row's search text stores, the fold of
// v1 & ... & vn. Null when every value is Null (so is the & of them).
void jetSearchText(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    static thread_local std::string joined, out;
    static thread_local std::vector<char32_t> folded;
    joined.clear();
    out.clear();
    bool any = false;
    for (int i = 0; i < argc; ++i) any = appendJoined(joined, argv[i]) || any;
    if (!any) {
        sqlite3_result_null(ctx);
        return;
    }
    foldCodePoints(joined, folded);
    for (char32_t c : folded) appendUtf8(out, c);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The first place of `needle` (at least 2 bytes) in [s, s + n), or null: sixteen
// places at a time are tested on the needle's first and last byte together, which a
// text rarely holds at that distance unless it holds the needle (memmem's way is
// several times slower on the many long texts of a block).
const char* findBytes(const char* s, size_t n, const std::string& needle) {
    const size_t k = needle.size();
    if (n < k) return nullptr;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; i + k - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, a), _mm_cmpeq_epi8(last, b))));
        while (mask) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (std::memcmp(s + at + 1, needle.data() + 1, k - 2) == 0) return s + at;
            mask &= mask - 1;
        }
    }
#endif
    return static_cast<const char*>(memmem(s + i, n - i, needle.data(), k));
}

// jet_block_like(t, k, b, m, pattern): for a block row of search texts
// (searchblocks.h), the bits of its rows whose text matches as Like matches the
// columns it was made of (the text is their fold: matched as folded). Rows without a
// text have no bit, so Not Like finds them no more than Like does (Like on Null is
// Null). Null for a Null pattern, and for a row that does not read as a block (the
// search then reads that block's rows from the table).
void jetBlockLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 5 || sqlite3_value_type(argv[4]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool fresh = false;
    LikePattern* pattern = patternOf(ctx, argv, 4, fresh);
    if (!pattern) return;
    blocks::Block b;
    const auto blob = [&](int i) {
        return sqlite3_value_type(argv[i]) == SQLITE_BLOB ? sqlite3_value_blob(argv[i]) : nullptr;
    };
    const void* t = blob(0);
    const void* k = blob(1);
    if (sqlite3_value_type(argv[2]) != SQLITE_INTEGER || sqlite3_value_type(argv[3]) != SQLITE_INTEGER ||
        !b.read(sqlite3_value_int64(argv[2]), static_cast<std::uint64_t>(sqlite3_value_int64(argv[3])), t,
                static_cast<size_t>(sqlite3_value_bytes(argv[0])), k, static_cast<size_t>(sqlite3_value_bytes(argv[1])))) {
        sqlite3_result_null(ctx);
        if (fresh) sqlite3_set_auxdata(ctx, 4, pattern, deletePattern);
        return;
    }
    std::uint64_t hits = 0;
    if (pattern->justContains) {
        // One byte search over all the texts; a find that runs past the end of its
        // row's text is no find, and the search goes on inside that text.
        const std::string& needle = pattern->foldedNeedles.front();
        const char* const all = b.text;
        size_t from = 0;
        int row = 0;
        while (from + needle.size() <= b.size) {
            const char* at = needle.size() > 1 ? findBytes(all + from, b.size - from, needle)
                                               : static_cast<const char*>(std::memchr(all + from, needle[0], b.size - from));
            if (!at) break;
            const size_t pos = static_cast<size_t>(at - all);
            while (row < b.n && b.end(row) <= pos) ++row;
            if (pos + needle.size() <= b.end(row)) {
                hits |= std::uint64_t(1) << b.bits[row];
                from = b.end(row);
                ++row;
            } else {
                from = pos + 1;
            }
        }
    } else {
        for (int row = 0; row < b.n; ++row)
            if (pattern->matchFolded(b.at(row))) hits |= std::uint64_t(1) << b.bits[row];
    }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(hits));
    if (fresh) sqlite3_set_auxdata(ctx, 4, pattern, deletePattern);
}

// ---- text written to a date/time column ---------------------------------------

// Reads digits [from, to) of a run of at most `most` digits; -1 when there are none.
int digits(const char*& p, const char* end, int most) {
    int v = 0, n = 0;
    while (p < end && n < most && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        ++n;
    }
    return n ? v : -1;
}

bool validDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Text in the forms Jet reads as a date/time: yyyy/m/d or yyyy-m-d, optionally
// followed by h:mm[:ss[.fff]]. Writes the stored form into out (24 bytes).
bool parseJetDateTime(const char* t, int len, char* out, int& outLen) {
    const char* p = t;
    const char* end = t + len;
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    const int y = digits(p, end, 4);
    if (y < 0 || p >= end || (*p != '/' && *p != '-')) return false;
    const char sep = *p++;
    const int m = digits(p, end, 2);
    if (m < 0 || p >= end || *p++ != sep) return false;
    const int d = digits(p, end, 2);
    if (d < 0 || !validDate(y, m, d)) return false;
    int h = 0, mi = 0, sec = 0, ms = -1;
    if (p < end) {
        if (*p != ' ') return false;
        while (p < end && *p == ' ') ++p;
        h = digits(p, end, 2);
        if (h < 0 || p >= end || *p++ != ':') return false;
        mi = digits(p, end, 2);
        if (mi < 0) return false;
        if (p < end) {
            if (*p++ != ':') return false;
            sec = digits(p, end, 2);
            if (sec < 0) return false;
            if (p < end) {
                if (*p++ != '.') return false;
                ms = digits(p, end, 3);
                if (ms < 0) return false;
            }
        }
        if (p != end || h > 23 || mi > 59 || sec > 59) return false;
    }
    outLen = ms >= 0 ? std::snprintf(out, 24, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, mi, sec, ms)
                     : std::snprintf(out, 24, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, sec);
    return true;
}

// jet_datetime(value): what a date/time column receives. Text Jet reads as a
// date/time becomes the stored form; other text is a type mismatch, never
// stored as text that would sort after every date.
void jetDateTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    char out[24];
    int outLen = 0;
    if (!t || !parseJetDateTime(t, n, out, outLen)) {
        sqlite3_result_error(ctx, kDateMismatchError, -1);
        return;
    }
    sqlite3_result_text(ctx, out, outLen, SQLITE_TRANSIENT);
}

// ---- & -----------------------------------------------------------------------

void jetConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    static thread_local std::string buf;
    buf.clear();
    bool any = false;
    for (int i = 0; i < argc; ++i) any = appendJoined(buf, argv[i]) || any;
    if (!any) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, buf.data(), static_cast<int>(buf.size()), SQLITE_TRANSIENT);
}

}  // namespace

void registerJetFunctions(sqlite3* db) {
    sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, nullptr, collateJetText, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "jet_like", 2, flags, nullptr, jetLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_concat", -1, flags, nullptr, jetConcat, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_search_text", -1, flags, nullptr, jetSearchText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_block_like", 5, flags, nullptr, jetBlockLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_datetime", 1, flags, nullptr, jetDateTime, nullptr, nullptr, nullptr);
}

bool likePatternValid(std::string_view pattern) {
    LikePattern p;
    return p.compile(pattern);
}

QByteArray storedDateTimeText(const QDateTime& t) {
    const int ms = t.time().msec();
    return t.toString(ms ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toUtf8();
}

bool looksLikeStoredDateTime(const char* t, int len) {
    if ((len != 19 && len != 23) || !t) return false;
    static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < len; ++i) {
        if (shape[i] == 'd') {
            if (t[i] < '0' || t[i] > '9') return false;
        } else if (t[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace db::internal
