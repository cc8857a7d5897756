#include "platform/core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/programfolder.h"

namespace core {

QString settingsFilePath() { return programPath(QStringLiteral("varlo3.ini")); }

QString defaultDatabasePassword() { return QStringLiteral("varlo3db"); }
QString defaultPreviousVersionPassword() { return QStringLiteral("varlo2db"); }

void ensureSettingsFile() {
    const QString path = settingsFilePath();
    if (QFileInfo::exists(path)) return;
    // The file holds the database passwords: it is made owner-only before a byte
    // is written, under a temporary name, and appears under its own name whole,
    // so nobody else can read it for a moment, whatever the umask.
    const QByteArray text = QByteArrayLiteral("[Database]\nPassword=") + defaultDatabasePassword().toUtf8() +
                            QByteArrayLiteral("\nPreviousVersionPassword=") +
                            defaultPreviousVersionPassword().toUtf8() + QByteArrayLiteral("\n");
    const QByteArray final = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.varlo3.ini.") +
                                             QString::number(::getpid()));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;  // a umask cannot add bits, but may take the owner's
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Never over a file another copy of the program made meanwhile.
    if (ok && ::link(tmp.constData(), final.constData()) != 0 && errno != EEXIST && !QFileInfo::exists(path))
        ::rename(tmp.constData(), final.constData());  // a file system without hard links
    ::unlink(tmp.constData());
}

namespace {
// The settings file whose fallback the person has been told of (once per file).
QString& noticedFile() {
    static QString path;
    return path;
}
bool& fallbackPending() {
    static bool pending = false;
    return pending;
}

// A value of the settings file. A file that exists but cannot be read, or
// lacks the value, gives the built-in value, and the person is told once
// (settingsFallbackNotice). The file itself is never rewritten here.
QString readSetting(const char* key, const QString& fallback) {
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path)) return fallback;
    QSettings s(path, QSettings::IniFormat);
    const QString k = QString::fromLatin1(key);
    const QFileInfo fi(path);
    if (s.status() != QSettings::NoError || !fi.isReadable() || !s.contains(k) ||
        s.value(k).toString().isEmpty()) {
        if (noticedFile() != path && k == QLatin1String("Database/Password")) fallbackPending() = true;
        return fallback;
    }
    return s.value(k).toString();
}
}  // namespace

QString settingsFallbackNotice() {
    databasePassword();
    if (!fallbackPending()) return {};
    fallbackPending() = false;
    noticedFile() = settingsFilePath();
    return QStringLiteral("設定ファイル %1 を読めないか、データベースのパスワードが書かれていないため、"
                          "既定のパスワードを使います。設定ファイルは書き換えていません。"
                          "内容と読み取りの権限を確認して下さい。")
        .arg(QFileInfo(settingsFilePath()).fileName());
}

QString databasePassword() {
    return readSetting("Database/Password", defaultDatabasePassword());
}

QString previousVersionPassword() {
    return readSetting("Database/PreviousVersionPassword", defaultPreviousVersionPassword());
}

}  // namespace core
