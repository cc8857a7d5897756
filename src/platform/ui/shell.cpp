#include "platform/ui/shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

#include "platform/ui/clock.h"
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

namespace {
// The last request to start another program (the help viewer, a browser, a mail
// program, a linked file's program), on the windows layer's clock.
struct LaunchRequest {
    QString what;
    qint64 at = 0;
    bool any = false;
};
LaunchRequest& lastLaunch() {
    static LaunchRequest r;
    return r;
}

// A double click on a button (or a key held down) asks for the same thing again within
// moments: a request for what the last one asked for, within the double-click interval
// of it, is part of the same burst, and the program the burst started is already on
// its way.
bool sameBurst(const QString& what) {
    LaunchRequest& last = lastLaunch();
    const qint64 now = clockMs();
    const int interval = std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 400);
    const bool same = last.any && last.what == what && now >= last.at && now - last.at <= interval;
    last = LaunchRequest{what, now, true};
    return same;
}
}  // namespace

namespace testing {
void forgetLaunchRequests() { lastLaunch() = LaunchRequest{}; }
}  // namespace testing

bool shellOpen(const QString& target) {
    if (sameBurst(QStringLiteral("open:") + target)) return true;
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
    if (sameBurst(QStringLiteral("help:") + helpFile)) return true;
    if (testing::active()) {
        testing::detail::recordHelp(helpFile);
        return true;
    }
    if (helpFile.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
        const QString viewer = QStandardPaths::findExecutable(QStringLiteral("xchm"));
        if (!viewer.isEmpty()) {
            QProcess p;
            p.setProgram(viewer);
            p.setArguments({helpFile});
            p.setProcessEnvironment(helpViewerEnvironment());
            if (p.startDetached()) return true;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()));
}

namespace {

// A folder that exists and that this user can write into, made when missing.
bool writableFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path)) return false;
    const QFileInfo f(path);
    return f.isDir() && f.isWritable();
}

}  // namespace

QProcessEnvironment helpViewerEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (writableFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))) return env;
    // The user's own folder in the temporary folder, readable by nobody else; one that
    // another user has made in its place is not used.
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("varlo3-help-%1").arg(::getuid()));
    if (!QDir().mkpath(own)) return env;
    const QFileInfo f(own);
    if (!f.isDir() || f.isSymLink() || f.ownerId() != ::getuid()) return env;
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), own);
    return env;
}

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString clipboardText() { return QGuiApplication::clipboard()->text(); }

}  // namespace ui
