#pragma once
// The person's home and temporary folders are not the tests'. A test executable runs with
// a folder of its own in the temporary folder, varlo-test-<pid>-XXXXXX, and its HOME,
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR and
// TMPDIR lie in it: whatever a test, Qt (its file dialog's QtProject.conf, runtime-<user>)
// or a program a test starts writes there goes with the folder when the executable ends.
// A child process of the test (VARLO_TEST_HOME names the folder) lives in the same one.
//
// A folder of this kind is in use while a process of its run holds a lock on it (the
// executable that made it, and each of its test children: a shared flock of the folder,
// given back by the system however the process ends) or while the process its name
// numbers runs (it is made before it can be locked). Each executable, when it starts,
// removes those of its account in the temporary folder that are in use no more: what an
// executable killed at CTest's limit left.
#include <QString>
#include <sys/types.h>

namespace testsupport {

// Called in main before anything reads the environment or writes a file: enters the
// executable's folder (made, or its parent's when it is a test's child) and points the
// variables above into it. The folder is removed at exit by the process that made it.
void enterPrivateHome();

// A folder varlo-test-<pid>-XXXXXX of this process's own in `in`, locked while the object
// lives; removed with all in it (folders a test made read-only, or gave to another
// account, among them) when the object goes, by the process that made it.
class OwnFolder {
public:
    explicit OwnFolder(const QString& in);
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    pid_t maker_ = 0;
};

// Removes the folders of that kind in `in` that belong to this account and are in use no
// more (see above); other names, and folders of other accounts, stay.
void removeLeftFolders(const QString& in);

}  // namespace testsupport
