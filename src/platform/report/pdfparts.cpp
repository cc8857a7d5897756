#include "platform/report/pdfparts.h"

#include "platform/report/output.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace report::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }
bool isRegular(char c) { return !isSpace(c) && !std::strchr("()<>[]{}/%", c) && c != '\0'; }

// The number in `s` at `pos` (after blanks); -1 when there is none. Moves pos past it.
qint64 numberAt(const QByteArray& s, qsizetype& pos) {
    while (pos < s.size() && isSpace(s[pos])) ++pos;
    if (pos >= s.size() || !isDigit(s[pos])) return -1;
    qint64 v = 0;
    while (pos < s.size() && isDigit(s[pos])) v = v * 10 + (s[pos++] - '0');
    return v;
}

// The object number of the reference "N 0 R" that follows `key` in a dictionary.
int referenceAfter(const QByteArray& dict, const char* key) {
    qsizetype pos = dict.indexOf(key);
    if (pos < 0) return -1;
    pos += qstrlen(key);
    const qint64 n = numberAt(dict, pos);
    const qint64 g = numberAt(dict, pos);
    while (pos < dict.size() && isSpace(dict[pos])) ++pos;
    return n > 0 && g == 0 && pos < dict.size() && dict[pos] == 'R' ? static_cast<int>(n) : -1;
}

// Calls f(start, end, number) for every reference "N 0 R" in the text (start..end: the
// digits of N).
template <typename F>
void forEachReference(const QByteArray& s, F f) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isDigit(s[i]) || (i > 0 && (isRegular(s[i - 1]) || s[i - 1] == '/'))) continue;
        qsizetype pos = i;
        const qint64 n = numberAt(s, pos);
        const qsizetype end = pos;
        const qint64 g = numberAt(s, pos);
        while (pos < s.size() && isSpace(s[pos])) ++pos;
        if (g == 0 && pos < s.size() && s[pos] == 'R' && (pos + 1 == s.size() || !isRegular(s[pos + 1]))) {
            f(i, end, static_cast<int>(n));
            i = pos;
        } else {
            i = end - 1;
        }
    }
}

struct Part {
    QFile file;
    qint64 xrefAt = 0;
    qint64 headerEnd = 0;  // where the first object starts
    std::vector<qint64> offsets;  // by object number; -1 for a free entry
    int root = -1, info = -1, pages = -1;
    std::vector<int> kids;
    // Objects in file order: offset, number, end.
    struct Span {
        qint64 at, end;
        int number;
    };
    std::vector<Span> spans;

    QByteArray object(int number) {
        for (const Span& s : spans)
            if (s.number == number) {
                file.seek(s.at);
                return file.read(s.end - s.at);
            }
        return {};
    }
};

bool readPart(Part& p, QString* error) {
    auto fail = [&](const char* why) {
        if (error) *error = QStringLiteral("%1: %2").arg(p.file.fileName(), QString::fromLatin1(why));
        return false;
    };
    const qint64 size = p.file.size();
    p.file.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = p.file.read(1024);
    qsizetype pos = tail.lastIndexOf("startxref");
    if (pos < 0) return fail("no startxref");
    pos += 9;
    p.xrefAt = numberAt(tail, pos);
    if (p.xrefAt <= 0 || p.xrefAt >= size) return fail("bad startxref");
    p.file.seek(p.xrefAt);
    const QByteArray xref = p.file.read(size - p.xrefAt);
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
        if (first < 0 || count < 0) return fail("bad xref subsection");
        while (pos < xref.size() && isSpace(xref[pos])) ++pos;
        if (pos + count * 20 > xref.size()) return fail("short xref table");
        if (static_cast<qint64>(p.offsets.size()) < first + count) p.offsets.resize(first + count, -1);
        for (qint64 k = 0; k < count; ++k) {
            const char* e = xref.constData() + pos + k * 20;
            qint64 off = 0;
            for (int c = 0; c < 10; ++c) off = off * 10 + (e[c] - '0');
            p.offsets[first + k] = e[17] == 'n' ? off : -1;
        }
        pos += count * 20;
    }
    const QByteArray trailer = xref.mid(pos);
    p.root = referenceAfter(trailer, "/Root");
    p.info = referenceAfter(trailer, "/Info");
    if (p.root < 0) return fail("no catalog");
    for (int n = 0; n < static_cast<int>(p.offsets.size()); ++n)
        if (p.offsets[n] >= 0) p.spans.push_back({p.offsets[n], 0, n});
    std::sort(p.spans.begin(), p.spans.end(), [](const Part::Span& a, const Part::Span& b) { return a.at < b.at; });
    for (std::size_t i = 0; i < p.spans.size(); ++i)
        p.spans[i].end = i + 1 < p.spans.size() ? p.spans[i + 1].at : p.xrefAt;
    if (p.spans.empty()) return fail("no objects");
    p.headerEnd = p.spans.front().at;
    p.pages = referenceAfter(p.object(p.root), "/Pages");
    if (p.pages < 0) return fail("no page tree");
    const QByteArray tree = p.object(p.pages);
    const qsizetype kidsAt = tree.indexOf("/Kids");
    const qsizetype open = tree.indexOf('[', kidsAt);
    const qsizetype close = tree.indexOf(']', open);
    if (kidsAt < 0 || open < 0 || close < 0) return fail("no page list");
    forEachReference(tree.mid(open + 1, close - open - 1),
                     [&](qsizetype, qsizetype, int n) { p.kids.push_back(n); });
    return true;
}

// The part of an object that is text: all of it, or its dictionary before "stream".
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

}  // namespace

bool joinPdfParts(const QStringList& paths, QIODevice& out, QString* error) {
    std::vector<std::unique_ptr<Part>> parts;
    for (const QString& path : paths) {
        auto p = std::make_unique<Part>();
        p->file.setFileName(path);
        if (!p->file.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("%1: %2").arg(path, p->file.errorString());
            return false;
        }
        if (!readPart(*p, error)) return false;
        parts.push_back(std::move(p));
    }
    if (parts.empty()) return false;
    const std::size_t n = parts.size();
    // Page i is page i / n of part i % n: each part holds its share, the first ones one more.
    std::size_t pageCount = 0;
    for (std::size_t k = 0; k < n; ++k) pageCount += parts[k]->kids.size();
    for (std::size_t k = 0; k < n; ++k)
        if (parts[k]->kids.size() != (pageCount + n - 1 - k) / n) {
            if (error) *error = QStringLiteral("%1: unexpected page count").arg(paths[static_cast<int>(k)]);
            return false;
        }

    // New numbers: the first part keeps its own; the others follow, without their
    // catalog, information and page tree (their pages join the first part's tree).
    Part& first = *parts.front();
    std::vector<std::vector<int>> renumber(n);
    int next = static_cast<int>(first.offsets.size());
    renumber[0].resize(first.offsets.size());
    for (std::size_t i = 0; i < first.offsets.size(); ++i) renumber[0][i] = static_cast<int>(i);
    for (std::size_t k = 1; k < n; ++k) {
        Part& p = *parts[k];
        renumber[k].assign(p.offsets.size(), -1);
        for (std::size_t i = 1; i < p.offsets.size(); ++i) {
            const int number = static_cast<int>(i);
            if (p.offsets[i] < 0) continue;
            if (number == p.root || number == p.info) continue;
            renumber[k][i] = number == p.pages ? first.pages : next++;
        }
    }
    // Each part embeds its own subset of a font under a tag such as "ABCDEF+"; a tag is
    // made unique so that no reader takes one part's subset for another's.
    std::set<QByteArray> tags;
    auto collectTags = [&](const QByteArray& s, std::vector<std::pair<qsizetype, QByteArray>>* found) {
        for (qsizetype i = s.indexOf('/'); i >= 0 && i + 8 <= s.size(); i = s.indexOf('/', i + 1)) {
            bool tag = s[i + 7] == '+';
            for (int c = 1; c <= 6 && tag; ++c) tag = s[i + c] >= 'A' && s[i + c] <= 'Z';
            if (!tag) continue;
            if (found) found->push_back({i + 1, s.mid(i + 1, 6)});
            else tags.insert(s.mid(i + 1, 6));
        }
    };

    std::vector<qint64> where(static_cast<std::size_t>(next), -1);
    auto write = [&](const QByteArray& b) { return out.write(b) == b.size(); };
    const auto copy = [&]() -> bool {
        first.file.seek(0);
        if (!write(first.file.read(first.headerEnd))) return false;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 1) reachedPdfStep(PdfStep::Joining);  // the first part's objects are written
            Part& p = *parts[k];
            std::map<QByteArray, QByteArray> newTags;
            for (const Part::Span& s : p.spans) {
                const int to = renumber[k][static_cast<std::size_t>(s.number)];
                if (to < 0 || (k == 0 && s.number == first.pages) || (k > 0 && s.number == p.pages)) continue;
                p.file.seek(s.at);
                QByteArray obj = p.file.read(s.end - s.at);
                if (obj.size() != s.end - s.at) return false;
                if (k == 0) {
                    collectTags(obj.left(textEnd(obj)), nullptr);
                } else {
                    const qsizetype textSize = textEnd(obj);
                    QByteArray text = obj.left(textSize);
                    // "N 0 obj" first, then every reference.
                    qsizetype pos = 0;
                    if (numberAt(text, pos) != s.number) return false;
                    QByteArray renamed = QByteArray::number(to);
                    qsizetype copied = pos;
                    forEachReference(text.mid(pos), [&](qsizetype a, qsizetype b, int ref) {
                        renamed += text.mid(copied, pos + a - copied);
                        const int r = ref >= 0 && ref < static_cast<int>(renumber[k].size()) ? renumber[k][ref] : -1;
                        renamed += QByteArray::number(r >= 0 ? r : ref);
                        copied = pos + b;
                    });
                    renamed += text.mid(copied);
                    std::vector<std::pair<qsizetype, QByteArray>> found;
                    collectTags(renamed, &found);
                    for (const auto& [at, tag] : found) {
                        auto it = newTags.find(tag);
                        if (it == newTags.end()) {
                            QByteArray fresh = tag;
                            for (int c = 0; tags.count(fresh); c = (c + 1) % 6)
                                fresh[c] = static_cast<char>('A' + (fresh[c] - 'A' + 1) % 26);
                            tags.insert(fresh);
                            it = newTags.emplace(tag, fresh).first;
                        }
                        renamed.replace(at, 6, it->second);
                    }
                    obj = renamed + obj.mid(textSize);
                }
                where[static_cast<std::size_t>(to)] = out.pos();
                if (!write(obj)) return false;
            }
        }
        {
            // The first part's page tree with every page, in the report's order.
            QByteArray tree = first.object(first.pages);
            const qsizetype kidsAt = tree.indexOf("/Kids");
            const qsizetype open = tree.indexOf('[', kidsAt);
            const qsizetype close = tree.indexOf(']', open);
            QByteArray kids = "\n";
            for (std::size_t i = 0; i < pageCount; ++i) {
                const std::size_t k = i % n;
                const int page = parts[k]->kids[i / n];
                kids += QByteArray::number(renumber[k][static_cast<std::size_t>(page)]) + " 0 R\n";
            }
            tree = tree.left(open + 1) + kids + tree.mid(close);
            const qsizetype countAt = tree.indexOf("/Count");
            if (countAt >= 0) {
                qsizetype pos = countAt + 6;
                const qsizetype numberStart = [&] {
                    qsizetype q = pos;
                    while (q < tree.size() && isSpace(tree[q])) ++q;
                    return q;
                }();
                numberAt(tree, pos);
                tree = tree.left(numberStart) + QByteArray::number(static_cast<qulonglong>(pageCount)) + tree.mid(pos);
            }
            if (!tree.endsWith('\n')) tree += '\n';
            where[static_cast<std::size_t>(first.pages)] = out.pos();
            if (!write(tree)) return false;

            const qint64 xrefAt = out.pos();
            QByteArray xref = "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
            for (int i = 1; i < next; ++i) {
                if (where[static_cast<std::size_t>(i)] < 0) {
                    xref += "0000000000 65535 f \n";
                    continue;
                }
                xref += QByteArray::number(where[static_cast<std::size_t>(i)]).rightJustified(10, '0') + " 00000 n \n";
            }
            xref += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n";
            if (first.info > 0) xref += "/Info " + QByteArray::number(first.info) + " 0 R\n";
            xref += "/Root " + QByteArray::number(first.root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
                    "\n%%EOF\n";
            if (!write(xref)) return false;
        }
        return true;
    };
    if (copy()) return true;
    if (error && error->isEmpty()) *error = out.errorString();
    return false;
}

}  // namespace report::detail
