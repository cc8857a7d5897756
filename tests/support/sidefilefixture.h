#pragma once
// A side's open file for the tests of its module core: a fresh program folder per
// test, one data file of the side in it, opened through the side's own public
// procedure (OpenKyakuDb, OpenCareDb) so that the module's names see it.
#include <QtTest>
#include <functional>
#include <memory>

#include "common/sidefile.h"
#include "platform/ui/testing.h"
#include "support/fixture.h"

namespace testsupport {

class SideFileFixture {
public:
    using OpenProcedure = std::function<bool(const QString& dataName, bool exclusive)>;
    SideFileFixture(common::SideFile& file, DataKind kind, QString dataName, OpenProcedure open)
        : file_(file), kind_(kind), dataName_(std::move(dataName)), open_(std::move(open)) {}

    // Each test's init: no scripted answers or shown messages, a new program folder.
    void init() {
        ui::testing::reset();
        folder_ = std::make_unique<ProgramFolder>();
        QVERIFY2(folder_->isValid(), qPrintable(folder_->errorString()));
    }
    // Each test's cleanup: the file closed and forgotten, the folder removed.
    void cleanup() {
        file_.close();
        file_.path.clear();
        folder_.reset();
    }
    // Makes the data file (a "3.0.0" one when `version300`) and opens it, shared or
    // exclusive.
    bool openFile(bool version300 = false, bool exclusive = false) {
        const QString path = folder_->addDataFile(kind_, dataName_, version300);
        file_.path = path;
        return !path.isEmpty() && open_(dataName_, exclusive);
    }
    ProgramFolder& folder() { return *folder_; }

private:
    common::SideFile& file_;
    DataKind kind_;
    QString dataName_;
    OpenProcedure open_;
    std::unique_ptr<ProgramFolder> folder_;
};

}  // namespace testsupport
