#include "support/pdftexts.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {
namespace {

// No report prints this on a page of its own.
const QString kMark = QStringLiteral("VARLO-PDF-TEXTS-NEXT-FILE");

// Runs a tool to its end, however long a busy machine makes it take; its standard
// output, or the reason it failed in `error`.
QByteArray run(const QString& tool, const QStringList& args, QString& error) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForStarted(-1)) {
        error = QStringLiteral("%1 did not start: %2").arg(tool, p.errorString());
        return {};
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        error = QStringLiteral("%1 failed (exit code %2): %3")
                    .arg(tool)
                    .arg(p.exitCode())
                    .arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return out;
}

}  // namespace

PdfTexts pdfTexts(const QStringList& paths) {
    PdfTexts out;
    if (paths.isEmpty()) return out;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out.error = QStringLiteral("no temporary folder: ") + dir.errorString();
        return out;
    }
    const QString mark = dir.filePath(QStringLiteral("mark.pdf"));
    {
        QPdfWriter writer(mark);
        QPainter painter;
        if (!painter.begin(&writer)) {
            out.error = QStringLiteral("the page of the mark could not be written");
            return out;
        }
        painter.drawText(QPointF(1000, 1000), kMark);
        painter.end();
    }
    const QString joined = dir.filePath(QStringLiteral("joined.pdf"));
    QStringList args;
    for (const QString& path : paths) args << mark << path;
    run(QStringLiteral("pdfunite"), args << joined, out.error);
    if (!out.ok()) return out;
    const QString text =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), joined, QStringLiteral("-")}, out.error));
    if (!out.ok()) return out;
    // Each page's text ends with a form feed; a page of the mark begins the next file.
    QStringList pages = text.split(QLatin1Char('\f'));
    pages.removeLast();  // after the last form feed
    for (const QString& page : pages) {
        if (page.trimmed() == kMark) {
            out.files << QString();
        } else if (out.files.isEmpty()) {
            out.error = QStringLiteral("pdftotext read a page before the first mark");
            return out;
        } else {
            out.files.back() += page + QLatin1Char('\f');
        }
    }
    if (out.files.size() != paths.size())
        out.error = QStringLiteral("pdftotext read %1 files of %2").arg(out.files.size()).arg(paths.size());
    return out;
}

}  // namespace testsupport
