/*
 * Builds a temporary program folder on disk and makes it the one core resolves paths against. The
 * constructor stops at its first failure and leaves the reason in error_, which isValid() tests,
 * so check that before using the folder. addDataFile() later adds data files through the same
 * copy() and error_.
 */
#include "support/fixture.h"

#include <QDir>
#include <QFile>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"

namespace testsupport {

QString ProgramFolder::pristineDir() { return qEnvironmentVariable("VARLO_PRISTINE_DIR"); }

QString ProgramFolder::fixturesDir() {
    // The ".." is resolved as text: "/b/pristine" gives "/b/fixtures".
    return QDir::cleanPath(pristineDir() + QStringLiteral("/../fixtures"));
}

bool ProgramFolder::copy(const QString& from, const QString& to) {
    // QFile::copy() does not overwrite, so an existing target goes first; adding the same dataName
    // twice replaces the file.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        error_ = QStringLiteral("cannot copy %1 to %2").arg(from, to);
        return false;
    }
    // QFile::copy() carries over the source's permissions; a read-only template would otherwise
    // give a copy that cannot be written.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

ProgramFolder::ProgramFolder() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("cannot make a temporary folder");
        return;
    }
    const QString pristine = pristineDir();
    if (pristine.isEmpty()) {
        error_ = QStringLiteral("VARLO_PRISTINE_DIR is not set (run the test through CTest)");
        return;
    }
    // Must precede the copies, whose targets come from core::programPath().
    core::setProgramFolder(dir_.path());
    QDir(dir_.path()).mkpath(QString::fromLatin1(core::kCustomerFolder));
    QDir(dir_.path()).mkpath(QString::fromLatin1(core::kRepairFolder));
    // The templates record the hash of the password in the pristine settings file.
    for (const char* name : {"varlo3.ini", "main.mdb", "Varlo.mdb", "Care.mdb"})
        if (!copy(pristine + QLatin1Char('/') + QLatin1String(name), core::programPath(QLatin1String(name)))) return;
    core::ensureSettingsFile();
}

QString ProgramFolder::addDataFile(DataKind kind, const QString& dataName, bool version300) {
    const bool customer = kind == DataKind::Customer;
    const QString templ = version300 ? fixturesDir() + (customer ? QStringLiteral("/Varlo-3.0.0.mdb")
                                                                 : QStringLiteral("/Care-3.0.0.mdb"))
                                     : pristineDir() + (customer ? QStringLiteral("/Varlo.mdb")
                                                                 : QStringLiteral("/Care.mdb"));
    const QString to = core::programPath(QString::fromLatin1(customer ? core::kCustomerFolder : core::kRepairFolder) +
                                         QLatin1Char('/') + dataName + QStringLiteral(".mdb"));
    // A failure also turns isValid() false for good, as no later success clears error_.
    return copy(templ, to) ? to : QString();
}

}  // namespace testsupport
