#pragma once
// One entry of a PDF's cross-reference table, or one entry of its trailer, damaged as a
// writer that went wrong or a disk that dropped bytes leaves them; and what the readers
// the users have (qpdf, pdftotext) find in a file.
#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <vector>

#include "platform/report/pdfread.h"

namespace reporttest {

// The PDF written anew with object `number` as `change` makes it of what it was (from
// "N 0 obj" on to its end); empty when it cannot be read.
template <typename Change>
QByteArray withObject(const QByteArray& bytes, int number, Change change) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    report::detail::pdf::File file;
    if (!file.read(buffer, QString(), nullptr)) return {};
    QByteArray out = bytes.left(file.headerEnd);
    std::vector<qint64> at(file.offsets.size(), -1);
    for (const report::detail::pdf::File::Span& s : file.spans) {
        at[static_cast<std::size_t>(s.number)] = out.size();
        out += s.number == number ? change(file.object(s.number)) : file.object(s.number);
    }
    const qint64 xref = out.size();
    out += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(at.size())) + "\n";
    for (const qint64 a : at)
        out += a < 0 ? QByteArray("0000000000 65535 f \n") : QByteArray::number(a).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(at.size())) + " /Info " +
           QByteArray::number(file.info) + " 0 R /Root " + QByteArray::number(file.root) + " 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The objects of a PDF by the part they play, and where its table's entries are.
struct PdfRoles {
    report::detail::pdf::File file;
    QBuffer buffer;
    qsizetype entries = -1;  // the first entry (object 0) of the table
    int catalog = -1, info = -1, pageTree = -1, page = -1, resources = -1, content = -1, length = -1, font = -1,
        program = -1;
    // Where each stream's data lies.
    struct Stream {
        int number;
        qint64 begin, end;
    };
    std::vector<Stream> streams;

    explicit PdfRoles(const QByteArray& pdf) {
        using namespace report::detail::pdf;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        if (!file.read(buffer, QString(), nullptr)) return;
        // The table as Qt's writer and the joiner write it: one section from object 0 on.
        qsizetype line = pdf.indexOf('\n', file.xrefAt);
        if (line >= 0) line = pdf.indexOf('\n', line + 1);
        entries = line < 0 ? -1 : line + 1;
        catalog = file.root;
        info = file.info;
        pageTree = referenceAfter(file.object(catalog), "/Pages");
        const QByteArray tree = file.object(pageTree);
        forEachReference(tree.mid(tree.indexOf("/Kids")), [&](qsizetype, qsizetype, int kid) {
            if (page < 0) page = kid;
        });
        const QByteArray pageDict = file.object(page);
        resources = referenceAfter(pageDict, "/Resources");
        content = referenceAfter(pageDict, "/Contents");
        length = referenceAfter(file.object(content), "/Length");
        const QByteArray res = file.object(resources);
        forEachReference(res.mid(res.indexOf("/Font")), [&](qsizetype, qsizetype, int f) {
            if (font < 0) font = f;
        });
        for (const File::Span& s : file.spans) {
            const QByteArray obj = file.object(s.number);
            if (program < 0 && obj.contains("/FontFile2")) program = referenceAfter(obj, "/FontFile2");
            const qsizetype dictEnd = textEnd(obj);
            if (dictEnd < obj.size())
                streams.push_back({s.number, s.at + dictEnd + 7, s.at + obj.lastIndexOf("endstream") - 1});
        }
    }
    bool complete() const {
        return entries > 0 && catalog > 0 && info > 0 && pageTree > 0 && page > 0 && resources > 0 && content > 0 &&
               length > 0 && font > 0 && program > 0 && !streams.empty();
    }
};

// The damages of one entry of the table: where the entry of an object in use says it
// begins, or that it is not in use.
enum class EntryDamage {
    Zero,            // at offset 0 (the file's header)
    AnotherObjects,  // where another object begins
    NextEntrys,      // where the next entry's object begins
    InsideAStream,   // inside a stream's data
    IntoTheTable,    // at or past the table, before the file's end
    PastTheEnd,      // past the file's end
    BytesOff,        // a few bytes before or after where it begins
    Freed,           // marked free
};
inline const std::vector<std::pair<EntryDamage, const char*>> kEntryDamages = {
    {EntryDamage::Zero, "offset 0"},
    {EntryDamage::AnotherObjects, "another object's offset"},
    {EntryDamage::NextEntrys, "the next entry's offset"},
    {EntryDamage::InsideAStream, "inside a stream"},
    {EntryDamage::IntoTheTable, "into the table"},
    {EntryDamage::PastTheEnd, "past the end"},
    {EntryDamage::BytesOff, "a few bytes off"},
    {EntryDamage::Freed, "marked free"},
};

// The PDF with the entry of object `number` in its table saying `offset`, in use ('n')
// or free ('f').
inline QByteArray withEntry(const QByteArray& pdf, const PdfRoles& roles, int number, qint64 offset, char use = 'n') {
    QByteArray out = pdf;
    const qsizetype at = roles.entries + 20 * static_cast<qsizetype>(number);
    out.replace(at, 18, QByteArray::number(offset).rightJustified(10, '0') + (use == 'n' ? " 00000 n" : " 65535 f"));
    return out;
}

// The PDF with the reference after `key` in object `number` naming object `to` instead,
// in as many bytes (the file unchanged when its number is longer).
inline QByteArray withReference(const QByteArray& pdf, const PdfRoles& roles, int number, const QByteArray& key, int to) {
    QByteArray out = pdf;
    qsizetype at = out.indexOf(key, roles.file.offsets[static_cast<std::size_t>(number)]) + key.size();
    while (at < out.size() && report::detail::pdf::isSpace(out[at])) ++at;
    qsizetype end = at;
    while (end < out.size() && report::detail::pdf::isDigit(out[end])) ++end;
    const QByteArray digits = QByteArray::number(to);
    if (digits.size() <= end - at) out.replace(at, end - at, digits.rightJustified(end - at, ' '));
    return out;
}

// The PDF with the reference after `key` in object `number` written as `form` gives it,
// '#' standing for its object number: "#\0 0 R" (a NUL for the blank after the number),
// "# 0 %c\nR" (a comment before the R).
inline QByteArray withReferenceWritten(const QByteArray& pdf, int number, const QByteArray& key, const QByteArray& form) {
    using report::detail::pdf::isDigit;
    return withObject(pdf, number, [&](const QByteArray& obj) {
        QByteArray out = obj;
        qsizetype at = out.indexOf(key);
        if (at < 0) return out;
        at += key.size();
        while (at < out.size() && !isDigit(out[at])) ++at;
        qsizetype end = at;
        while (end < out.size() && isDigit(out[end])) ++end;
        const qsizetype r = out.indexOf('R', end);
        if (r < 0) return out;
        QByteArray written = form;
        written.replace('#', out.mid(at, end - at));
        return out.replace(at, r + 1 - at, written);
    });
}

// The PDF with object `number`'s entry damaged; `pick` chooses among the places the
// damage may give (which other object, where in which stream, how far off).
inline QByteArray withDamagedEntry(const QByteArray& pdf, const PdfRoles& roles, int number, EntryDamage damage,
                                   quint32 pick) {
    const auto& offsets = roles.file.offsets;
    std::vector<qint64> others;
    for (const auto& s : roles.file.spans)
        if (s.number != number) others.push_back(s.at);
    switch (damage) {
    case EntryDamage::Zero: return withEntry(pdf, roles, number, 0);
    case EntryDamage::AnotherObjects: return withEntry(pdf, roles, number, others[pick % others.size()]);
    case EntryDamage::NextEntrys: {
        std::size_t next = static_cast<std::size_t>(number) + 1;
        while (next < offsets.size() && offsets[next] < 0) ++next;
        return withEntry(pdf, roles, number, next < offsets.size() ? offsets[next] : 0);
    }
    case EntryDamage::InsideAStream: {
        const auto& s = roles.streams[pick % roles.streams.size()];
        return withEntry(pdf, roles, number, s.begin + static_cast<qint64>(pick / 7) % std::max<qint64>(1, s.end - s.begin));
    }
    case EntryDamage::IntoTheTable:
        return withEntry(pdf, roles, number, roles.file.xrefAt + pick % (pdf.size() - roles.file.xrefAt));
    case EntryDamage::PastTheEnd: return withEntry(pdf, roles, number, pdf.size() + pick % 100000);
    case EntryDamage::BytesOff: {
        const qint64 by = 1 + pick % 8;
        return withEntry(pdf, roles, number, offsets[static_cast<std::size_t>(number)] + ((pick / 8) % 2 ? by : -by));
    }
    case EntryDamage::Freed: return withEntry(pdf, roles, number, 0, 'f');
    }
    return pdf;
}

// The PDF with the value of `key` in its trailer ("/Root", "/Info", "/Size") given as
// `value`; without the key when `value` is empty.
inline QByteArray withTrailer(const QByteArray& pdf, const QByteArray& key, const QByteArray& value) {
    QByteArray out = pdf;
    const qsizetype trailer = out.lastIndexOf("trailer");
    const qsizetype at = out.indexOf(key, trailer);
    if (trailer < 0 || at < 0) return out;
    qsizetype end = at + key.size();
    // The value: a number, or a reference "N 0 R".
    while (end < out.size() && out[end] != '/' && out[end] != '>') ++end;
    out.replace(at, end - at, value.isEmpty() ? QByteArray() : key + ' ' + value + '\n');
    return out;
}

// What `qpdf --check` finds wrong in a PDF file, errors and warnings; empty when it finds
// nothing.
inline QString qpdfFinds(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!p.waitForFinished(-1)) return QStringLiteral("qpdf did not run");
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !out.contains(QLatin1String("WARNING")) &&
                   out.contains(QLatin1String("No syntax or stream encoding errors found"))
               ? QString()
               : out;
}

inline bool haveQpdf() { return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(); }

// The text of every page of a PDF file as pdftotext reads it (pages ended by a form
// feed), and what it says on its error output (a file it reads only by repairing it).
struct PdfText {
    QString pages, errors;
};
inline PdfText pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1)) return {QString(), QStringLiteral("pdftotext did not run")};
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace reporttest
