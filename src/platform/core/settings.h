#pragma once
#include <QString>

namespace core {

// The program's own settings file in its folder (varlo3.ini), readable by its
// owner only. It holds the database passwords: the one shared by the catalogue
// and every data file of this version, and the one of the previous version's
// files (read by the conversion). They are settings, never constants of the code.
QString settingsFilePath();

// Writes the settings file with its first values when it does not exist yet;
// an existing file is never touched.
void ensureSettingsFile();

QString databasePassword();
QString previousVersionPassword();

// When the settings file exists but could not give the database password (empty,
// unreadable, no such value), the built-in one is used: this returns the words
// that say so, once per settings file (empty otherwise, and every later time).
QString settingsFallbackNotice();

// The values a new settings file starts with.
QString defaultDatabasePassword();
QString defaultPreviousVersionPassword();

}  // namespace core
