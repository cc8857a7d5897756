#include "platform/ui/shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/ui/testing.h"

namespace ui {

namespace {
bool isAddress(const QString& t) {
    const QString s = t.trimmed();
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}
}  // namespace

bool shellOpen(const QString& target) {
    if (testing::active()) {
        testing::detail::recordShell(target);
        return true;
    }
    if (target.trimmed().isEmpty()) return false;
    QUrl url;
    if (isAddress(target)) {
        QString s = target.trimmed();
        // Normalise the scheme's letter case; the rest is left as typed.
        const int colon = s.indexOf(QLatin1Char(':'));
        s = s.left(colon).toLower() + s.mid(colon);
        url = QUrl(s, QUrl::TolerantMode);
    } else {
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    }
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool showHelp(const QString& helpFile) {
    if (testing::active()) {
        testing::detail::recordHelp(helpFile);
        return true;
    }
    if (helpFile.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
        const QString viewer = QStandardPaths::findExecutable(QStringLiteral("xchm"));
        if (!viewer.isEmpty() && QProcess::startDetached(viewer, {helpFile})) return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()));
}

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString clipboardText() { return QGuiApplication::clipboard()->text(); }

}  // namespace ui
