#pragma once
// A temporary program folder for tests, laid out like the built one:
//   varlo3.ini (the settings file with the database password), main.mdb,
//   the templates Varlo.mdb and Care.mdb, and the empty folders Varlo/ and Care/.
// Everything is copied from the pristine folder the build made for the tests
// (VARLO_PRISTINE_DIR, set by CTest; the "3.0.0" fixtures lie in its sibling
// "fixtures"), never from the program folder build/bin, whose catalogue, data
// folders and settings file are the person's once the program has run; and
// core::setProgramFolder() points at the copy for the fixture's lifetime.
//
//   testsupport::ProgramFolder folder;
//   QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
//   const QString path = folder.addDataFile(testsupport::DataKind::Customer, "店A");
//   const QString old = folder.addDataFile(testsupport::DataKind::Repair, "旧", true);  // a 3.0.0 file
//
// Build dependency: a test executable that uses it depends on varlo_pristine_folder.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

enum class DataKind { Customer, Repair };

class ProgramFolder {
public:
    ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    bool isValid() const { return error_.isEmpty(); }
    QString errorString() const { return error_; }
    QString path() const { return dir_.path(); }

    // Copies the template of that kind (or its "3.0.0" fixture) to
    // Varlo/<dataName>.mdb or Care/<dataName>.mdb and returns the full path
    // (empty, with errorString() set, when the copy fails).
    QString addDataFile(DataKind kind, const QString& dataName, bool version300 = false);

    // Where the build put the pristine program folder and the fixtures.
    static QString pristineDir();
    static QString fixturesDir();

private:
    bool copy(const QString& from, const QString& to);
    QTemporaryDir dir_;
    QString error_;
};

}  // namespace testsupport
