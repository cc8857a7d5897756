#include "platform/core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/core/programfolder.h"

namespace core {

QString settingsFilePath() { return programPath(QStringLiteral("varlo3.ini")); }

QString defaultDatabasePassword() { return QStringLiteral("varlo3db"); }
QString defaultPreviousVersionPassword() { return QStringLiteral("varlo2db"); }

void ensureSettingsFile() {
    const QString path = settingsFilePath();
    if (QFileInfo::exists(path)) return;
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("Database/Password"), defaultDatabasePassword());
        s.setValue(QStringLiteral("Database/PreviousVersionPassword"),
                   defaultPreviousVersionPassword());
        s.sync();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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
