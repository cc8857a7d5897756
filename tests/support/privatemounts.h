#pragma once
// File systems of a test's own: a small one that fills up, one mounted read-only.
//
// Mounting needs a mount namespace of the process's own, which a process can only
// enter while it has a single thread: a test that needs one runs its body in a child
// process of the test executable (runInChild), which the test main enters into a new
// mount namespace before anything else starts (as the system administrator, or,
// for another account, inside a user namespace of its own). Mounts made there are
// seen by that child alone and go with it. Where the system allows neither, the
// child says so and the test skips, naming why.
#include <QString>
#include <QStringList>

namespace testsupport {

// Called first thing in main: enters a private mount namespace when the variable
// runInChild sets asks for one. Never returns an error: mountsRefused() tells.
void enterPrivateMountsIfAsked();
// Why this process has no mounts of its own ("" when it has them).
QString mountsRefused();

// True in a child started by runInChild.
bool inChild();

// The result of the child running `function` with the data tag `tag` (Qt Test's
// "function:tag") of the test class `testClass`, with a private mount namespace
// when `mounts` is true, and `extraEnv` ("NAME=value") set. `skipped` holds the
// child's reason when it skipped; `output` what it printed. The child's temporary
// folder (TMPDIR) is a folder of its own (an administrator's child's belongs to the
// ordinary account and lies where that account can reach it, see
// folderOrdinaryUserReaches), removed with all in it once the child has ended, however
// it ended: the mount points of its small disks go with it.
struct ChildRun {
    bool passed = false;
    QString skipped;
    QString output;
};
ChildRun runInChild(const char* testClass, const QString& function, const QString& tag, bool mounts,
                    const QStringList& extraEnv = {});

// In a child with mounts of its own: mounts a tmpfs of `sizeKb` at a new folder and
// returns it (empty on failure, with `why`). The temporary folder (TMPDIR) is that
// one from now on, so that a program folder made after it lies on that disk.
QString mountSmallDisk(int sizeKb, QString* why);
// Fills the file system of `folder` to the last byte with a file `name` in it.
bool fillDisk(const QString& folder, const QString& name);
// Mounts `folder` read-only over itself (a bind mount): every file in it refuses
// writing with EROFS.
bool mountReadOnly(const QString& folder, QString* why);

// Gives the process up to an account that file permissions stop (the system
// administrator's processes pass them): "nobody", owning everything under `tree`.
// Nothing when the process runs as another account already. False on failure.
// VARLO_BECOME_ORDINARY_USER below skips the test where that account could not
// reach `tree`.
bool becomeOrdinaryUser(const QString& tree, QString* why);
// Why the account becomeOrdinaryUser gives the process up to could not reach `path`:
// the first folder above it that lets that account not through ("" when it can, and
// always when the process is no administrator: it then stays who it is).
QString closedToOrdinaryUser(const QString& path);
// A folder where a test may make folders of its own that account can reach: the
// temporary folder when nothing on the way to it is closed to that account (a
// temporary folder inside a home folder of mode 0700 is), else the first such of
// /tmp, /var/tmp and /dev/shm; the temporary folder when the process is no
// administrator. Empty, with `why`, when there is none.
QString folderOrdinaryUserReaches(QString* why);

}  // namespace testsupport

// In a Qt Test function (data-driven): when `needed`, runs the function's current
// row in a child process (with mounts of its own when `mounts`) and takes its result
// as the row's; in that child, or when not needed, the function goes on. A child
// whose system allows no mounts skips, saying why.
#define VARLO_IN_CHILD_WHEN(testClass, function, needed, mounts)                                            \
    do {                                                                                                   \
        if ((needed) && !testsupport::inChild()) {                                                         \
            const auto run_ = testsupport::runInChild(testClass, QStringLiteral(function),                 \
                                                      QString::fromUtf8(QTest::currentDataTag()), mounts); \
            if (!run_.skipped.isEmpty()) QSKIP(qPrintable(run_.skipped));                                  \
            QVERIFY2(run_.passed, qPrintable(run_.output));                                                \
            return;                                                                                        \
        }                                                                                                  \
        if ((mounts) && !testsupport::mountsRefused().isEmpty())                                           \
            QSKIP(qPrintable(QStringLiteral("no file system of the test's own: ") +                        \
                             testsupport::mountsRefused()));                                               \
    } while (false)

// In a test function: gives the process up to the ordinary account (becomeOrdinaryUser),
// owning `tree`; skips, saying why, when a folder on the way to `tree` would keep that
// account out.
#define VARLO_BECOME_ORDINARY_USER(tree)                                                   \
    do {                                                                                   \
        const QString tree_ = (tree);                                                      \
        const QString closed_ = testsupport::closedToOrdinaryUser(tree_);                  \
        if (!closed_.isEmpty()) QSKIP(qPrintable(closed_));                                \
        QString why_;                                                                      \
        QVERIFY2(testsupport::becomeOrdinaryUser(tree_, &why_), qPrintable(why_));         \
    } while (false)
