#include "platform/report/pdfparts.h"

#include "platform/report/output.h"
#include "platform/report/pdfread.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace report::detail {

namespace {

using namespace pdf;

struct Part {
    QFile file;
    File pdf;
    int pages = -1;
    std::vector<int> kids;
};

// The text of an object that is a dictionary, from "<<" on; empty when it is none (a
// stream, an array, a number).
QByteArray dictionaryOf(const QByteArray& obj) {
    const qsizetype end = textEnd(obj);
    qsizetype at = obj.indexOf("obj");
    if (end < obj.size() || at < 0) return {};
    for (at += 3; at < obj.size() && isSpace(obj[at]); ++at) {
    }
    return obj.mid(at, 2) == "<<" ? obj.mid(at) : QByteArray();
}

// What lies at `at` in a part, where no object of its table begins, before object
// `next` (-1: before the table): an object its table says is elsewhere, or bytes that
// are none.
QString notListed(Part& p, qint64 at, int next) {
    p.file.seek(at);
    const QByteArray head = p.file.read(32);
    qsizetype pos = 0;
    const qint64 number = numberAt(head, pos);
    if (number > 0 && numberAt(head, pos) == 0 && head.indexOf("obj", pos) == pos + 1)
        return QStringLiteral("object %1 not where its table says").arg(number);
    return next < 0 ? QStringLiteral("bytes before its table are no object")
                    : QStringLiteral("bytes before object %1 are no object").arg(next);
}

bool readPart(Part& p, QString* error) {
    if (!p.pdf.read(p.file, p.file.fileName(), error)) return false;
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(p.file.fileName(), why);
        return false;
    };
    // The catalog, the information and the page tree its trailer names, and its pages,
    // are the part's own, each whole and of its kind.
    QString notWhole;
    auto dictionary = [&](int number) {
        const QByteArray obj = p.pdf.object(number);
        if (obj.isEmpty() && notWhole.isEmpty() && number > 0) notWhole = p.pdf.fault();
        return dictionaryOf(obj);
    };
    const QByteArray catalog = dictionary(p.pdf.root);
    if (!notWhole.isEmpty()) return fail(notWhole);
    if (nameAfter(catalog, "/Type") != "Catalog") return fail(QStringLiteral("no catalog"));
    // The information as Qt's writer writes it: texts (title, creator, ...) only.
    const QByteArray info = dictionary(p.pdf.info);
    if (!notWhole.isEmpty()) return fail(notWhole);
    bool refers = false;
    forEachReference(info, [&](qsizetype, qsizetype, qint64) { refers = true; });
    if (info.isEmpty() || valueOf(info, "/Type") >= 0 || refers) return fail(QStringLiteral("no information dictionary"));
    p.pages = referenceAfter(catalog, "/Pages");
    const QByteArray tree = dictionary(p.pages);
    if (!notWhole.isEmpty()) return fail(notWhole);
    if (nameAfter(tree, "/Type") != "Pages") return fail(QStringLiteral("no page tree"));
    const qsizetype kidsAt = tree.indexOf("/Kids");
    const qsizetype open = tree.indexOf('[', kidsAt);
    const qsizetype close = tree.indexOf(']', open);
    if (kidsAt < 0 || open < 0 || close < 0) return fail(QStringLiteral("no page list"));
    // A number beyond any table's is no page of it.
    forEachReference(tree.mid(open + 1, close - open - 1), [&](qsizetype, qsizetype, qint64 n) {
        p.kids.push_back(n > 0 && n < (1 << 30) ? static_cast<int>(n) : -1);
    });
    // Each a page of the part's tree, once.
    std::set<int> pages;
    for (const int kid : p.kids) {
        const QByteArray page = dictionary(kid);
        if (!notWhole.isEmpty()) return fail(notWhole);
        if (!pages.insert(kid).second || nameAfter(page, "/Type") != "Page" || referenceAfter(page, "/Parent") != p.pages)
            return fail(QStringLiteral("page list out of form"));
    }
    return true;
}

}  // namespace

bool joinPdfParts(const QStringList& paths, int pageCount, QIODevice& out, QString* error) {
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
    if (parts.empty() || pageCount < 1) {
        if (error) *error = QStringLiteral("no parts or no pages to join");
        return false;
    }
    const std::size_t n = parts.size();
    // A part's failure, naming it.
    auto partFailed = [&](std::size_t k, const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(paths[static_cast<int>(k)], why);
        return false;
    };
    // Page i is page i / n of part i % n: each part holds its share, the first ones one more.
    for (std::size_t k = 0; k < n; ++k)
        if (parts[k]->kids.size() != (static_cast<std::size_t>(pageCount) + n - 1 - k) / n)
            return partFailed(k, QStringLiteral("unexpected page count"));

    // New numbers: the first part keeps its own; the others follow, without their
    // catalog, information and page tree (their pages join the first part's tree).
    Part& first = *parts.front();
    std::vector<std::vector<int>> renumber(n);
    int next = static_cast<int>(first.pdf.offsets.size());
    renumber[0].resize(first.pdf.offsets.size());
    for (std::size_t i = 0; i < first.pdf.offsets.size(); ++i) renumber[0][i] = static_cast<int>(i);
    for (std::size_t k = 1; k < n; ++k) {
        Part& p = *parts[k];
        renumber[k].assign(p.pdf.offsets.size(), -1);
        for (std::size_t i = 1; i < p.pdf.offsets.size(); ++i) {
            const int number = static_cast<int>(i);
            if (p.pdf.offsets[i] < 0) continue;
            if (number == p.pdf.root || number == p.pdf.info) continue;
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
        if (!write(first.file.read(first.pdf.headerEnd))) return false;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 1) reachedPdfStep(PdfStep::Joining);  // the first part's objects are written
            Part& p = *parts[k];
            std::map<QByteArray, QByteArray> newTags;
            // The part is read whole: every object of its table (those left out of the
            // file too) where the table says it begins, to where its syntax says it ends,
            // each beginning where the one before it ends, the last ending at the table.
            qint64 end = p.pdf.headerEnd;
            for (const File::Span& s : p.pdf.spans) {
                QByteArray obj = p.pdf.object(s.number);
                if (obj.isEmpty()) return partFailed(k, p.pdf.fault());
                if (s.at < end) return partFailed(k, QStringLiteral("object %1 begins inside the object before it").arg(s.number));
                if (s.at > end) return partFailed(k, notListed(p, end, s.number));
                end = s.at + obj.size();
                const int to = renumber[k][static_cast<std::size_t>(s.number)];
                if (to < 0 || (k == 0 && s.number == first.pages) || (k > 0 && s.number == p.pages)) continue;
                // Every object it refers to is one of the part's own, and one the file
                // gets (not the part's catalog or information).
                const QByteArray text = obj.left(textEnd(obj));
                QByteArray foreign;  // as written
                qint64 left = -1;
                forEachReference(text, [&](qsizetype a, qsizetype b, qint64 ref) {
                    if (!p.pdf.holds(ref)) foreign = text.mid(a, b - a);
                    else if (renumber[k][static_cast<std::size_t>(ref)] < 0) left = ref;
                });
                if (!foreign.isEmpty())
                    return partFailed(k, QStringLiteral("object %1 refers to object %2, which the file does not hold")
                                             .arg(s.number)
                                             .arg(QString::fromLatin1(foreign)));
                if (left >= 0)
                    return partFailed(k, QStringLiteral("object %1 refers to object %2, the part's catalog or information")
                                             .arg(s.number)
                                             .arg(left));
                if (k == 0) {
                    collectTags(text, nullptr);
                } else {
                    // "N 0 obj" first, then every reference.
                    qsizetype pos = 0;
                    numberAt(text, pos);
                    QByteArray renamed = QByteArray::number(to);
                    qsizetype copied = pos;
                    forEachReference(text.mid(pos), [&](qsizetype a, qsizetype b, qint64 ref) {
                        renamed += text.mid(copied, pos + a - copied);
                        renamed += QByteArray::number(renumber[k][static_cast<std::size_t>(ref)]);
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
                    obj = renamed + obj.mid(text.size());
                }
                where[static_cast<std::size_t>(to)] = out.pos();
                if (!write(obj)) return false;
            }
            if (end != p.pdf.xrefAt) return partFailed(k, notListed(p, end, -1));
        }
        {
            // The first part's page tree with every page, in the report's order.
            QByteArray tree = first.pdf.object(first.pages);
            const qsizetype kidsAt = tree.indexOf("/Kids");
            const qsizetype open = tree.indexOf('[', kidsAt);
            const qsizetype close = tree.indexOf(']', open);
            QByteArray kids = "\n";
            for (std::size_t i = 0; i < static_cast<std::size_t>(pageCount); ++i) {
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
                tree = tree.left(numberStart) + QByteArray::number(pageCount) + tree.mid(pos);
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
            if (first.pdf.info > 0) xref += "/Info " + QByteArray::number(first.pdf.info) + " 0 R\n";
            xref += "/Root " + QByteArray::number(first.pdf.root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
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
