#pragma once
// The descriptors this process keeps of its database files.
//
// POSIX record locks belong to the process, and closing ANY descriptor of a file
// drops every one of them the process holds on it: SQLite's locks of all the
// process's connections to that file among them. (SQLite keeps its own descriptors
// for that reason: one per file, closed only when none of its connections holds a
// lock.) So this process opens a database file once, whatever holds it (connections,
// reads of the header, the use lock, a copy, a cleaner), finds that descriptor again
// by the file's identity (device and inode) and closes it only when the last holder
// lets go. A descriptor opened apart for a lock of its own (a set-aside, a build) is
// closed through closeDescriptor(), which keeps it open while anything of this
// process holds that file.
//
// Everything here may be called from any thread.
#include <QString>
#include <sys/types.h>

#include "platform/db/internal.h"

namespace db::internal {

struct OpenFileEntry;

class HeldFile {
public:
    HeldFile() = default;
    // Holds the file `path` names now: the descriptor this process has of it, or one
    // opened now (for reading and writing where allowed, else for reading). Not held
    // (isHeld() false) when it cannot be opened: openError() says why.
    explicit HeldFile(const QString& path);
    ~HeldFile() { release(); }
    HeldFile(HeldFile&& o) noexcept;
    HeldFile& operator=(HeldFile&& o) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool isHeld() const { return entry_ != nullptr; }
    // The error number of the open that failed, for a file not held (ENOENT: nothing
    // is at the path; EACCES: this account may not read it, or not enter a folder on
    // the way); 0 otherwise.
    int openError() const { return openError_; }
    // The held descriptor, for reads at an offset (pread) and locks of its own; never
    // closed by its user. -1 when not held.
    int descriptor() const;
    // Lets go of the file (its use lock first); the descriptor closes with the last holder.
    void release() noexcept;
    // What the first 100 bytes say about the file, read through the held descriptor
    // (companions looked for beside the name it was held by).
    FileShape shape() const;
    // True while `path` still names the file held.
    bool isFileAt(const QString& path) const;

    // The use lock (see connection.cpp): shared users a read lock, an exclusive user a
    // write lock, on one byte far beyond anything SQLite touches. Counted in this
    // process, whose holders share the one descriptor: the lock itself changes only
    // when the first shared user comes or the last one goes. An exclusive request is
    // refused while another holder of this process uses the file, a shared one while
    // this process uses it exclusively, either while another process's lock conflicts
    // (or the file may not be written). NoLocks: the file system keeps no such locks
    // (used all the same, counted in this process). Refused: this account may not
    // write the file (refusal() tells the system's error number), whoever else uses it.
    enum class Use { Taken, InUse, NoLocks, Refused };
    Use takeUse(bool exclusive);
    // The error number of the open for writing that made takeUse() answer Refused.
    int refusal() const { return refusal_; }
    // Gives this holder's use lock back (the file stays held).
    void dropUse() noexcept;
    // Whether another user (of another process, or another holder of this one) may have
    // the file open: another use lock is on it, or the file system keeps none.
    bool othersMayUse() const;

    // The turn (Connection::takeTurn): a write lock on the byte after the use lock's,
    // which one process at a time holds. This process's holders share it (one user):
    // the lock is taken for the first of them and given back with the last. Without
    // `wait`, false when another process has it; with `wait`, waits for it however long
    // that takes (until that process gives it back or ends). A file held through a
    // descriptor that may not write, or on a file system that keeps no such locks,
    // guards nothing with it: taken at once.
    bool takeTurn(bool wait);
    void dropTurn() noexcept;
    bool holdsTurn() const { return turn_; }

    // For a connection SQLite could not close (a statement of it not finalized: it
    // closes with that statement, at a moment nobody tells): its use lock goes, the
    // descriptor stays open for as long as the process runs, so that SQLite's locks
    // on the file stay with it.
    void keepOpenForGood() noexcept;

    // How many descriptors this process has open of the file `path` names (the held
    // one and those given back while it was held); 0 when it holds none (tests).
    static int descriptorsOf(const QString& path);

private:
    OpenFileEntry* entry_ = nullptr;
    QString path_;
    enum class Holding { None, Shared, Exclusive } use_ = Holding::None;
    bool turn_ = false;
    int refusal_ = 0;
    int openError_ = 0;
};

// The byte of a database file every connection's use lock is on, far beyond anything
// SQLite touches (locks of other purposes lie beside it).
inline constexpr off_t kUseLockOffset = off_t(1) << 40;
// The byte of the turn (HeldFile::takeTurn).
inline constexpr off_t kTurnLockOffset = kUseLockOffset + 1;
// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) the open-file-description lock of `fd`
// on the byte at `offset`, without waiting; false (errno set) when refused.
bool lockByte(int fd, off_t offset, short type);

// Closes `fd`, a descriptor of a (possibly database) file opened apart from HeldFile:
// at once when nothing of this process holds that file, else once the last holder
// has let go. Either way the open-file-description locks `fd` took go now.
void closeDescriptor(int fd) noexcept;

}  // namespace db::internal
