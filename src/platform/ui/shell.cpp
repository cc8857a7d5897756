#include "platform/ui/shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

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

namespace {
// The last request for the help viewer, on the clock of inputClockMs().
struct HelpRequest {
    QString file;
    qint64 at = 0;
    bool any = false;
};
HelpRequest& lastHelpRequest() {
    static HelpRequest r;
    return r;
}

std::function<qint64()>& inputClockOverride() {
    static std::function<qint64()> clock;
    return clock;
}

qint64 inputClockMs() {
    if (const auto& clock = inputClockOverride()) return clock();
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    return since.elapsed();
}

// A double click on a button (or a key held down) asks for the same file again within
// moments: a request that follows the last one within the double-click interval is part
// of the same burst, and the viewer the burst started is already on its way.
bool sameBurst(const QString& helpFile) {
    HelpRequest& last = lastHelpRequest();
    const qint64 now = inputClockMs();
    const int interval = std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 400);
    const bool same = last.any && last.file == helpFile && now >= last.at && now - last.at <= interval;
    last = HelpRequest{helpFile, now, true};
    return same;
}
}  // namespace

namespace testing {
const std::function<qint64()>& inputClock() { return inputClockOverride(); }
void setInputClock(std::function<qint64()> nowMs) { inputClockOverride() = std::move(nowMs); }
void forgetHelpRequests() { lastHelpRequest() = HelpRequest{}; }
}  // namespace testing

bool showHelp(const QString& helpFile) {
    if (sameBurst(helpFile)) return true;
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
