// The fold behind every text comparison: NFKC, lower case, hiragana -> katakana.
//
// Comparison runs on every row a query sorts or filters, so it avoids ICU and
// allocation for the text this program holds: ASCII, kana of both widths,
// full-width letters and digits, common punctuation and the CJK ideographs.
// Those characters fold one by one through tables built once from ICU itself;
// the only composition among them (a kana followed by a voiced or semi-voiced
// mark) is done from a table as well. Any other character sends both texts
// through ICU's normaliser, which defines the result.
#include "platform/db/fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/db/internal.h"

namespace db {
namespace {

constexpr char16_t kSlow = 0xFFFF;  // not in the fast set

const UNormalizer2* nfkcInstance() {
    static const UNormalizer2* n = [] {
        UErrorCode e = U_ZERO_ERROR;
        return unorm2_getNFKCInstance(&e);
    }();
    return n;
}

inline char32_t kanaShift(char32_t c) {
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) return c + 0x60;
    return c;
}

inline char32_t postFold(char32_t c) {  // lower case, then hiragana -> katakana
    return kanaShift(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

struct Tables {
    std::array<char16_t, 0x10000> nfkc{};   // NFKC of one code point, or kSlow
    std::array<char16_t, 0x10000> post{};   // lower case + kana of a BMP code point
    std::array<char16_t, 0x100> voiced{};   // 0x3000+i followed by U+3099 composes to this (0 = none)
    std::array<char16_t, 0x100> semi{};     // ... by U+309A
    std::array<char16_t, 0x100> base{};     // folded voiced kana 0x3000+i -> its unvoiced kana

    Tables() {
        nfkc.fill(kSlow);
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                post[c] = static_cast<char16_t>(c);
                continue;
            }
            const char32_t p = postFold(c);
            post[c] = p < 0x10000 ? static_cast<char16_t>(p) : static_cast<char16_t>(c);
        }
        auto consider = [this](char32_t c) {
            UChar in[1] = {static_cast<UChar>(c)};
            UChar out[8];
            UErrorCode e = U_ZERO_ERROR;
            const int32_t n = unorm2_normalize(nfkcInstance(), in, 1, out, 8, &e);
            if (U_FAILURE(e) || n != 1 || U16_IS_SURROGATE(out[0])) return;
            const char32_t r = out[0];
            const bool mark = (r == 0x3099 || r == 0x309A);
            // A character that may combine with the one before it is only taken
            // when it is the voiced or semi-voiced mark handled below.
            if (!mark && (u_getCombiningClass(r) != 0 || !unorm2_hasBoundaryBefore(nfkcInstance(), c) ||
                          !unorm2_hasBoundaryBefore(nfkcInstance(), r)))
                return;
            nfkc[c] = static_cast<char16_t>(r);
        };
        for (char32_t c = 0; c < 0x300; ++c) consider(c);
        for (char32_t c = 0x2000; c < 0x3100; ++c) consider(c);
        for (char32_t c = 0xFF00; c < 0xFFF0; ++c) consider(c);
        for (char32_t c = 0x4E00; c < 0xA000; ++c) nfkc[c] = static_cast<char16_t>(c);
        for (int i = 0; i < 0x100; ++i) {
            const UChar32 b = 0x3000 + i;
            const UChar32 v = unorm2_composePair(nfkcInstance(), b, 0x3099);
            const UChar32 s = unorm2_composePair(nfkcInstance(), b, 0x309A);
            if (v >= 0x3000 && v < 0x3100) voiced[i] = static_cast<char16_t>(v);
            if (s >= 0x3000 && s < 0x3100) semi[i] = static_cast<char16_t>(s);
        }
        for (int i = 0x30A0 - 0x3000; i < 0x100; ++i) {
            if (voiced[i]) base[voiced[i] - 0x3000] = static_cast<char16_t>(0x3000 + i);
            if (semi[i]) base[semi[i] - 0x3000] = static_cast<char16_t>(0x3000 + i);
        }
    }
};

const Tables& tables() {
    static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
    return *t;
}

// Folded code points of a UTF-8 text, one at a time, without allocation. The
// character after the one returned is always looked at first: anything outside
// the fast set there (a combining accent, say) might change the one before it.
struct FastFold {
    const Tables& t;
    const unsigned char* p;
    const unsigned char* end;
    bool slow = false;
    char32_t peek = 0;  // NFKC of the character at p (valid when p < end)
    int peekLen = 0;

    FastFold(const Tables& tab, std::string_view s)
        : t(tab), p(reinterpret_cast<const unsigned char*>(s.data())), end(p + s.size()) {
        fetch();
    }

    void fetch() {
        if (p >= end) return;
        char32_t cp = 0;
        peekLen = core::decodeBmpUtf8(p, end, cp);
        if (peekLen == 0 || t.nfkc[cp] == kSlow) {
            slow = true;
            return;
        }
        peek = t.nfkc[cp];
    }

    // Next folded code point; -1 at the end or when the text needs ICU (slow set).
    int32_t next() {
        if (slow || p >= end) return -1;
        char32_t m = peek;
        p += peekLen;
        fetch();
        if (slow) return -1;
        if (p < end && (peek == 0x3099 || peek == 0x309A)) {
            const char16_t c = m >= 0x3000 && m < 0x3100 ? (peek == 0x3099 ? t.voiced[m - 0x3000]
                                                                           : t.semi[m - 0x3000])
                                                         : 0;
            // A sound mark that does not join the kana before it may be reordered
            // with a later combining mark and change the character before: ICU decides.
            if (!c) {
                slow = true;
                return -1;
            }
            m = c;
            p += peekLen;
            fetch();
            if (slow) return -1;
        }
        return t.post[m];
    }
};

// ICU's fold of a UTF-8 text into UTF-16 (NFKC only; postFold is applied while reading).
struct SlowFold {
    UChar stackIn[256];
    UChar stackOut[512];
    std::vector<UChar> heapIn, heapOut;
    const UChar* data = nullptr;
    int32_t len = 0;

    explicit SlowFold(std::string_view s) {
        UErrorCode e = U_ZERO_ERROR;
        int32_t n16 = 0;
        UChar* in = stackIn;
        u_strFromUTF8WithSub(in, 256, &n16, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &e);
        if (e == U_BUFFER_OVERFLOW_ERROR || n16 > 256) {
            heapIn.resize(static_cast<size_t>(n16) + 1);
            in = heapIn.data();
            e = U_ZERO_ERROR;
            u_strFromUTF8WithSub(in, n16 + 1, &n16, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                                 nullptr, &e);
        }
        normalize(in, n16);
    }
    SlowFold(const UChar* in, int32_t n16) { normalize(in, n16); }

    void normalize(const UChar* in, int32_t n16) {
        UErrorCode e = U_ZERO_ERROR;
        int32_t n = unorm2_normalize(nfkcInstance(), in, n16, stackOut, 512, &e);
        if (e == U_BUFFER_OVERFLOW_ERROR) {
            heapOut.resize(static_cast<size_t>(n) + 1);
            e = U_ZERO_ERROR;
            n = unorm2_normalize(nfkcInstance(), in, n16, heapOut.data(), n + 1, &e);
            data = heapOut.data();
        } else {
            data = stackOut;
        }
        len = U_FAILURE(e) ? 0 : n;
    }

    template <typename F>
    void forEach(F&& f) const {
        const Tables& t = tables();
        int32_t i = 0;
        while (i < len) {
            UChar32 c;
            U16_NEXT(data, i, len, c);
            f(c < 0x10000 ? char32_t(t.post[c]) : postFold(char32_t(c)));
        }
    }
};

int slowCompare(std::string_view a, std::string_view b) {
    const SlowFold fa(a), fb(b);
    const Tables& t = tables();
    int32_t i = 0, j = 0;
    while (i < fa.len && j < fb.len) {
        UChar32 ca, cb;
        U16_NEXT(fa.data, i, fa.len, ca);
        U16_NEXT(fb.data, j, fb.len, cb);
        const char32_t x = ca < 0x10000 ? char32_t(t.post[ca]) : postFold(char32_t(ca));
        const char32_t y = cb < 0x10000 ? char32_t(t.post[cb]) : postFold(char32_t(cb));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < fa.len) return 1;
    if (j < fb.len) return -1;
    return 0;
}

inline unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Where to start comparing two texts that share their first `common` bytes: the
// start of a character before the first difference that begins a normalisation
// segment (so what comes before it folds alike on both sides). Returns npos when
// the shared part holds something only ICU can judge.
size_t restartPoint(const unsigned char* p, size_t common, const Tables& t) {
    size_t j = common;
    while (j > 0 && (p[j] & 0xC0) == 0x80) --j;  // start of the differing character
    while (j > 0) {
        size_t k = j - 1;  // the character before: a kana the next one may join
        while (k > 0 && (p[k] & 0xC0) == 0x80) --k;
        char32_t cp = 0;
        if (core::decodeBmpUtf8(p + k, p + j, cp) != static_cast<int>(j - k)) return std::string_view::npos;
        const char16_t m = t.nfkc[cp];
        if (m == kSlow) return std::string_view::npos;
        j = k;
        if (m != 0x3099 && m != 0x309A) return j;
    }
    return 0;
}

int compareFrom(std::string_view a, std::string_view b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    // ASCII: a difference is final once the next character on both sides is
    // ASCII too (nothing can combine with the differing one).
    for (; i < n; ++i) {
        const unsigned char x = pa[i], y = pb[i];
        if ((x | y) & 0x80) break;
        if (x != y) {
            const unsigned char lx = asciiLower(x), ly = asciiLower(y);
            if (lx != ly) {
                const bool nextA = i + 1 >= a.size() || pa[i + 1] < 0x80;
                const bool nextB = i + 1 >= b.size() || pb[i + 1] < 0x80;
                if (nextA && nextB) return lx < ly ? -1 : 1;
                break;
            }
        }
    }
    if (i == n && a.size() == b.size()) return 0;
    if (i == n) {
        // One is an ASCII prefix of the other: any non-empty rest folds to
        // something, and a composition with the last ASCII letter only raises it.
        return a.size() < b.size() ? -1 : 1;
    }
    const size_t start = i > 0 ? i - 1 : 0;
    const Tables& t = tables();
    FastFold fa(t, a.substr(start)), fb(t, b.substr(start));
    for (;;) {
        const int32_t x = fa.next();
        const int32_t y = fb.next();
        if (fa.slow || fb.slow) return 2;  // ask ICU
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) return 0;
    }
}

}  // namespace

int compareText(std::string_view a, std::string_view b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t common = 0;
    while (common < n && pa[common] == pb[common]) ++common;
    if (common == n && a.size() == b.size()) return 0;
    size_t from = 0;
    if (common > 0) {
        from = restartPoint(pa, common, tables());
        if (from == std::string_view::npos) return slowCompare(a, b);
    }
    const int r = compareFrom(a.substr(from), b.substr(from));
    return r == 2 ? slowCompare(a, b) : r;
}

int compareTextOrdered(std::string_view a, std::string_view b) {
    const int c = compareText(a, b);
    if (c != 0) return c;
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int m = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (m != 0) return m < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

QString fold(QStringView text) {
    const SlowFold f(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    QString out;
    out.reserve(f.len);
    f.forEach([&out](char32_t c) {
        if (c < 0x10000) {
            out.append(QChar(static_cast<char16_t>(c)));
        } else {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        }
    });
    return out;
}

std::string foldUtf8(std::string_view utf8) {
    std::vector<char32_t> cps;
    internal::foldCodePoints(utf8, cps);
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : cps) internal::appendUtf8(out, c);
    return out;
}

namespace internal {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}


void foldCodePoints(std::string_view utf8, std::vector<char32_t>& out) {
    out.clear();
    const Tables& t = tables();
    FastFold f(t, utf8);
    for (;;) {
        const int32_t c = f.next();
        if (f.slow) break;
        if (c < 0) return;
        out.push_back(static_cast<char32_t>(c));
    }
    out.clear();
    const SlowFold s(utf8);
    s.forEach([&out](char32_t c) { out.push_back(c); });
}

namespace {

// The ideographs some other character folds into (a compatibility ideograph, a
// Kangxi radical, a square "㍻"), found once from every character that has a
// decomposition: case mapping and kana shifting never make an ideograph.
struct IdeographSources {
    static constexpr char32_t kFirst = 0x4E00, kEnd = 0xA000;
    std::vector<bool> fromOther = std::vector<bool>(kEnd - kFirst, false);
    bool dropsCharacters = false;

    IdeographSources() {
        std::string utf8;
        std::vector<char32_t> folded;
        for (UChar32 x = 0; x <= 0x10FFFF; ++x) {
            if (x >= 0xD800 && x <= 0xDFFF) continue;
            if (u_getIntPropertyValue(x, UCHAR_DECOMPOSITION_TYPE) == U_DT_NONE) continue;
            utf8.clear();
            appendUtf8(utf8, static_cast<char32_t>(x));
            foldCodePoints(utf8, folded);
            if (folded.empty()) dropsCharacters = true;
            for (char32_t c : folded)
                if (c >= kFirst && c < kEnd && c != static_cast<char32_t>(x)) fromOther[c - kFirst] = true;
        }
    }
};

const IdeographSources& ideographSources() {
    static const IdeographSources s;
    return s;
}

}  // namespace

bool foldsOnlyFromItself(char32_t c) {
    if (c < IdeographSources::kFirst || c >= IdeographSources::kEnd) return false;
    const IdeographSources& s = ideographSources();
    // An ideograph with a decomposition of its own is not its own fold.
    if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE) != U_DT_NONE) return false;
    return !s.fromOther[c - IdeographSources::kFirst];
}

bool foldKeepsEveryCharacter() { return !ideographSources().dropsCharacters; }

char32_t kanaBase(char32_t folded) {
    if (folded < 0x3000 || folded >= 0x3100) return 0;
    return tables().base[folded - 0x3000];
}

}  // namespace internal
}  // namespace db
