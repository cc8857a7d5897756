/*
 * Fakes an installation of the previous version: tests fill in-memory tables, and a hook set
 * through mdb::testing hands them out by absolute path. Each data file also exists on disk as an
 * empty file, because the hook answers only for paths that are both registered and present. Reads
 * of columns or rows pass through one check that can stall or fail a chosen table before
 * MemoryReader answers.
 */
#include "support/fakemdbreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QThread>

#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"

namespace testsupport {

FakeMdbReader& FakeMdbReader::table(const QString& name, const QStringList& columns,
                                    const QList<QStringList>& rows) {
    addTable(name, columns, rows);
    return *this;
}

FakeMdbReader& FakeMdbReader::failOn(const QString& table) {
    // Stored folded because check() looks names up folded too.
    failing_.insert(db::fold(table));
    return *this;
}

FakeMdbReader& FakeMdbReader::stallOn(const QString& table, std::function<bool()> released) {
    stalling_.insert(db::fold(table), std::move(released));
    return *this;
}

void FakeMdbReader::check(QStringView table) const {
    // A table without a stall yields an empty function, which tests false. The stall comes before
    // the failure test, so a table given both waits first and then throws.
    if (const auto released = stalling_.value(db::fold(table))) {
        // After 60 seconds the read goes on even if never released, so a test cannot hang here.
        QDeadlineTimer guard(60000);
        while (!released() && !guard.hasExpired()) QThread::msleep(5);
    }
    if (failing_.contains(db::fold(table)))
        throw db::Error(db::ErrorKind::NotDatabase,
                        QStringLiteral("前のバージョンのデータファイルを読み込めません。"
                                       "ファイルが壊れているか、形式が違います。"));
}

QStringList FakeMdbReader::columns(QStringView table) const {
    check(table);
    return MemoryReader::columns(table);
}

QList<mdb::Row> FakeMdbReader::rows(QStringView table) const {
    check(table);
    return MemoryReader::rows(table);
}

FakePreviousInstallation::FakePreviousInstallation(const QString& customerFolder,
                                                   const QString& repairFolder,
                                                   const QString& catalogueName)
    : customerFolder_(customerFolder),
      repairFolder_(repairFolder),
      catalogueName_(catalogueName),
      password_(core::previousVersionPassword()) {
    QDir(dir_.path()).mkpath(customerFolder_);
    QDir(dir_.path()).mkpath(repairFolder_);
    QFile exe(QDir(dir_.path()).filePath(QStringLiteral("ヴァルロ.exe")));
    exe.open(QIODevice::WriteOnly);
    // The hook captures this and looks in files_ at call time, so files added later are found too.
    mdb::testing::setFakeFiles([this](const QString& path) -> std::optional<mdb::testing::FakeFile> {
        const QString key = QFileInfo(path).absoluteFilePath();
        const auto it = files_.constFind(key);
        if (it == files_.constEnd() || !QFileInfo::exists(key)) return std::nullopt;
        // For a damaged file the reader passed on is null.
        return mdb::testing::FakeFile{password_, *it};
    });
}

// The hook must go before files_ is destroyed, since it points into this object.
FakePreviousInstallation::~FakePreviousInstallation() { mdb::testing::setFakeFiles({}); }

QString FakePreviousInstallation::folder() const { return dir_.path() + QLatin1Char('/'); }

FakeMdbReader& FakePreviousInstallation::file(const QString& relativePath) {
    const QString path = QFileInfo(QDir(dir_.path()).filePath(relativePath)).absoluteFilePath();
    // A repeated call for one path returns the same reader, so tables add up across calls.
    auto& slot = files_[path];
    if (!slot) {
        slot = std::make_shared<FakeMdbReader>();
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    return *slot;
}

FakeMdbReader& FakePreviousInstallation::catalogue() { return file(catalogueName_); }

FakeMdbReader& FakePreviousInstallation::customerFile(const QString& dataName) {
    return file(customerFolder_ + QLatin1Char('/') + dataName + QStringLiteral(".mdb"));
}

FakeMdbReader& FakePreviousInstallation::repairFile(const QString& dataName) {
    return file(repairFolder_ + QLatin1Char('/') + dataName + QStringLiteral(".mdb"));
}

// Drops any reader already held for the path, so a reference file() gave out earlier may dangle.
void FakePreviousInstallation::addDamagedFile(const QString& relativePath) {
    const QString path = QFileInfo(QDir(dir_.path()).filePath(relativePath)).absoluteFilePath();
    files_[path] = nullptr;  // present on disk, unreadable
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

}  // namespace testsupport
