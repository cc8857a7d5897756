#pragma once
// The previous version's installation, served from memory for tests of the
// conversion: no Jet file is needed.
//
//   testsupport::FakePreviousInstallation old;                  // a temporary folder
//   old.catalogue().table("使用者", {"使用者No", "使用者名", "ﾊﾟｽﾜｰﾄﾞ"}, {{"1", "店A", QString()}});
//   old.customerFile("店A").table("ユーザー", {"ユーザーID", "表示名"}, {{"3", "山田"}});
//   old.customerFile("店A").failOn("件名");                    // reads as a damaged file
//   ... old.folder() is the folder the user picks ("ヴァルロ.exe" lies in it) ...
//
// The folder holds empty files at the paths (main.mdb, varlt/<name>.mdb,
// care/<name>.mdb, in the letter case given), so the case-insensitive path
// resolution finds them; mdb::openFile then serves their tables from memory.
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/mdb/reader.h"

namespace testsupport {

// Tables held in memory; a table named in failOn() throws db::Error on reading,
// as a damaged file does.
class FakeMdbReader : public mdb::MemoryReader {
public:
    // Adds (or replaces) a table; a null QString in a row is Null.
    FakeMdbReader& table(const QString& name, const QStringList& columns,
                         const QList<QStringList>& rows = {});
    FakeMdbReader& failOn(const QString& table);
    // Reading the table stalls, as an old catalogue on a slow share does, until
    // `released` (asked from the reading thread) says it may go on; a minute at most,
    // so that a program that never lets it go fails instead of hanging.
    FakeMdbReader& stallOn(const QString& table, std::function<bool()> released);

    QStringList columns(QStringView table) const override;
    QList<mdb::Row> rows(QStringView table) const override;

private:
    void check(QStringView table) const;
    QSet<QString> failing_;  // folded names
    QHash<QString, std::function<bool()>> stalling_;  // folded names -> released
};

class FakePreviousInstallation {
public:
    // `folderName` may carry other letter cases ("VARLT", "Care") to test resolution.
    explicit FakePreviousInstallation(const QString& customerFolder = QStringLiteral("varlt"),
                                      const QString& repairFolder = QStringLiteral("care"),
                                      const QString& catalogueName = QStringLiteral("main.mdb"));
    ~FakePreviousInstallation();  // returns mdb::openFile to real files
    FakePreviousInstallation(const FakePreviousInstallation&) = delete;
    FakePreviousInstallation& operator=(const FakePreviousInstallation&) = delete;

    // The installation folder with its closing "/".
    QString folder() const;
    // The database password the fake files carry ("" for none; by default the
    // previous version's password of the settings).
    void setDatabasePassword(const QString& password) { password_ = password; }

    FakeMdbReader& catalogue();
    FakeMdbReader& customerFile(const QString& dataName);
    FakeMdbReader& repairFile(const QString& dataName);
    // Leaves a file on disk whose reading fails as a damaged file's does.
    void addDamagedFile(const QString& relativePath);

private:
    FakeMdbReader& file(const QString& relativePath);
    QTemporaryDir dir_;
    QString customerFolder_, repairFolder_, catalogueName_;
    QString password_;
    QHash<QString, std::shared_ptr<FakeMdbReader>> files_;  // absolute path -> tables
};

}  // namespace testsupport
