#include "platform/db/files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/internal.h"
#include "platform/db/openfiles.h"

namespace db {
namespace {

const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
const QString kCompactMark = QStringLiteral(".compact-");

// The name compactFile gives its copy of "name.mdb": ".name.mdb.compact-<pid>".
QString compactionCopyName(const QString& fileName, qint64 pid) {
    return QLatin1Char('.') + fileName + kCompactMark + QString::number(pid);
}

// True when `name` has exactly the form compactionCopyName makes (a data file's
// name, which ends in ".mdb", never has it), with `suffix` (a companion's) after it.
bool isCompactionCopyName(QStringView name, QLatin1StringView suffix = {}) {
    if (!name.endsWith(suffix)) return false;
    name.chop(suffix.size());
    const qsizetype mark = name.lastIndexOf(kCompactMark);
    if (mark < 0 || !name.startsWith(QLatin1Char('.'))) return false;
    const QStringView file = name.mid(1, mark - 1);
    const QStringView pid = name.mid(mark + kCompactMark.size());
    if (pid.isEmpty() || pid.size() > 10) return false;
    for (const QChar c : pid)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return file.size() > 4 && file.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

Error other(const QString& text) { return Error(ErrorKind::Other, text); }

Error missing(const QString& path) { return internal::missingFileError(path); }

bool fsyncPath(const QString& path, bool directory) {
    const int fd = ::open(native(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

mode_t currentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

std::function<int(const char*, const QString&)>& fileStepHook() {
    static std::function<int(const char*, const QString&)> hook;
    return hook;
}

// True when the test seam lets the step go on; else errno is what it failed with.
bool stepAllowed(const char* step, const QString& path) {
    if (!fileStepHook()) return true;
    const int err = fileStepHook()(step, path);
    if (err == 0) return true;
    errno = err;
    return false;
}

// Renames without ever replacing a file that exists under the new name; errno is
// EEXIST when that was the reason. This one step decides whether the name was
// free: no look at the new name before or after it is taken for the answer.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = native(from), t = native(to);
    if (!stepAllowed("rename", to)) return false;
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A file system without the flag (network shares): a second name, which the
    // system never gives over an existing one, then the first name goes.
    if (::link(f.constData(), t.constData()) == 0) {
        if (::unlink(f.constData()) == 0) return true;
        const int err = errno;
        ::unlink(t.constData());
        errno = err;
        return false;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK))
        return false;
    // Nor links (a FAT stick, some shares): check, then rename; only there may a
    // file made in between be replaced.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(f.constData(), t.constData()) == 0;
}

Error exists(const QString& path) {
    return Error(ErrorKind::FileExists,
                 QStringLiteral("ファイル '%1' は既に存在します。").arg(QDir::toNativeSeparators(path)));
}

// A rename of `from` refused by the system (errno `err`), named by its cause.
Error renameRefused(int err, const QString& from) {
    return fileError(err, from, FileStep::Folder,
                     QStringLiteral("ファイル '%1' の名前を変更できませんでした (%2)。")
                         .arg(QFileInfo(from).fileName(), QString::fromLocal8Bit(std::strerror(err))));
}

bool existsWithCompanions(const QString& path) {
    return QFileInfo::exists(path) || !companionFiles(path).isEmpty();
}

// A name whose journal (or other companion) is still there takes no file: the
// journal would spoil it at its first open. A file under that name, which the
// journal may well belong to, is reported as existing; the journal alone as left.
void refuseLeftCompanions(const QString& target) {
    const QStringList left = companionFiles(target);
    if (left.isEmpty()) return;
    if (QFileInfo::exists(target)) throw exists(target);
    throw other(QStringLiteral("ファイル '%1' の作業ファイルが残っています。"
                               "前に使っていたプログラムが異常終了した可能性があります。"
                               "作業ファイル (%2) を確認してから、やり直して下さい。")
                    .arg(QFileInfo(target).fileName(), QFileInfo(left.first()).fileName()));
}

// Holds a file exclusively for as long as it lives: the use lock every
// connection of the program respects, and SQLite's own exclusive lock that any
// other SQLite program respects. Taking SQLite's lock also puts the file right
// from a journal a dead writer left. A file that is not a database (empty,
// foreign, damaged) is held by the use lock alone and never written to.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path) {
        int refusal = 0;
        fd_ = internal::takeUseLock(path, true, &refusal);
        if (fd_ == -3) throw fileError(refusal, path, FileStep::File);
        if (fd_ == -4) throw fileError(refusal, path, FileStep::Read);
        if (fd_ == -1) throw internal::fileInUseError(path);
        if (internal::fileShape(path) != internal::FileShape::Sqlite) return;
        if (sqlite3_open_v2(native(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            closeDb();
            return;
        }
        sqlite3_busy_timeout(db_, 1000);
        const int rc = internal::holdExclusively(db_, path);
        const int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            closeDb();
            internal::releaseUseLock(fd_);
            throw internal::fileInUseError(path);
        }
        if (rc != SQLITE_OK) closeDb();  // damaged: the use lock still guards it
    }
    ~ExclusiveHold() {
        closeDb();
        internal::releaseUseLock(fd_);
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    void closeDb() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    int fd_ = -1;
    sqlite3* db_ = nullptr;
};

// The original's permissions and owner on the replacement (the owner as far as
// this account may give it).
void keepModeAndOwner(int fd, const struct stat& original) {
    ::fchmod(fd, original.st_mode & 07777);
    if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
        if (::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
            // Another group than ours: the file keeps ours, readable as before by its owner.
        }
    }
}

}  // namespace

namespace internal {
int holdExclusively(sqlite3* db, const QString& path) {
    // The first read puts the file right from a dead writer's journal. In the
    // normal locking mode SQLite then deletes that journal; in the exclusive mode
    // it would only zero its header and keep it, and a file renamed or replaced
    // while held would leave a used journal behind or take it along.
    // Each step's transaction is ended, or rolled back when its end fails.
    const auto step = [&](const char* sql) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        rc = rc == SQLITE_OK ? endTransaction(db, "COMMIT") : sqlite3_extended_errcode(db);
        if (rc != SQLITE_OK) rollBackAll(db);
        return rc;
    };
    int rc = step("BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) rc = step("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    if (rc != SQLITE_OK) return rc;  // the caller closes db
    // A journal still there holds nothing to restore (a hot one has just been
    // played back): a connection in the exclusive locking mode zeroed its header
    // and died before it closed. Nobody can be writing one now.
    QFile journal(path + QStringLiteral("-journal"));
    if (journal.open(QIODevice::ReadOnly)) {
        // The header SQLite zeroes when it keeps a finished journal is 28 bytes long.
        const QByteArray head = journal.read(28);
        journal.close();
        if (head.count('\0') == head.size()) journal.remove();
    }
    return SQLITE_OK;
}
}  // namespace internal

mode_t newFileMode(const QString& folder) {
    struct stat st {};
    const mode_t mask = currentUmask();
    const bool shared = ::stat(native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), &st) == 0 &&
                        (st.st_mode & S_ISGID) && (st.st_mode & S_IWGRP);
    // In a shared folder the group reads and writes, unless the account's umask
    // keeps everything from its group (077); the usual 022 does not count here,
    // or a shared folder could never be shared.
    if (shared && !(mask & S_IRGRP)) return 0660 & ~(mask & 0707);
    return 0600 & ~mask;
}

bool createEmptyFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const mode_t mode = newFileMode(folder);
    const int fd = ::open(native(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return false;
    ::fchmod(fd, mode);
    ::close(fd);
    return true;
}

void copyNewFile(const QString& source, const QString& target) {
    // Written under a hidden name of this process's own, and named only when whole
    // and on disk, never over a file another process put there meanwhile.
    NewFileBuild build(source, target);
    build.publish();
}

QStringList companionFiles(const QString& path) {
    QStringList out;
    for (const char* suffix : kCompanionSuffixes) {
        const QString c = path + QLatin1String(suffix);
        if (QFileInfo::exists(c)) out << c;
    }
    return out;
}

void renameFile(const QString& from, const QString& to) {
    if (!isThere(from)) throw missing(from);
    refuseLeftCompanions(to);
    ExclusiveHold hold(from);
    if (!renameNoReplace(from, to)) {
        if (errno == EEXIST) throw exists(to);
        throw renameRefused(errno, from);
    }
    // Whatever journal is still beside the file belongs to it under its new name.
    for (const char* suffix : kCompanionSuffixes) {
        const QString c = from + QLatin1String(suffix);
        if (QFileInfo::exists(c) && !renameNoReplace(c, to + QLatin1String(suffix))) QFile::remove(c);
    }
    fsyncPath(QFileInfo(to).absolutePath(), true);
}

void removeFile(const QString& path) {
    if (!isThere(path)) throw missing(path);
    ExclusiveHold hold(path);
    if (::unlink(native(path).constData()) != 0)
        throw fileError(errno, path, FileStep::Folder,
                        QStringLiteral("ファイル '%1' を削除できませんでした。").arg(QFileInfo(path).fileName()));
    for (const QString& c : companionFiles(path)) QFile::remove(c);
    fsyncPath(QFileInfo(path).absolutePath(), true);
}

void removeStaleTemporaries(const QString& folder) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + kCompactMark + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(-2);
    for (const QString& name : names) {
        if (!isCompactionCopyName(name)) continue;
        const QString path = dir.filePath(name);
        // A copy being written is held by its compaction; one just made may not be held yet.
        if (QFileInfo(path).lastModified().toUTC() > recent) continue;
        int fd = internal::takeUseLock(path, true);
        if (fd == -1 || fd == -3 || fd == -4) continue;
        QFile::remove(path);
        for (const QString& c : companionFiles(path)) QFile::remove(c);
        internal::releaseUseLock(fd);
    }
    // Companions whose copy is gone already.
    for (const char* suffix : kCompanionSuffixes) {
        const QStringList orphans = dir.entryList(
            {QStringLiteral(".*") + kCompactMark + QStringLiteral("*") + QLatin1String(suffix)},
            QDir::Files | QDir::Hidden);
        for (const QString& o : orphans) {
            if (!isCompactionCopyName(o, QLatin1StringView(suffix))) continue;
            const QString base = dir.filePath(o.left(o.size() - int(std::strlen(suffix))));
            if (!QFileInfo::exists(base)) QFile::remove(dir.filePath(o));
        }
    }
}

void compactFile(const QString& path, const QString& password) {
    Connection cn;
    cn.open(path, password, Connection::Mode::Exclusive);  // also clears what an earlier run left
    const QFileInfo fi(path);
    struct stat original {};
    if (::stat(native(path).constData(), &original) != 0) throw fileError(errno, path, FileStep::Read);
    const QString tmp =
        fi.absolutePath() + QLatin1Char('/') + compactionCopyName(fi.fileName(), QCoreApplication::applicationPid());
    QFile::remove(tmp);
    for (const QString& c : companionFiles(tmp)) QFile::remove(c);
    // The copy is held (a read lock, so the check below may open it) for as long
    // as it is being made: a cleaner elsewhere leaves it alone.
    const int fd = ::open(native(tmp).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        throw fileError(err, tmp, FileStep::Folder,
                        QStringLiteral("作業ファイルを作成できません (%1)。").arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    keepModeAndOwner(fd, original);
    internal::lockByte(fd, internal::kUseLockOffset, F_RDLCK);
    try {
        cn.compactInto(tmp);
        {
            // The copy must open as one of ours with the same password, and be whole.
            Connection check;
            check.open(tmp, password, Connection::Mode::Shared);
            sqlite3_stmt* st = nullptr;
            bool ok = sqlite3_prepare_v2(check.handle(), "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW &&
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) ==
                          QLatin1String("ok");
            sqlite3_finalize(st);
            if (!ok) throw other(QStringLiteral("最適化したファイルを確認できませんでした。"));
        }
        // VACUUM INTO wrote through its own descriptor: the mode set above stays.
        keepModeAndOwner(fd, original);
        if (::fsync(fd) != 0)
            throw fileError(errno, tmp, FileStep::File, QStringLiteral("最適化したファイルを書き込めませんでした。"));
        // Replace while the original is still held exclusively, so nobody opens it in between.
        if (std::rename(native(tmp).constData(), native(path).constData()) != 0) {
            const int err = errno;
            throw fileError(err, path, FileStep::Folder,
                            QStringLiteral("ファイル '%1' を置き換えられませんでした (%2)。")
                                .arg(fi.fileName(), QString::fromLocal8Bit(std::strerror(err))));
        }
        fsyncPath(fi.absolutePath(), true);
    } catch (...) {
        internal::closeDescriptor(fd);
        QFile::remove(tmp);
        for (const QString& c : companionFiles(tmp)) QFile::remove(c);
        throw;
    }
    internal::closeDescriptor(fd);
    cn.close();
}

// ---- new files built under a hidden name ------------------------------------------

namespace {

const QString kBuildMark = QStringLiteral(".building-");
// The byte a build locks: beside the use lock of connections, so that the builder
// may open its file exclusively while it holds the build.
constexpr off_t kBuildLockOffset = internal::kUseLockOffset + 2;

bool lockBuild(int fd) { return internal::lockByte(fd, kBuildLockOffset, F_WRLCK); }

// ".<name>.building-<digits>", and nothing else: other hidden files of the folder
// (a compaction's copy among them) are never taken for a build.
bool isBuildName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^\\..+\\.building-[0-9]+$"));
    return form.match(name).hasMatch();
}

}  // namespace

NewFileBuild::NewFileBuild(const QString& templatePath, const QString& finalPath) : final_(finalPath) {
    // A name taken already spares the copy; whether it is free is decided only when
    // the file takes it (publish).
    if (isThere(finalPath)) throw exists(finalPath);
    refuseLeftCompanions(finalPath);
    const QFileInfo fi(finalPath);
    path_ = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + kBuildMark +
            QString::number(QCoreApplication::applicationPid());
    // The cause of a failed step (its errno, taken first) where one fits.
    const auto fail = [&](FileStep step = FileStep::File) {
        const int err = errno;
        discard();
        if (fd_ >= 0) internal::closeDescriptor(fd_);  // the destructor does not run after a throw here
        fd_ = -1;
        return fileError(err, finalPath, step,
                         QStringLiteral("ファイル '%1' を作成できません。").arg(QDir::toNativeSeparators(finalPath)));
    };
    // Read through this process's one descriptor of it (openfiles.h), which no read closes.
    const internal::HeldFile in(templatePath);
    if (!in.isHeld()) throw fileError(in.openError(), templatePath, FileStep::Read);
    // One left by this very process number long ago is nobody's.
    if (QFileInfo::exists(path_)) removeStaleBuilds(fi.absolutePath());
    const mode_t mode = newFileMode(fi.absolutePath());
    fd_ = ::open(native(path_).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
    if (fd_ < 0 && errno == ENAMETOOLONG) {
        // A final name near the file system's longest: a short hidden name of the same form.
        path_ = fi.absolutePath() + QStringLiteral("/.new") + kBuildMark +
                QString::number(QCoreApplication::applicationPid());
        if (QFileInfo::exists(path_)) removeStaleBuilds(fi.absolutePath());
        fd_ = ::open(native(path_).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
    }
    if (fd_ < 0) {
        path_.clear();  // somebody else's: never removed here
        throw fail(FileStep::Folder);
    }
    ::fchmod(fd_, mode);  // a shared folder's group may write, whatever the umask's group bits
    // Held before a byte is written: from here on no cleaner takes it.
    if (!lockBuild(fd_) && errno != EINVAL && errno != ENOLCK && errno != ENOSYS) throw fail();
    std::vector<char> chunk(std::size_t(1) << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(in.descriptor(), chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw fail();
        if (got == 0) break;
        at += got;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t n = ::write(fd_, chunk.data() + done, size_t(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = ENOSPC;  // nothing written and no error: no room
            if (n <= 0) throw fail();
            done += n;
        }
    }
    if (::fsync(fd_) != 0) throw fail();
}

NewFileBuild::~NewFileBuild() {
    // Named but never confirmed: what it was made for failed.
    if (published_ && markFd_ >= 0) withdraw();
    if (!published_) discard();
    dropMark();
    if (fd_ >= 0) internal::closeDescriptor(fd_);
}

namespace {
const QString kAddingMark = QStringLiteral(".adding-");

// ".<name>.adding-<digits>", and nothing else.
bool isMarkName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^\\..+\\.adding-[0-9]+$"));
    return form.match(name).hasMatch();
}

// What a mark says of the file it stands for: the name it takes and the file as
// made (device, inode, size, time of its last change to the nanosecond).
QByteArray identityOf(const struct stat& st) {
    return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' ' +
           QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + ' ' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}
}  // namespace

void NewFileBuild::markUntilConfirmed() {
    if (published_ || markFd_ >= 0 || fd_ < 0) return;
    const QFileInfo fi(final_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw other(QStringLiteral("ファイル '%1' を作成できません。").arg(fi.fileName()));
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QString mark = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + kAddingMark + pid;
    int fd = ::open(native(mark).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENAMETOOLONG) {
        mark = fi.absolutePath() + QStringLiteral("/.new") + kAddingMark + pid;
        fd = ::open(native(mark).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0 && errno == EEXIST) {
        // One left by this very process number long ago: nobody's (the file it stood
        // for was judged when the folder's leftovers were last settled, or is judged
        // with this add's own).
        QFile::remove(mark);
        fd = ::open(native(mark).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        throw fileError(errno, mark, FileStep::Folder, QStringLiteral("ファイル '%1' を作成できません。").arg(fi.fileName()));
    markFd_ = fd;
    mark_ = mark;
    const QByteArray text = fi.fileName().toUtf8() + '\n' + identityOf(st) + '\n';
    const bool held = lockBuild(fd) || errno == EINVAL || errno == ENOLCK || errno == ENOSYS;
    if (!held || ::write(fd, text.constData(), size_t(text.size())) != text.size() || ::fsync(fd) != 0) {
        const int err = held ? errno : 0;
        dropMark();
        throw fileError(err, mark, FileStep::File, QStringLiteral("ファイル '%1' を作成できません。").arg(fi.fileName()));
    }
    fsyncPath(fi.absolutePath(), true);
}

void NewFileBuild::confirm() {
    if (!published_) return;
    dropMark();
}

void NewFileBuild::dropMark() {
    if (markFd_ < 0) return;
    if (stepAllowed("unlink", mark_)) ::unlink(native(mark_).constData());
    fsyncPath(QFileInfo(mark_).absolutePath(), true);
    internal::closeDescriptor(markFd_);
    markFd_ = -1;
    mark_.clear();
}

void NewFileBuild::discard() {
    if (path_.isEmpty()) return;
    QFile::remove(path_);
    for (const QString& c : companionFiles(path_)) QFile::remove(c);
}

void NewFileBuild::publish() {
    renameFile(path_, final_);
    published_ = true;
}

void NewFileBuild::withdraw() {
    if (!published_) return;
    // Still held: nobody takes the file for one of theirs meanwhile.
    QFile::remove(final_);
    for (const QString& c : companionFiles(final_)) QFile::remove(c);
    fsyncPath(QFileInfo(final_).absolutePath(), true);
    published_ = false;
    path_.clear();
    dropMark();
}

// ---- what an add killed before it was confirmed left --------------------------------

UnconfirmedFile::~UnconfirmedFile() {
    if (fd_ >= 0) internal::closeDescriptor(fd_);
}

bool UnconfirmedFile::isTheFileMade() const {
    struct stat st {};
    return ::stat(native(path_).constData(), &st) == 0 && S_ISREG(st.st_mode) && identityOf(st) == identity_;
}

void UnconfirmedFile::removeFile() {
    if (isTheFileMade()) {
        // Held exclusively while it goes: nobody has it open, and a journal goes with it.
        db::removeFile(path_);
    }
    forget();
}

void UnconfirmedFile::forget() {
    QFile::remove(mark_);
    fsyncPath(QFileInfo(mark_).absolutePath(), true);
}

std::vector<std::unique_ptr<UnconfirmedFile>> NewFileBuild::unconfirmed(const QString& folder) {
    std::vector<std::unique_ptr<UnconfirmedFile>> out;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*") + kAddingMark + QStringLiteral("*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isMarkName(name)) continue;
        const QString mark = dir.filePath(name);
        const int fd = ::open(native(mark).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by the add that made it (alive): left alone. Where the file system
        // keeps no locks: while a process of that number runs here.
        const qint64 pid = name.mid(name.lastIndexOf(kAddingMark) + kAddingMark.size()).toLongLong();
        const bool taken = lockBuild(fd) || ((errno == EINVAL || errno == ENOLCK || errno == ENOSYS) &&
                                             pid != QCoreApplication::applicationPid() &&
                                             ::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        if (!taken) {
            internal::closeDescriptor(fd);
            continue;
        }
        char buffer[2048];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        const QList<QByteArray> lines = QByteArray(buffer, n > 0 ? int(n) : 0).split('\n');
        std::unique_ptr<UnconfirmedFile> f(new UnconfirmedFile);
        f->mark_ = mark;
        f->fd_ = fd;
        // A mark cut short (killed while it was written) stands for no file.
        if (lines.size() >= 3 && !lines[0].isEmpty() && !lines[0].contains('/')) {
            f->path_ = dir.filePath(QString::fromUtf8(lines[0]));
            f->identity_ = lines[1];
        }
        out.push_back(std::move(f));
    }
    return out;
}

namespace {
// Whether another open file description (of any process, this one included) holds
// the build's lock on the file `path` names: asked, not taken, through the one
// descriptor this process keeps of the file (openfiles.h), so that asking leaves no
// descriptor and no lock behind. Empty when the file cannot be opened or its file
// system keeps no such locks.
std::optional<bool> buildLockHeld(const QString& path) {
    const internal::HeldFile file(path);
    if (!file.isHeld()) return std::nullopt;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBuildLockOffset;
    fl.l_len = 1;
    if (::fcntl(file.descriptor(), F_OFD_GETLK, &fl) != 0) return std::nullopt;
    return fl.l_type != F_UNLCK;
}
}  // namespace

bool heldByItsMaker(const QString& path) { return buildLockHeld(path).value_or(false); }

void removeStaleBuilds(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*") + kBuildMark + QStringLiteral("*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (!isBuildName(name)) {
            // A companion whose file is gone already.
            for (const char* suffix : kCompanionSuffixes)
                if (name.endsWith(QLatin1String(suffix)) &&
                    isBuildName(name.left(name.size() - int(std::strlen(suffix)))) &&
                    !QFileInfo::exists(path.left(path.size() - int(std::strlen(suffix)))))
                    QFile::remove(path);
            continue;
        }
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by its builder (alive), or open on a connection: left alone.
        int use = -1;
        if (lockBuild(fd) && (use = internal::takeUseLock(path, true)) >= 0) {
            QFile::remove(path);
            for (const QString& c : companionFiles(path)) QFile::remove(c);
        }
        internal::releaseUseLock(use);
        internal::closeDescriptor(fd);
    }
}

}  // namespace db

// ---- files set aside while their entry changes ------------------------------------

namespace db {
namespace {

const QString kAsideMark = QStringLiteral(".aside-");

// ".aside-<key>-<process id>-<6 letters or digits>", and nothing else.
const QRegularExpression& asideForm() {
    static const QRegularExpression form(QStringLiteral("^\\.aside-([0-9]{1,18})-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    return form;
}

// Takes a set-aside file of the program `pid` for this process (the lock a
// running program holds while its change is under way). True when taken: nobody
// holds it, or, on a file system without these locks, no program of that process
// number runs on this computer.
bool takeAside(int fd, qint64 pid) {
    if (lockBuild(fd)) return true;
    if (errno != EINVAL && errno != ENOLCK && errno != ENOSYS) return false;
    return pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The first four of the six letters of a set-aside name: drawn from the name the
// file had, so that whoever finds that name empty can tell a file set aside from it
// (heldAsideFrom) without knowing the entry it belongs to. The last two are random.
QString nameLetters(const QString& fileName) {
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1);
    QString out;
    for (int i = 0; i < 4; ++i) out += QLatin1Char(kLetters[static_cast<unsigned char>(digest[i]) % 62]);
    return out;
}

QString sixLetters(const QString& fileName) {
    QString out = nameLetters(fileName);
    for (int i = 0; i < 2; ++i) out += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return out;
}

// True when a running program holds the set-aside file `path` of process `pid`:
// by its lock; on a file system without these locks, while a process of that number
// runs on this computer (this one included).
bool asideHeld(const QString& path, qint64 pid) {
    if (const std::optional<bool> held = buildLockHeld(path)) return *held;
    if (!QFileInfo::exists(path)) return false;
    return pid == QCoreApplication::applicationPid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Moves `from` and its companions to `to` (free, as the caller made sure), never
// over anything; a companion that cannot follow takes everything back. Throws
// db::Error: FileExists when another file took `to` in between, Other.
void moveWithCompanions(const QString& from, const QString& to) {
    if (!renameNoReplace(from, to)) {
        if (errno == EEXIST) throw exists(to);
        throw renameRefused(errno, from);
    }
    QStringList moved;
    for (const char* suffix : kCompanionSuffixes) {
        const QString c = from + QLatin1String(suffix);
        if (!QFileInfo::exists(c)) continue;
        if (renameNoReplace(c, to + QLatin1String(suffix))) {
            moved << QLatin1String(suffix);
            continue;
        }
        const int err = errno;
        for (const QString& s : moved) renameNoReplace(to + s, from + s);
        renameNoReplace(to, from);
        throw renameRefused(err, c);
    }
    fsyncPath(QFileInfo(to).absolutePath(), true);
}

}  // namespace

SetAsideFile::SetAsideFile(const QString& path, qint64 key) : original_(path), key_(key) {
    if (!isThere(path)) throw missing(path);
    const QFileInfo fi(path);
    // Nobody has it open, and a dead writer's journal has been played back.
    ExclusiveHold hold(path);
    fd_ = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
    // Held before it moves: a look for leftovers elsewhere never takes it.
    if (fd_ < 0 || (!lockBuild(fd_) && errno != EINVAL && errno != ENOLCK && errno != ENOSYS)) {
        const int err = errno;
        if (fd_ >= 0) internal::closeDescriptor(fd_);
        fd_ = -1;
        throw fileError(err, path, FileStep::File,
                        QStringLiteral("ファイル '%1' の名前を変更できませんでした。").arg(fi.fileName()));
    }
    for (int attempt = 0; attempt < 20 && path_.isEmpty(); ++attempt) {
        const QString hidden = fi.absolutePath() + QLatin1Char('/') + kAsideMark + QString::number(key) +
                               QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
                               QLatin1Char('-') + sixLetters(fi.fileName());
        if (existsWithCompanions(hidden)) continue;
        try {
            moveWithCompanions(path, hidden);
            path_ = hidden;
        } catch (const Error& e) {
            if (e.kind() == ErrorKind::FileExists) continue;
            internal::closeDescriptor(fd_);
            fd_ = -1;
            throw;
        }
    }
    if (path_.isEmpty()) {
        internal::closeDescriptor(fd_);
        fd_ = -1;
        throw other(QStringLiteral("ファイル '%1' の名前を変更できませんでした。").arg(fi.fileName()));
    }
}

void SetAsideFile::refuseIfUnmovable(const QString& path) {
    if (!isThere(path)) throw missing(path);
    { ExclusiveHold hold(path); }
    // The rename is the folder's: written and entered by this account (the effective
    // one, as the rename is made), on a drive that may be written.
    const QString folder = QFileInfo(path).absolutePath();
    if (::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        throw renameRefused(errno, path);
}

SetAsideFile::~SetAsideFile() {
    // Before the change is committed the file goes back to its name (if that is
    // free). After it, the name it had may belong to nobody or to someone else:
    // the file stays aside, unheld once closed below, for the next settle.
    if (!settled_ && !committed_ && !original_.isEmpty()) {
        try {
            moveTo(original_);
        } catch (const std::exception&) {
            // Left aside: the next look for leftovers settles it.
        }
    }
    if (fd_ >= 0) internal::closeDescriptor(fd_);
}

void SetAsideFile::moveTo(const QString& to) {
    refuseLeftCompanions(to);
    moveWithCompanions(path_, to);
    path_ = to;
    settled_ = true;
}

void SetAsideFile::remove() {
    if ((!stepAllowed("unlink", path_) || ::unlink(native(path_).constData()) != 0) && errno != ENOENT) {
        const int err = errno;
        throw fileError(err, path_, FileStep::Folder,
                        QStringLiteral("ファイル '%1' を削除できませんでした (%2)。")
                            .arg(QFileInfo(path_).fileName(), QString::fromLocal8Bit(std::strerror(err))));
    }
    for (const QString& c : companionFiles(path_)) QFile::remove(c);
    fsyncPath(QFileInfo(path_).absolutePath(), true);
    settled_ = true;
}

namespace {
// The keys of the set-aside files in `folder` that running programs hold (of `key`
// alone, when given): the entries whose change is under way.
std::vector<qint64> keysHeldAside(const QString& folder, std::optional<qint64> key = std::nullopt) {
    const QDir dir(folder);
    const QString start = kAsideMark + (key ? QString::number(*key) + QLatin1Char('-') : QString());
    std::vector<qint64> out;
    for (const QString& name : dir.entryList({start + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = asideForm().match(name);
        const qint64 k = m.captured(1).toLongLong();
        if (m.hasMatch() && (!key || k == *key) && asideHeld(dir.filePath(name), m.captured(2).toLongLong()))
            out.push_back(k);
    }
    return out;
}
}  // namespace

bool SetAsideFile::changeUnderWay(const QString& folder, qint64 key) { return !keysHeldAside(folder, key).empty(); }

bool SetAsideFile::heldAsideFrom(const QString& path) {
    const QFileInfo fi(path);
    const QDir dir(fi.absolutePath());
    const QString letters = nameLetters(fi.fileName());
    for (const QString& name : dir.entryList({kAsideMark + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = asideForm().match(name);
        if (m.hasMatch() && name.right(6).startsWith(letters) &&
            asideHeld(dir.filePath(name), m.captured(2).toLongLong()))
            return true;
    }
    return false;
}

namespace {
std::function<std::optional<qint64>(const QString&)>& entryKeyFinder() {
    static std::function<std::optional<qint64>(const QString&)> finder;
    return finder;
}
}  // namespace

void SetAsideFile::setEntryKeyFinder(std::function<std::optional<qint64>(const QString& path)> finder) {
    entryKeyFinder() = std::move(finder);
}

bool SetAsideFile::heldAsideFor(const QString& path) {
    if (!entryKeyFinder()) return false;
    // The list of entries is asked only while some change in the folder is under way:
    // a change stuck holding that list does not hold up a look for any other file.
    const std::vector<qint64> held = keysHeldAside(QFileInfo(path).absolutePath());
    if (held.empty()) return false;
    const std::optional<qint64> key = entryKeyFinder()(path);
    return key && std::find(held.begin(), held.end(), *key) != held.end();
}

bool SetAsideFile::anythingLeftIn(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kAsideMark + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = asideForm().match(name);
        if (m.hasMatch() && !asideHeld(dir.filePath(name), m.captured(2).toLongLong())) return true;
    }
    for (const QString& name : dir.entryList({QStringLiteral(".*") + kAddingMark + QStringLiteral("*")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isMarkName(name)) continue;
        const qint64 pid = name.mid(name.lastIndexOf(kAddingMark) + kAddingMark.size()).toLongLong();
        if (!asideHeld(dir.filePath(name), pid)) return true;
    }
    return false;
}

std::vector<std::unique_ptr<SetAsideFile>> SetAsideFile::leftovers(const QString& folder) {
    std::vector<std::unique_ptr<SetAsideFile>> out;
    const QDir dir(folder);
    const QStringList names = dir.entryList({kAsideMark + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const auto m = asideForm().match(name);
        if (!m.hasMatch()) continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by the program that set it aside (alive): left alone.
        if (!takeAside(fd, m.captured(2).toLongLong())) {
            internal::closeDescriptor(fd);
            continue;
        }
        std::unique_ptr<SetAsideFile> f(new SetAsideFile);
        f->path_ = path;
        f->key_ = m.captured(1).toLongLong();
        f->fd_ = fd;
        out.push_back(std::move(f));
    }
    return out;
}

namespace internal {
Error missingFileError(const QString& path) {
    // Away from the name it had, or on its way to the new name of its entry.
    bool aside = SetAsideFile::heldAsideFrom(path);
    try {
        aside = aside || SetAsideFile::heldAsideFor(path);
    } catch (const Error& e) {
        // The list of entries that would tell is held by another user's change just
        // now: whether that change has the file on its way here cannot be told yet.
        if (e.kind() != ErrorKind::FileInUse) return e;
        return Error(ErrorKind::NamesBusy, QStringLiteral("他のユーザーがデータ名を変更しているところです。"
                                                          "しばらく待ってからやり直して下さい。"));
    }
    if (aside)
        return Error(ErrorKind::BeingChanged,
                     QStringLiteral("ファイル '%1' は、他のユーザーがデータ名の変更か削除をしているところです。"
                                    "しばらく待ってからやり直して下さい。")
                         .arg(QDir::toNativeSeparators(path)));
    return Error(ErrorKind::FileMissing,
                 QStringLiteral("ファイル '%1' が見つかりません。").arg(QDir::toNativeSeparators(path)));
}
}  // namespace internal

namespace testing {
void setFileStepHook(std::function<int(const char* step, const QString& path)> hook) {
    fileStepHook() = std::move(hook);
}
}  // namespace testing

}  // namespace db
