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

int referenceAfter(const QByteArray& dict, const char* key) {
    qsizetype pos = valueOf(dict, key);
    if (pos < 0) return -1;
    const qint64 n = numberAt(dict, pos);
    const qint64 g = numberAt(dict, pos);
    while (pos < dict.size() && isSpace(dict[pos])) ++pos;
    return n > 0 && n < (1 << 30) && g == 0 && pos < dict.size() && dict[pos] == 'R' ? static_cast<int>(n) : -1;
}

QByteArray nameAfter(const QByteArray& dict, const char* key) {
    qsizetype pos = valueOf(dict, key);
    if (pos < 0) return {};
    while (pos < dict.size() && isSpace(dict[pos])) ++pos;
    if (pos >= dict.size() || dict[pos] != '/') return {};
    const qsizetype start = ++pos;
    while (pos < dict.size() && isRegular(dict[pos])) ++pos;
    return dict.mid(start, pos - start);
}

qsizetype textEnd(const QByteArray& obj) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype s = obj.indexOf("stream", from);
        if (s < 0) return obj.size();
        qsizetype b = s - 1;
        while (b >= 0 && isSpace(obj[b])) --b;
        if (b >= 1 && obj[b] == '>' && obj[b - 1] == '>') return s;
        from = s + 6;
    }
}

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
            const char* e = xref.constData() + pos + k * 20;
            qint64 off = 0;
            for (int c = 0; c < 10; ++c) {
                if (!isDigit(e[c])) return fail("bad xref entry");
                off = off * 10 + (e[c] - '0');
            }
            offsets[first + k] = e[17] == 'n' && off < xrefAt ? off : -1;
        }
        pos += count * 20;
    }
    const QByteArray trailer = xref.mid(pos);
    if (trailer.contains("/Prev")) return fail("updates appended");
    root = referenceAfter(trailer, "/Root");
    info = referenceAfter(trailer, "/Info");
    if (root < 0) return fail("no catalog");
    for (int n = 0; n < static_cast<int>(offsets.size()); ++n)
        if (offsets[n] >= 0) spans.push_back({offsets[n], 0, n});
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    spanOf_.assign(offsets.size(), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        spans[i].end = i + 1 < spans.size() ? spans[i + 1].at : xrefAt;
        spanOf_[static_cast<std::size_t>(spans[i].number)] = i;
    }
    if (spans.empty()) return fail("no objects");
    headerEnd = spans.front().at;
    return true;
}

QByteArray File::object(int number, qint64 most) const {
    if (number < 0 || static_cast<std::size_t>(number) >= spanOf_.size()) return {};
    const std::size_t i = spanOf_[static_cast<std::size_t>(number)];
    if (i >= spans.size()) return {};
    const qint64 length = spans[i].end - spans[i].at;
    device_->seek(spans[i].at);
    QByteArray obj = device_->read(most >= 0 ? std::min(most, length) : length);
    // An object that is not where the table says is none: it begins "N 0 obj".
    qsizetype pos = 0;
    const auto spaceAt = [&](qsizetype at) { return at < obj.size() && isSpace(obj[at]); };
    if (obj.isEmpty() || !isDigit(obj[0]) || numberAt(obj, pos) != number || !spaceAt(pos) ||
        numberAt(obj, pos) != 0 || !spaceAt(pos))
        return {};
    while (spaceAt(pos)) ++pos;
    return obj.mid(pos, 3) == "obj" && (pos + 3 == obj.size() || !isRegular(obj[pos + 3])) ? obj : QByteArray();
}

bool File::stream(int number, QByteArray& data) const {
    const QByteArray obj = object(number);
    const qsizetype dictEnd = textEnd(obj);
    if (dictEnd >= obj.size()) return false;
    const QByteArray dict = obj.left(dictEnd);
    // The length: a number, or a reference to an object holding it.
    qint64 length = -1;
    if (const int ref = referenceAfter(dict, "/Length"); ref > 0) {
        const QByteArray held = object(ref);
        qsizetype pos = 0;
        if (numberAt(held, pos) == ref && numberAt(held, pos) == 0) {
            while (pos < held.size() && isSpace(held[pos])) ++pos;
            if (held.mid(pos, 3) == "obj") {
                pos += 3;
                length = numberAt(held, pos);
            }
        }
    } else if (qsizetype pos = valueOf(dict, "/Length"); pos >= 0) {
        length = numberAt(dict, pos);
    }
    // The data begins after "stream" and its end of line.
    qsizetype start = dictEnd + 6;
    if (start < obj.size() && obj[start] == '\r') ++start;
    if (start < obj.size() && obj[start] == '\n') ++start;
    if (length < 0 || start + length > obj.size()) return false;
    const QByteArray raw = obj.mid(start, length);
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
