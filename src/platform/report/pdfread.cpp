#include "platform/report/pdfread.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace report::detail::pdf {

bool isRegular(char c) { return !isSpace(c) && !std::strchr("()<>[]{}/%", c) && c != '\0'; }

qint64 numberAt(const QByteArray& s, qsizetype& pos) {
    while (pos < s.size() && isSpace(s[pos])) ++pos;
    if (pos >= s.size() || !isDigit(s[pos])) return -1;
    qint64 v = 0;
    // A number beyond any offset, length or count a file holds is none (and no sum of
    // two numbers overflows).
    constexpr qint64 most = qint64(1) << 48;
    for (; pos < s.size() && isDigit(s[pos]); ++pos)
        if (v <= most) v = v * 10 + (s[pos] - '0');
    return v > most ? -1 : v;
}

qsizetype valueOf(const QByteArray& dict, const char* key) {
    const qsizetype length = qstrlen(key);
    for (qsizetype pos = dict.indexOf(key); pos >= 0; pos = dict.indexOf(key, pos + 1))
        if (pos + length >= dict.size() || !isRegular(dict[pos + length])) return pos + length;
    return -1;
}

namespace {

// The tokens of PDF's syntax are read by one reader, over the bytes of an object held
// whole (Text) or of one read from its file as far as needed (Window): where an object
// ends, where its text ends and which of its tokens make a reference are all decided
// alike, as a PDF reader decides them.

// A text held whole.
class Text {
public:
    explicit Text(const QByteArray& s) : s_(s) {}
    bool has(qsizetype n) const { return n <= s_.size(); }
    char operator[](qsizetype i) const { return s_[i]; }

private:
    const QByteArray& s_;
};

// Whether the keyword `word` is at `pos`, a word of its own.
template <typename Bytes>
bool wordAt(Bytes& b, qsizetype pos, const char* word) {
    const qsizetype n = qstrlen(word);
    if (!b.has(pos + n)) return false;
    for (qsizetype i = 0; i < n; ++i)
        if (b[pos + i] != word[i]) return false;
    return !b.has(pos + n + 1) || !isRegular(b[pos + n]);
}

// Past the white space and comments at `pos`: what stands between two tokens.
template <typename Bytes>
qsizetype pastBlanks(Bytes& b, qsizetype pos) {
    while (b.has(pos + 1)) {
        if (isSpace(b[pos])) {
            ++pos;
        } else if (b[pos] == '%') {  // a comment, to the end of its line
            while (b.has(pos + 1) && b[pos] != '\n' && b[pos] != '\r') ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// Past the token at `pos` (no blank): a string (the parentheses in it in pairs, or
// escaped), a string of hex digits, a dictionary's "<<" or ">>", a name, a number or a
// keyword (a run of regular characters), or another delimiter. -1 when a string does not
// end before the bytes do.
template <typename Bytes>
qsizetype pastToken(Bytes& b, qsizetype pos) {
    const char c = b[pos];
    if (c == '(') {
        ++pos;
        for (int depth = 1; depth > 0; ++pos) {
            if (!b.has(pos + 1)) return -1;
            if (b[pos] == '\\') ++pos;
            else if (b[pos] == '(') ++depth;
            else if (b[pos] == ')') --depth;
        }
        return pos;
    }
    if (c == '<' || c == '>') {
        if (b.has(pos + 2) && b[pos + 1] == c) return pos + 2;
        if (c == '>') return pos + 1;
        while (b.has(pos + 1) && b[pos] != '>') ++pos;
        return b.has(pos + 1) ? pos + 1 : -1;
    }
    if (c == '/') ++pos;
    else if (!isRegular(c)) return pos + 1;
    while (b.has(pos + 1) && isRegular(b[pos])) ++pos;
    return pos;
}

// Whether the token at `pos` is an integer (digits, a sign before them as PDF allows);
// `end` past it, its value in `value` (-1 beyond 2^48).
bool integerAt(const QByteArray& s, qsizetype pos, qsizetype& end, qint64& value) {
    qsizetype at = pos;
    const bool negative = at < s.size() && s[at] == '-';
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    const qsizetype digits = at;
    qint64 v = 0;
    constexpr qint64 most = qint64(1) << 48;
    for (; at < s.size() && isDigit(s[at]); ++at)
        if (v <= most) v = v * 10 + (s[at] - '0');
    if (at == digits || (at < s.size() && isRegular(s[at]))) return false;
    end = at;
    value = v > most ? -1 : negative ? -v : v;
    return true;
}

// Whether a reference "N 0 R" begins at `pos` (N the token there; blanks and comments
// between its tokens): `end` past N, `after` past its R, N's value in `number`.
bool referenceAt(const QByteArray& s, qsizetype pos, qsizetype& end, qsizetype& after, qint64& number) {
    Text t(s);
    qsizetype generationEnd = 0;
    qint64 generation = -1;
    if (!integerAt(s, pos, end, number) || !integerAt(s, pastBlanks(t, end), generationEnd, generation) ||
        generation != 0)
        return false;
    const qsizetype r = pastBlanks(t, generationEnd);
    if (!wordAt(t, r, "R")) return false;
    after = r + 1;
    return true;
}

}  // namespace

int referenceAfter(const QByteArray& dict, const char* key) {
    const qsizetype at = valueOf(dict, key);
    if (at < 0) return -1;
    Text t(dict);
    qsizetype end = 0, after = 0;
    qint64 n = -1;
    return referenceAt(dict, pastBlanks(t, at), end, after, n) && n > 0 && n < (1 << 30) ? static_cast<int>(n) : -1;
}

QByteArray nameAfter(const QByteArray& dict, const char* key) {
    qsizetype pos = valueOf(dict, key);
    if (pos < 0) return {};
    Text t(dict);
    pos = pastBlanks(t, pos);
    if (pos >= dict.size() || dict[pos] != '/') return {};
    const qsizetype start = ++pos;
    while (pos < dict.size() && isRegular(dict[pos])) ++pos;
    return dict.mid(start, pos - start);
}

qsizetype textEnd(const QByteArray& obj) {
    Text t(obj);
    for (qsizetype pos = pastBlanks(t, 0); pos < obj.size(); pos = pastBlanks(t, pos)) {
        if (wordAt(t, pos, "stream")) return pos;
        if (wordAt(t, pos, "endobj") || (pos = pastToken(t, pos)) < 0) break;
    }
    return obj.size();
}

void forEachReference(const QByteArray& s, const std::function<void(qsizetype, qsizetype, qint64)>& f) {
    Text t(s);
    for (qsizetype pos = pastBlanks(t, 0); pos < s.size(); pos = pastBlanks(t, pos)) {
        qsizetype end = 0, after = 0;
        qint64 number = -1;
        if (referenceAt(s, pos, end, after, number)) {
            f(pos, end, number);
            pos = after;
        } else if ((pos = pastToken(t, pos)) < 0) {
            return;  // the rest is a string that does not end
        }
    }
}

namespace {

// The bytes of a device from `from` on, read as far as they are asked for, none at or
// past `limit`.
class Window {
public:
    Window(QIODevice& device, qint64 from, qint64 limit)
        : device_(device), from_(from), room_(std::max<qint64>(0, limit - from)) {}

    // Reads the first `n` bytes, or as many as there are before the limit.
    void fill(qint64 n) { has(std::min(n, room_)); }
    // Whether there are `n` bytes (read now when need be).
    bool has(qint64 n) {
        if (n <= bytes.size()) return true;
        if (n > room_) return false;
        const qint64 want = std::min(room_, std::max(n, 2 * static_cast<qint64>(bytes.size())));
        if (!device_.seek(from_ + bytes.size())) return false;
        bytes += device_.read(want - bytes.size());
        return n <= bytes.size();
    }
    char operator[](qsizetype i) const { return bytes[i]; }  // after has(i + 1)
    // Past the white space at `pos`.
    qsizetype blanks(qsizetype pos) {
        while (has(pos + 1) && isSpace(bytes[pos])) ++pos;
        return pos;
    }
    // Whether the keyword `word` is at `pos`, a word of its own.
    bool word(qsizetype pos, const char* word) { return wordAt(*this, pos, word); }

    QByteArray bytes;

private:
    QIODevice& device_;
    qint64 from_, room_;
};

// Past "N 0 obj" at the start of `obj`; -1 when it does not start so.
qsizetype afterHeader(const QByteArray& obj, int number) {
    qsizetype pos = 0;
    const auto spaceAt = [&](qsizetype at) { return at < obj.size() && isSpace(obj[at]); };
    if (obj.isEmpty() || !isDigit(obj[0]) || numberAt(obj, pos) != number || !spaceAt(pos) || numberAt(obj, pos) != 0 ||
        !spaceAt(pos))
        return -1;
    while (spaceAt(pos)) ++pos;
    return obj.mid(pos, 3) == "obj" && (pos + 3 == obj.size() || !isRegular(obj[pos + 3])) ? pos + 3 : -1;
}

// From `pos` in an object's text, where the next keyword "stream" or "endobj" begins,
// outside strings, names and comments; -1 when the text ends first or a string is not
// closed.
qsizetype nextKeyword(Window& w, qsizetype pos) {
    for (;;) {
        pos = pastBlanks(w, pos);
        if (!w.has(pos + 1)) return -1;
        if (w.word(pos, "endobj") || w.word(pos, "stream")) return pos;
        if ((pos = pastToken(w, pos)) < 0) return -1;
    }
}

// Past "endstream" and "endobj" (blanks before each) from `pos`; -1 when they are not there.
qsizetype afterEndstream(Window& w, qsizetype pos) {
    pos = w.blanks(pos);
    if (!w.word(pos, "endstream")) return -1;
    pos = w.blanks(pos + 9);
    return w.word(pos, "endobj") ? pos + 6 : -1;
}

}  // namespace

bool File::read(QIODevice& device, const QString& name, QString* error) {
    auto fail = [&](const char* why) {
        if (error) *error = QStringLiteral("%1: %2").arg(name, QString::fromLatin1(why));
        return false;
    };
    device_ = &device;
    size = device.size();
    device.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = device.read(1024);
    qsizetype pos = tail.lastIndexOf("startxref");
    if (pos < 0) return fail("no startxref");
    pos += 9;
    xrefAt = numberAt(tail, pos);
    if (xrefAt <= 0 || xrefAt >= size) return fail("bad startxref");
    device.seek(xrefAt);
    const QByteArray xref = device.read(size - xrefAt);
    if (!xref.startsWith("xref")) return fail("no xref table");
    pos = 4;
    for (;;) {
        qsizetype at = pos;
        while (at < xref.size() && isSpace(xref[at])) ++at;
        if (xref.mid(at, 7) == "trailer") {
            pos = at + 7;
            break;
        }
        const qint64 first = numberAt(xref, pos);
        const qint64 count = numberAt(xref, pos);
        if (first < 0 || count < 0 || first + count > (1 << 24)) return fail("bad xref subsection");
        while (pos < xref.size() && isSpace(xref[pos])) ++pos;
        if (pos + count * 20 > xref.size()) return fail("short xref table");
        if (static_cast<qint64>(offsets.size()) < first + count) offsets.resize(first + count, -1);
        for (qint64 k = 0; k < count; ++k) {
            // "oooooooooo ggggg n" and an end of line of two characters, blanks that are
            // written ones (a NUL ends no line).
            const char* e = xref.constData() + pos + k * 20;
            const auto ending = [](char c) { return c != '\0' && isSpace(c); };
            bool form = e[10] == ' ' && e[16] == ' ' && (e[17] == 'n' || e[17] == 'f') && ending(e[18]) && ending(e[19]);
            qint64 off = 0, generation = 0;
            for (int c = 0; c < 10 && form; ++c) {
                form = isDigit(e[c]);
                off = off * 10 + (e[c] - '0');
            }
            for (int c = 11; c < 16 && form; ++c) {
                form = isDigit(e[c]);
                generation = generation * 10 + (e[c] - '0');
            }
            if (!form) return fail("bad xref entry");
            // An object in use is the first of its number ("N 0 obj") and begins before
            // the table; object 0 is never one.
            const bool used = e[17] == 'n';
            if (used && (first + k == 0 || generation != 0)) return fail("bad xref entry");
            if (used && off >= xrefAt) {
                if (error) *error = QStringLiteral("%1: object %2 not where its table says").arg(name).arg(first + k);
                return false;
            }
            offsets[first + k] = used ? off : -1;
        }
        pos += count * 20;
    }
    const QByteArray trailer = xref.mid(pos);
    if (trailer.contains("/Prev")) return fail("updates appended");
    qsizetype sizeAt = valueOf(trailer, "/Size");
    if (sizeAt < 0 || numberAt(trailer, sizeAt) != static_cast<qint64>(offsets.size()))
        return fail("/Size not the table's");
    root = referenceAfter(trailer, "/Root");
    if (!holds(root)) return fail("no catalog");
    info = referenceAfter(trailer, "/Info");
    if (valueOf(trailer, "/Info") >= 0 && !holds(info)) return fail("/Info names no object");
    for (int n = 0; n < static_cast<int>(offsets.size()); ++n)
        if (offsets[n] >= 0) spans.push_back({offsets[n], n});
    if (spans.empty()) return fail("no objects");
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.at != b.at ? a.at < b.at : a.number < b.number;
    });
    // How much is read of an object first: up to where the next entry says an object
    // begins, which is where it ends in a file that is whole.
    hint_.assign(offsets.size(), 0);
    for (std::size_t i = 0; i < spans.size(); ++i)
        hint_[static_cast<std::size_t>(spans[i].number)] = (i + 1 < spans.size() ? spans[i + 1].at : xrefAt) - spans[i].at;
    headerEnd = spans.front().at;
    return true;
}

bool File::whole(int number, qint64 most, bool streams, Whole& out) const {
    auto fail = [&](const char* why) {
        fault_ = QStringLiteral("object %1 %2").arg(number).arg(QLatin1String(why));
        return false;
    };
    if (!holds(number) || !device_) return fail("not in its table");
    const std::size_t n = static_cast<std::size_t>(number);
    Window w(*device_, offsets[n], xrefAt);
    w.fill(most >= 0 ? std::max<qint64>(256, std::min(most, hint_[n])) : std::max<qint64>(256, hint_[n]));
    const qsizetype text = afterHeader(w.bytes, number);
    if (text < 0) return fail("not where its table says");
    const qsizetype keyword = nextKeyword(w, text);
    if (keyword < 0) return fail("without its end (endobj) before the table");
    qsizetype end = -1;
    if (w.word(keyword, "endobj")) {
        end = w.blanks(keyword + 6);
    } else {
        // A stream: its dictionary, then its data, as long as the dictionary says.
        if (!streams) return fail("a stream where a number belongs");
        qsizetype b = keyword - 1;
        while (b > text && isSpace(w[b])) --b;
        if (b <= text || w[b] != '>' || w[b - 1] != '>') return fail("a stream without its dictionary");
        const QByteArray dict = w.bytes.left(keyword);
        qint64 length = -1;
        if (const int ref = referenceAfter(dict, "/Length"); ref > 0) {
            // Its own fault when the object holding the length is not whole.
            if ((length = lengthIn(ref)) < 0) return false;
        } else if (qsizetype at = valueOf(dict, "/Length"); at >= 0) {
            length = numberAt(dict, at);
        }
        // The data begins after "stream" and its end of line.
        qsizetype dataAt = keyword + 6;
        if (w.has(dataAt + 1) && w[dataAt] == '\r') ++dataAt;
        if (w.has(dataAt + 1) && w[dataAt] == '\n') ++dataAt;
        if (length < 0) return fail("a stream without its /Length");
        const qint64 dataEnd = dataAt + length;
        if (most < 0 || dataEnd + 32 <= w.bytes.size()) {
            end = afterEndstream(w, dataEnd);
            if (end >= 0) end = w.blanks(end);
        } else {
            // Only the object's start is asked for: its data is not read, what follows it is.
            Window after(*device_, offsets[n] + dataEnd, xrefAt);
            after.fill(64);
            const qsizetype e = afterEndstream(after, 0);
            if (e >= 0) end = dataEnd + after.blanks(e);
        }
        if (end < 0) return fail("a stream whose data is not as long as its /Length says");
        out.dictEnd = keyword;
        out.dataAt = dataAt;
        out.dataLength = length;
    }
    const qint64 wanted = most >= 0 ? std::min<qint64>(most, end) : end;
    if (!w.has(wanted)) return fail("not read");
    out.bytes = w.bytes.left(wanted);
    return true;
}

qint64 File::lengthIn(int number) const {
    Whole held;
    if (!whole(number, -1, false, held)) return -1;
    qsizetype pos = afterHeader(held.bytes, number);
    const qint64 length = numberAt(held.bytes, pos);
    while (pos < held.bytes.size() && isSpace(held.bytes[pos])) ++pos;
    if (length >= 0 && held.bytes.mid(pos, 6) == "endobj") return length;
    fault_ = QStringLiteral("object %1 holds no length").arg(number);
    return -1;
}

QByteArray File::object(int number, qint64 most) const {
    Whole found;
    return whole(number, most, true, found) ? found.bytes : QByteArray();
}

bool File::stream(int number, QByteArray& data) const {
    Whole found;
    if (!whole(number, -1, true, found) || found.dictEnd < 0) return false;
    const QByteArray dict = found.bytes.left(found.dictEnd);
    const QByteArray raw = found.bytes.mid(found.dataAt, found.dataLength);
    const QByteArray filter = nameAfter(dict, "/Filter");
    if (filter.isEmpty()) {
        if (dict.contains("/Filter")) return false;  // a filter list, or one of another form
        data = raw;
        return true;
    }
    if (filter != "FlateDecode" || dict.contains("/DecodeParms")) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = static_cast<uInt>(raw.size());
    data.clear();
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        data.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        // A stream inflated to far beyond any a report holds is refused.
        if (data.size() > (256 << 20)) rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace report::detail::pdf
