#include "support/privatehome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/privatemounts.h"

namespace testsupport {

namespace {
const char* const kHomeVariable = "VARLO_TEST_HOME";

// Removes `name` in the folder `dir` with all in it, never following a link. A folder a
// test left without write or search permission is opened up first (an administrator
// passes anyway, another account would not).
void removeAt(int dir, const char* name) {
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dir, name, 0);
        return;
    }
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dir, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* d = ::fdopendir(fd)) {
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
            for (const std::string& n : names) removeAt(::dirfd(d), n.c_str());
            ::closedir(d);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

void removeTree(const QString& path) { removeAt(AT_FDCWD, QFile::encodeName(path).constData()); }

// The executable's own folder; removed at exit (registered before the X desktop's end,
// so that it runs after the window manager, which writes its session there as it ends,
// has gone).
OwnFolder*& home() {
    static OwnFolder* folder = nullptr;
    return folder;
}
void leaveHome() {
    delete home();
    home() = nullptr;
}

bool makeFolder(const QString& path, mode_t mode) {
    const QByteArray p = QFile::encodeName(path);
    return ::mkdir(p.constData(), mode) == 0 && ::chmod(p.constData(), mode) == 0;
}
}  // namespace

OwnFolder::OwnFolder(const QString& in) {
    if (in.isEmpty()) return;
    QByteArray name = QFile::encodeName(in + QStringLiteral("/varlo-test-%1-XXXXXX").arg(::getpid()));
    if (!::mkdtemp(name.data())) return;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_SH) != 0) {
        if (fd >= 0) ::close(fd);
        ::rmdir(name.constData());
        return;
    }
    path_ = QFile::decodeName(name);
    fd_ = fd;
    maker_ = ::getpid();
}

OwnFolder::~OwnFolder() {
    // A process forked from the maker that ends by exit() leaves the maker's folder alone.
    if (fd_ < 0 || maker_ != ::getpid()) return;
    removeTree(path_);
    ::close(fd_);
}

void removeLeftFolders(const QString& in) {
    if (in.isEmpty()) return;
    static const QRegularExpression kName(QStringLiteral("^varlo-test-([0-9]{1,9})-[A-Za-z0-9]{6}$"));
    const QStringList names = QDir(in).entryList({QStringLiteral("varlo-test-*")},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = kName.match(name);
        if (!m.hasMatch()) continue;
        const QString path = in + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A process of its run holds it; or it is another account's.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // Its maker runs (it makes the folder before it locks it), or its number has been
        // given to another process meanwhile: left to a later run.
        const pid_t maker = static_cast<pid_t>(m.captured(1).toLong());
        if (::kill(maker, 0) == 0 || errno != ESRCH) {
            ::close(fd);
            continue;
        }
        removeTree(path);
        ::close(fd);
    }
}

void enterPrivateHome() {
    if (const QByteArray given = qgetenv(kHomeVariable); !given.isEmpty()) {
        // A test's child: its folder is its parent's, held as long as the child runs (a
        // child that may not open it is held by its parent alone).
        const int fd = ::open(given.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_SH) != 0) ::close(fd);
        return;
    }
    // Qt names no temporary folder when the one TMPDIR names does not exist.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        qFatal("The temporary folder %s does not exist: the tests cannot make their folder in it.",
               qgetenv("TMPDIR").constData());
    removeLeftFolders(temp);
    // Where an administrator's test children live when the temporary folder is closed to
    // the account they give themselves up to (privatemounts.h).
    QString none;
    if (const QString reached = folderOrdinaryUserReaches(&none); !reached.isEmpty() && reached != temp)
        removeLeftFolders(reached);

    home() = new OwnFolder(temp);
    if (!home()->isValid())
        qFatal("The tests cannot make their folder in %s: %s", qPrintable(temp), std::strerror(errno));
    std::atexit(leaveHome);
    const QString root = home()->path();
    // The account nobody passes through to the temporary folders a test gives it
    // (privatemounts.h), without seeing what else lies here.
    const bool made = ::chmod(QFile::encodeName(root).constData(), 0711) == 0 &&
                      makeFolder(root + QStringLiteral("/home"), 0700) &&
                      makeFolder(root + QStringLiteral("/run"), 0700) && makeFolder(root + QStringLiteral("/tmp"), 0711);
    if (!made) qFatal("The tests cannot lay out their folder %s: %s", qPrintable(root), std::strerror(errno));
    // A new home: its folders are made by whoever writes into them first.
    const QByteArray r = QFile::encodeName(root);
    qputenv("HOME", r + "/home");
    qputenv("XDG_CONFIG_HOME", r + "/home/.config");
    qputenv("XDG_CACHE_HOME", r + "/home/.cache");
    qputenv("XDG_DATA_HOME", r + "/home/.local/share");
    qputenv("XDG_STATE_HOME", r + "/home/.local/state");
    qputenv("XDG_RUNTIME_DIR", r + "/run");
    qputenv("TMPDIR", r + "/tmp");
    qputenv(kHomeVariable, r);
}

}  // namespace testsupport
