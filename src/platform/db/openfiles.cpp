#include "platform/db/openfiles.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/db/files.h"

namespace db::internal {

// One file this process has open: its descriptor, who holds it, and the use lock on it.
struct OpenFileEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;
    bool writable = false;
    int holders = 0;
    int shared = 0;          // shared users of this process
    bool exclusive = false;  // an exclusive user of this process
    bool locked = false;     // the use lock is on fd
    bool noLocks = false;    // the file system keeps no such locks
    bool forever = false;    // see keepOpenForGood
    // The turn (HeldFile::takeTurn): how many holders of this process have it and the
    // descriptor its lock is on (-1 when none is), changed only under turnMutex, which
    // a holder waiting for another process's turn keeps while it waits.
    std::mutex turnMutex;
    int turns = 0;
    int turnFd = -1;
    // Descriptors of the file opened apart and given back while it was held: closed
    // with fd, never before.
    std::vector<int> spares;
};

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<OpenFileEntry>> entries;
    // Descriptors that could not be told apart (fstat failed): never closed.
    std::vector<int> unknown;

    OpenFileEntry* find(dev_t dev, ino_t ino) const {
        for (const auto& e : entries)
            if (e->dev == dev && e->ino == ino) return e.get();
        return nullptr;
    }
    OpenFileEntry* find(const struct stat& st) const { return find(st.st_dev, st.st_ino); }

    void close(OpenFileEntry* e) {
        ::close(e->fd);
        for (const int fd : e->spares) ::close(fd);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->get() == e) {
                entries.erase(it);
                break;
            }
    }

    // closeDescriptor() with the mutex held.
    void giveBack(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            unknown.push_back(fd);
            return;
        }
        OpenFileEntry* e = find(st);
        if (!e) {
            ::close(fd);
            return;
        }
        if (fd == e->fd || std::find(e->spares.begin(), e->spares.end(), fd) != e->spares.end()) return;
        // Its own locks go now, as its close would take them.
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &fl);
        e->spares.push_back(fd);
    }
};

// Never destroyed: holders in other static objects may let go at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool setUseLock(int fd, short type) { return lockByte(fd, kUseLockOffset, type); }

}  // namespace

HeldFile::HeldFile(const QString& path) : path_(path) {
    const QByteArray name = native(path);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0)
        if (OpenFileEntry* e = r.find(st)) {
            ++e->holders;
            entry_ = e;
            return;
        }
    bool writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno != ENOENT) {
        writable = false;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    if (::fstat(fd, &st) != 0) {
        openError_ = errno;
        r.unknown.push_back(fd);
        return;
    }
    // Renamed in between: the file it names now may be one this process holds.
    if (OpenFileEntry* e = r.find(st)) {
        if (writable && !e->writable && !e->locked) {
            e->spares.push_back(e->fd);
            e->fd = fd;
            e->writable = true;
        } else {
            e->spares.push_back(fd);
        }
        ++e->holders;
        entry_ = e;
        return;
    }
    auto e = std::make_unique<OpenFileEntry>();
    e->dev = st.st_dev;
    e->ino = st.st_ino;
    e->fd = fd;
    e->writable = writable;
    e->holders = 1;
    entry_ = e.get();
    r.entries.push_back(std::move(e));
}

HeldFile::HeldFile(HeldFile&& o) noexcept
    : entry_(o.entry_), path_(std::move(o.path_)), use_(o.use_), turn_(o.turn_), refusal_(o.refusal_),
      openError_(o.openError_) {
    o.entry_ = nullptr;
    o.use_ = Holding::None;
    o.turn_ = false;
}

HeldFile& HeldFile::operator=(HeldFile&& o) noexcept {
    if (this != &o) {
        release();
        entry_ = o.entry_;
        path_ = std::move(o.path_);
        use_ = o.use_;
        turn_ = o.turn_;
        refusal_ = o.refusal_;
        openError_ = o.openError_;
        o.entry_ = nullptr;
        o.use_ = Holding::None;
        o.turn_ = false;
    }
    return *this;
}

void HeldFile::release() noexcept {
    if (!entry_) return;
    dropTurn();
    dropUse();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (--entry_->holders == 0 && !entry_->forever) r.close(entry_);
    entry_ = nullptr;
}

int HeldFile::descriptor() const {
    if (!entry_) return -1;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return entry_->fd;
}

bool HeldFile::isFileAt(const QString& path) const {
    if (!entry_) return false;
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return false;
    std::lock_guard<std::mutex> lock(registry().mutex);
    return st.st_dev == entry_->dev && st.st_ino == entry_->ino;
}

HeldFile::Use HeldFile::takeUse(bool exclusive) {
    if (!entry_ || use_ != Holding::None) return Use::InUse;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenFileEntry& e = *entry_;
    if (exclusive ? (e.shared > 0 || e.exclusive) : e.exclusive) return Use::InUse;
    // A file this account may not write is not used (SQLite would open it read-only),
    // and the refusal says why: not another user's use.
    if (!e.writable) {
        const int fd = ::open(native(path_).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            refusal_ = errno;
            return errno == ENOENT ? Use::InUse : Use::Refused;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != e.dev || st.st_ino != e.ino) {
            r.giveBack(fd);
            return Use::InUse;
        }
        e.spares.push_back(e.fd);  // nothing is locked through a read-only descriptor
        e.fd = fd;
        e.writable = true;
    }
    // The lock changes only for the first user; later shared users count.
    if (!e.noLocks && (exclusive || e.shared == 0)) {
        if (!setUseLock(e.fd, exclusive ? F_WRLCK : F_RDLCK)) {
            if (errno != EINVAL && errno != ENOLCK && errno != ENOSYS) return Use::InUse;
            e.noLocks = true;
        } else {
            e.locked = true;
        }
    }
    if (exclusive) {
        e.exclusive = true;
        use_ = Holding::Exclusive;
    } else {
        ++e.shared;
        use_ = Holding::Shared;
    }
    return e.noLocks ? Use::NoLocks : Use::Taken;
}

void HeldFile::dropUse() noexcept {
    if (!entry_ || use_ == Holding::None) return;
    std::lock_guard<std::mutex> lock(registry().mutex);
    OpenFileEntry& e = *entry_;
    if (use_ == Holding::Exclusive) e.exclusive = false;
    else --e.shared;
    if (e.shared == 0 && !e.exclusive && e.locked) {
        setUseLock(e.fd, F_UNLCK);
        e.locked = false;
    }
    use_ = Holding::None;
}

bool HeldFile::othersMayUse() const {
    if (!entry_) return true;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const OpenFileEntry& e = *entry_;
        if (e.noLocks) return true;
        const int users = e.shared + (e.exclusive ? 1 : 0) - (use_ != Holding::None ? 1 : 0);
        if (users > 0) return true;
        fd = e.fd;
    }
    // The write lock that every other process's use lock would keep out (this
    // process's own, on the same descriptor, does not).
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kUseLockOffset;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

bool HeldFile::takeTurn(bool wait) {
    if (!entry_ || turn_) return true;
    OpenFileEntry& e = *entry_;
    std::unique_lock<std::mutex> turn(e.turnMutex, std::defer_lock);
    if (wait) turn.lock();
    else if (!turn.try_lock()) return false;  // a holder of this process waits for it
    if (e.turns == 0) {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(registry().mutex);
            if (e.writable && !e.noLocks) fd = e.fd;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kTurnLockOffset;
        fl.l_len = 1;
        while (fd >= 0) {
            if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) {
                e.turnFd = fd;
                break;
            }
            if (errno == EINTR) continue;
            if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
            // The file system keeps no such locks: SQLite's own do not work there either.
            break;
        }
    }
    ++e.turns;
    turn_ = true;
    return true;
}

void HeldFile::dropTurn() noexcept {
    if (!entry_ || !turn_) return;
    OpenFileEntry& e = *entry_;
    std::lock_guard<std::mutex> turn(e.turnMutex);
    if (--e.turns == 0 && e.turnFd >= 0) {
        lockByte(e.turnFd, kTurnLockOffset, F_UNLCK);
        e.turnFd = -1;
    }
    turn_ = false;
}

void HeldFile::keepOpenForGood() noexcept {
    if (!entry_) return;
    dropTurn();
    dropUse();
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        entry_->forever = true;
    }
    release();
}

int HeldFile::descriptorsOf(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const OpenFileEntry* e = r.find(st);
    return e ? 1 + static_cast<int>(e->spares.size()) : 0;
}

FileShape HeldFile::shape() const {
    const int fd = descriptor();
    if (fd < 0) return FileShape::NotSqlite;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FileShape::NotSqlite;
    const qint64 size = st.st_size;
    if (size == 0) return FileShape::Empty;
    unsigned char h[100];
    ssize_t got = 0;
    while (got < ssize_t(sizeof h)) {
        const ssize_t n = ::pread(fd, h + got, sizeof h - size_t(got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    if (got < 16 || std::memcmp(h, "SQLite format 3\0", 16) != 0) return FileShape::NotSqlite;
    // A writer that died left its journal: SQLite puts the file right at the next open.
    if (!companionFiles(path_).isEmpty()) return FileShape::Sqlite;
    if (got < 100) return FileShape::Truncated;
    const auto be32 = [&](int i) {
        return (quint32(h[i]) << 24) | (quint32(h[i + 1]) << 16) | (quint32(h[i + 2]) << 8) | quint32(h[i + 3]);
    };
    quint32 pageSize = (quint32(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return FileShape::Truncated;
    // The page count in the header is valid when written by the same change as the counter.
    const quint32 pages = be32(28);
    if (pages != 0 && be32(92) == be32(24) && qint64(pages) * pageSize > size) return FileShape::Truncated;
    if (size % pageSize != 0) return FileShape::Truncated;
    return FileShape::Sqlite;
}

bool lockByte(int fd, off_t offset, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void closeDescriptor(int fd) noexcept {
    if (fd < 0) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.giveBack(fd);
}

// ---- the use lock and the header by path (files.cpp) ---------------------------------

namespace {
// The holders of use locks taken by path, by the descriptor takeUseLock returned.
struct Parked {
    std::mutex mutex;
    std::multimap<int, HeldFile> holders;
};
Parked& parked() {
    static Parked* p = new Parked;
    return *p;
}
}  // namespace

int takeUseLock(const QString& path, bool exclusive, int* refusal) {
    HeldFile f(path);
    if (!f.isHeld()) {
        if (refusal) *refusal = f.openError();
        return -4;
    }
    switch (f.takeUse(exclusive)) {
    case HeldFile::Use::InUse: return -1;
    case HeldFile::Use::Refused:
        if (refusal) *refusal = f.refusal();
        return -3;
    // Nothing to guard with: SQLite's own locks do not work there either.
    case HeldFile::Use::NoLocks: return -2;
    case HeldFile::Use::Taken: break;
    }
    const int fd = f.descriptor();
    std::lock_guard<std::mutex> lock(parked().mutex);
    parked().holders.emplace(fd, std::move(f));
    return fd;
}

void releaseUseLock(int& fd) {
    if (fd >= 0) {
        HeldFile f;
        {
            std::lock_guard<std::mutex> lock(parked().mutex);
            const auto it = parked().holders.find(fd);
            if (it != parked().holders.end()) {
                f = std::move(it->second);
                parked().holders.erase(it);
            }
        }
        // (let go of here, outside the lock)
    }
    fd = -1;
}

FileShape fileShape(const QString& path) {
    const HeldFile f(path);
    return f.isHeld() ? f.shape() : FileShape::NotSqlite;
}

}  // namespace db::internal
