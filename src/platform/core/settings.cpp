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
QString readSetting(const char* key, const QString& fallback) {
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path)) return fallback;
    QSettings s(path, QSettings::IniFormat);
    return s.value(QString::fromLatin1(key), fallback).toString();
}
}  // namespace

QString databasePassword() {
    return readSetting("Database/Password", defaultDatabasePassword());
}

QString previousVersionPassword() {
    return readSetting("Database/PreviousVersionPassword", defaultPreviousVersionPassword());
}

}  // namespace core
