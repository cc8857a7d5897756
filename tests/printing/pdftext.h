#pragma once
// What a printed report says, read back from its PDF with pdftotext.
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "platform/report/document.h"
#include "platform/report/output.h"

namespace pdftest {

inline QString pdftotext(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF file in reading order; page 0: every page.
inline QString fileText(const QString& path, int page = 0) {
    QStringList args = {QStringLiteral("-raw")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return pdftotext(args << path << QStringLiteral("-"));
}

// The text of a laid-out report, written to a PDF file in `dir`.
inline QString pdfText(const report::Document& doc, QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    report::writePdf(doc, path);
    return fileText(path);
}

// Where the first word `word` of a PDF file stands: its top left corner in points.
inline std::optional<QPointF> wordAt(const QString& path, const QString& word) {
    const QString html = pdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == word) return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return std::nullopt;
}

// Each text comes after the one before it; "" when they do, else the first one missing.
inline QString inOrder(const QString& text, const QStringList& wanted) {
    int at = -1;
    for (const QString& w : wanted) {
        const int next = text.indexOf(w, at + 1);
        if (next < 0) return w;
        at = next;
    }
    return {};
}

}  // namespace pdftest
