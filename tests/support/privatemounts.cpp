#include "support/privatemounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/privatehome.h"

namespace testsupport {

namespace {
const char* const kMountsVariable = "VARLO_TEST_PRIVATE_MOUNTS";
const char* const kChildVariable = "VARLO_TEST_IN_CHILD";
// The ordinary account of becomeOrdinaryUser: nobody, of the group nogroup.
const uid_t kOrdinaryUser = 65534;
const gid_t kOrdinaryGroup = 65534;

QString& refusal() {
    static QString why = QStringLiteral("no private mount namespace was asked for");
    return why;
}

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}
}  // namespace

void enterPrivateMountsIfAsked() {
    if (!qEnvironmentVariableIsSet(kMountsVariable)) return;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Another account: a user namespace of its own gives it the right to mount.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            refusal() = systemError("unshare");
            return;
        }
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
            refusal() = systemError("uid_map");
            return;
        }
    }
    // Nothing mounted here reaches the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        refusal() = systemError("mount --make-rprivate /");
        return;
    }
    refusal().clear();
}

QString mountsRefused() { return refusal(); }

bool inChild() { return qEnvironmentVariableIsSet(kChildVariable); }

ChildRun runInChild(const char* testClass, const QString& function, const QString& tag, bool mounts,
                    const QStringList& extraEnv) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A temporary folder of the child's own. An administrator's child may give itself
    // up to the ordinary account: the folder is that account's, where it can reach it
    // (failing that, the child skips where it gives itself up). Removed below, with the
    // folders the child's disks were mounted on, whatever became of the child; should
    // this process be killed meanwhile, by the next test executable that starts
    // (privatehome.h), also where it lies outside the tests' temporary folder.
    QString none;
    const QString place = folderOrdinaryUserReaches(&none);
    const OwnFolder own(place.isEmpty() ? QDir::tempPath() : place);
    const QString temp = own.path() + QStringLiteral("/tmp");
    if (own.isValid() && ::mkdir(QFile::encodeName(temp).constData(), 0700) == 0) {
        if (::geteuid() == 0 && !place.isEmpty()) {
            // The folder that holds it stays this account's, so that a later run may
            // remove it (privatehome.h); that account passes through it.
            (void)::chmod(QFile::encodeName(own.path()).constData(), 0711);
            (void)::chown(QFile::encodeName(temp).constData(), kOrdinaryUser, kOrdinaryGroup);
        }
        env.insert(QStringLiteral("TMPDIR"), temp);
    }
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    if (mounts) env.insert(QString::fromLatin1(kMountsVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("VARLO_TEST_TIMES_DIR"));
    for (const QString& e : extraEnv) env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(testClass), tag.isEmpty() ? function : function + QLatin1Char(':') + tag});
    ChildRun run;
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        run.output = QString::fromUtf8(child.readAll()) + QStringLiteral("\n(the child did not end)");
        return run;
    }
    run.output = QString::fromUtf8(child.readAll());
    const qsizetype skip = run.output.indexOf(QStringLiteral("SKIP   : "));
    if (skip >= 0) run.skipped = run.output.mid(skip).section(QLatin1Char('\n'), 0, 1).simplified();
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("PASS   : ")) && !run.output.contains(QStringLiteral("FAIL!  : "));
    return run;
}

QString mountSmallDisk(int sizeKb, QString* why) {
    const QString base = QDir::tempPath() + QStringLiteral("/varlo-disk-%1").arg(QCoreApplication::applicationPid());
    if (!QDir().mkpath(base)) {
        *why = QStringLiteral("cannot make ") + base;
        return {};
    }
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", 0, options.constData()) != 0) {
        *why = systemError("mount -t tmpfs");
        return {};
    }
    qputenv("TMPDIR", QFile::encodeName(base));
    return base;
}

bool fillDisk(const QString& folder, const QString& name) {
    const int fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + name).constData(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'x');
    for (std::size_t size = block.size(); size > 0;) {
        const ssize_t n = ::write(fd, block.data(), size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != ENOSPC) break;
        if (n <= 0) size /= 2;  // the last blocks, smaller and smaller
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

bool mountReadOnly(const QString& folder, QString* why) {
    const QByteArray f = QFile::encodeName(folder);
    if (::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, f.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        *why = systemError("mount --bind -o ro");
        return false;
    }
    return true;
}

namespace {
// Why the ordinary account may not pass through `folder` ("" when it may), by the
// bits of the folder's mode that apply to it.
QString closedFolder(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return systemError("stat");
    const mode_t pass = st.st_uid == kOrdinaryUser ? S_IXUSR : st.st_gid == kOrdinaryGroup ? S_IXGRP : S_IXOTH;
    if (st.st_mode & pass) return {};
    return QStringLiteral("%1 (mode %2) lets the account nobody not through")
        .arg(folder, QString::number(st.st_mode & 07777, 8));
}
}  // namespace

QString closedToOrdinaryUser(const QString& path) {
    if (::geteuid() != 0) return {};
    const QString full = QFileInfo(path).canonicalFilePath();
    if (full.isEmpty()) return path + QStringLiteral(" does not exist");
    // Each folder above it, from the root down.
    QStringList above;
    for (QString folder = QFileInfo(full).path(); above.isEmpty() || above.constLast() != folder;
         folder = QFileInfo(folder).path())
        above << folder;
    for (auto it = above.crbegin(); it != above.crend(); ++it)
        if (const QString closed = closedFolder(*it); !closed.isEmpty())
            return QStringLiteral("%1 cannot be given to the account nobody: %2").arg(path, closed);
    return {};
}

QString folderOrdinaryUserReaches(QString* why) {
    QStringList closed;
    for (const QString& folder : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")}) {
        if (!QFileInfo(folder).isDir()) continue;
        QString closedBy = closedToOrdinaryUser(folder);
        if (closedBy.isEmpty() && ::geteuid() == 0) closedBy = closedFolder(folder);
        if (closedBy.isEmpty()) return folder;
        closed << closedBy;
    }
    *why = QStringLiteral("no temporary folder the account nobody can reach: ") + closed.join(QStringLiteral("; "));
    return {};
}

bool becomeOrdinaryUser(const QString& tree, QString* why) {
    if (::geteuid() != 0) return true;
    if (const QString closed = closedToOrdinaryUser(tree); !closed.isEmpty()) {
        *why = closed;
        return false;
    }
    QStringList paths{tree};
    QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    for (const QString& p : paths)
        if (::lchown(QFile::encodeName(p).constData(), kOrdinaryUser, kOrdinaryGroup) != 0) {
            *why = systemError("chown");
            return false;
        }
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryGroup) != 0 || ::setuid(kOrdinaryUser) != 0) {
        *why = systemError("setuid");
        return false;
    }
    return true;
}

}  // namespace testsupport
