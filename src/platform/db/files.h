#pragma once
// Data files on disk: who may read them, and how they are renamed, removed and
// replaced without losing what another user is writing.
//
// A database file never goes alone: while a writer is between its first change
// and its commit, SQLite keeps the page images it must restore in a companion
// beside it (name-journal, or name-wal and name-shm). A writer that dies leaves
// that companion behind, and the next opener uses it to put the file right. So a
// file is renamed or removed only while held exclusively, and its companions go
// with it; a new file is never made under a name whose companion is still there.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace db {

// The permissions of a new database file in `folder`: owner-only (0600) within
// the umask, or 0660 when the folder is shared by a group (group-writable with
// set-group-ID) and the umask lets the group read at all (022 does, 077 not).
mode_t newFileMode(const QString& folder);

// Makes an empty file with newFileMode() of its folder; false when it exists or
// cannot be made.
bool createEmptyFile(const QString& path);

// Copies `source` (a template) to the new file `target` with newFileMode() of
// target's folder: written and flushed under a hidden name of its own
// (NewFileBuild), then named, never over a file that took the name meanwhile.
// Throws db::Error: FileExists when target exists (or appeared during the copy:
// the rename that names it decides), Other when a companion of it is left alone
// or the copy fails (nothing is left behind).
void copyNewFile(const QString& source, const QString& target);

// The companions of `path` that exist now (full paths).
QStringList companionFiles(const QString& path);

// The tables of the SQLite database at `path`, as its schema names them, read without
// its password and without writing to it; nullopt when the file is no SQLite database
// at all (empty, or another program's file). Read through this process's one
// descriptor of the file (a file this process has open too keeps its locks). Throws
// db::Error: FileMissing, a file or folder this account may not read (fileError),
// FileInUse when another user's write holds it for longer than a short wait, Damaged.
std::optional<QStringList> sqliteTableNames(const QString& path);

// Renames a database file while holding it exclusively; its companions move
// with it. Throws db::Error: FileInUse when anyone has it open, FileMissing,
// FileExists when `to` exists (as the rename itself finds, which never replaces
// it), Other when a companion of `to` is left alone or the rename fails.
void renameFile(const QString& from, const QString& to);

// Removes a database file while holding it exclusively, and its companions.
// Throws db::Error: FileInUse when anyone has it open, FileMissing, Other.
void removeFile(const QString& path);

// Removes what a compaction killed half-way left in `folder`: its hidden
// temporary copies (and their companions) that no running compaction holds.
void removeStaleTemporaries(const QString& folder);

// A new database file built beside its final name under a hidden one
// (".<final file name>.building-<process id>"), held (a lock of its own, apart
// from the use lock of connections) for as long as the object lives, also once
// named, so that a cleaner in another process leaves it alone and nobody takes
// it for a file without an owner (heldByItsMaker) before its maker has recorded
// it. It takes its final name only through publish(); otherwise the destructor
// removes it and its companions. A process killed while building leaves the
// hidden file unheld, and removeStaleBuilds() takes it away. The object's own
// descriptor of the file closes with it: no connection of this process is to have
// the file open then (closing a descriptor drops the process's record locks).
//
//   db::NewFileBuild build(templatePath, finalPath);   // the copy, hidden
//   { db::Connection cn; cn.open(build.path(), pass, Connection::Mode::Exclusive); ... }
//   build.publish();                                    // renamed; now it exists
class UnconfirmedFile;

class NewFileBuild {
public:
    // Copies `templatePath` to the hidden name with newFileMode() of the folder.
    // Throws db::Error: FileExists when the final name exists already, Other when a
    // companion of it is left alone or the copy fails (nothing is left behind).
    NewFileBuild(const QString& templatePath, const QString& finalPath);
    ~NewFileBuild();
    NewFileBuild(const NewFileBuild&) = delete;
    NewFileBuild& operator=(const NewFileBuild&) = delete;

    const QString& path() const { return path_; }
    // Renames the file (closed by every connection) to its final name, never over
    // a file that exists there. Throws db::Error as renameFile() does.
    void publish();
    // Takes the named file (and its companions) away again: what it was made for
    // failed before anyone else could know it. Nothing happens before publish().
    void withdraw();

    // For a file that is named before what it is made for is recorded elsewhere (a
    // catalogue's entry): before publish(), leaves a mark beside it
    // (".<final file name>.adding-<process id>", naming the file and saying which
    // file it is: device, inode, size and time of its last change), held as the
    // build is, until confirm() (recorded: the mark goes) or withdraw(). A program
    // killed in between leaves the mark unheld: unconfirmed() finds it, and the file
    // it stands for is told apart from any other file of that name, one put there by
    // hand or written to since. An object destroyed named but unconfirmed withdraws
    // the file. Throws db::Error (Other) when the mark cannot be made.
    void markUntilConfirmed();
    void confirm();
    // The marks of programs that died in `folder`, each held by this process from
    // now on, for its caller to judge by what was recorded.
    static std::vector<std::unique_ptr<UnconfirmedFile>> unconfirmed(const QString& folder);

private:
    void discard();
    void dropMark();
    QString path_, final_, mark_;
    int fd_ = -1;
    int markFd_ = -1;
    bool published_ = false;
};

// What a build marked until confirmed left when its program died before confirming
// (NewFileBuild::unconfirmed).
class UnconfirmedFile {
public:
    ~UnconfirmedFile();
    UnconfirmedFile(const UnconfirmedFile&) = delete;
    UnconfirmedFile& operator=(const UnconfirmedFile&) = delete;

    // The name the file was given (empty for a mark cut short).
    const QString& path() const { return path_; }
    // True while that name holds the very file the build made, unchanged since.
    bool isTheFileMade() const;
    // Removes the file (held exclusively, with its companions) when it is the one
    // made, then the mark. Throws db::Error: FileInUse, Other.
    void removeFile();
    // The mark alone goes (what it was made for was recorded, or the file is gone
    // or is another one now).
    void forget();

private:
    UnconfirmedFile() = default;
    friend class NewFileBuild;
    QString path_, mark_;
    QByteArray identity_;
    int fd_ = -1;
};

// True when a running program holds `path` as the file it makes (NewFileBuild)
// or sets aside (SetAsideFile): its change is not decided yet.
bool heldByItsMaker(const QString& path);

// Removes what a build killed half-way left in `folder`: hidden files of exactly
// the form NewFileBuild gives, and their companions, that no process holds.
void removeStaleBuilds(const QString& folder);

// A data file taken out of its name while a change that concerns it (its entry
// in a list kept elsewhere, deleted or renamed) is not yet sure: moved, with its
// companions, to a hidden name of its folder (".aside-<key>-<process id>-<6
// letters>", `key` naming the entry, four of the letters the name the file had),
// and held (a lock of its own) for as long
// as the object lives. Once the change is committed the file is removed or given
// its new name; until then, a failure puts it back. Nobody can open it while it
// is aside, and a program that dies leaves it unheld under the hidden name, with
// the key that tells its owner which entry it belongs to (leftovers()).
//
//   db::SetAsideFile aside(path, entryNo);   // held exclusively, then moved
//   ... commit the entry's change (a failure: the destructor puts the file back)
//   aside.committed();
//   aside.remove();  or  aside.moveTo(newPath);   // a failure leaves it aside
class SetAsideFile {
public:
    // Throws db::Error: FileMissing, FileInUse when anyone has it open, Other
    // when it cannot be moved (nothing changed then).
    SetAsideFile(const QString& path, qint64 key);
    // Throws what setting the file aside would throw now (FileMissing, FileInUse, and
    // the causes of fileError: a file this account may not write or read, a folder that
    // does not let it be renamed), moving nothing: for a refusal told before the person
    // is asked to confirm the change, which sets the file aside (and so checks) again.
    static void refuseIfUnmovable(const QString& path);
    // A file this object moved and left unsettled goes back to its name (if that
    // is free) unless the change was committed; after a commit, and for an adopted
    // leftover, it stays aside for a later look (leftovers()).
    ~SetAsideFile();
    SetAsideFile(const SetAsideFile&) = delete;
    SetAsideFile& operator=(const SetAsideFile&) = delete;

    const QString& path() const { return path_; }
    qint64 key() const { return key_; }
    // The change it serves is committed: the file never goes back to its old name
    // by itself from now on.
    void committed() { committed_ = true; }
    // Gives the file (and its companions) the name `to`, never over a file or a
    // companion there. Throws db::Error: FileExists (decided by the rename
    // itself), Other.
    void moveTo(const QString& to);
    // Removes the file and its companions. Throws db::Error (Other).
    void remove();

    // What set-asides of programs that died left in `folder`: each held by this
    // process from now on, for its caller to move or remove. A set-aside is a dead
    // program's when nobody holds its lock; on a file system without these locks,
    // when no process of its number runs on this computer.
    static std::vector<std::unique_ptr<SetAsideFile>> leftovers(const QString& folder);
    // True when a program that runs (this one included) holds a set-aside file of
    // `key` in `folder`: its change of that entry is under way.
    static bool changeUnderWay(const QString& folder, qint64 key);
    // True when a program that runs (this one included) holds a file set aside from
    // the name `path` (the first four of the six letters of a set-aside name are
    // drawn from the name the file had): the file is away from its name while a
    // change of its entry is under way, not missing. Every open of a database file
    // at a name where there is none says which (internal::missingFileError).
    static bool heldAsideFrom(const QString& path);
    // True when a program that runs holds aside the file of the entry whose name is
    // `path` now: a committed rename whose file has not yet taken that new name. The
    // entry is found by the function given to setEntryKeyFinder (the list of entries
    // lies elsewhere), asked only while a running program holds some file aside in
    // that folder (otherwise no change there is under way, and nothing waits for that
    // list); false without one. Throws what the function throws.
    static bool heldAsideFor(const QString& path);
    // Gives the key of the entry whose file is at `path` (empty when none is). Throws
    // db::Error when it cannot be told now: FileInUse when the list of entries is
    // held by another user's change. An empty function removes it.
    static void setEntryKeyFinder(std::function<std::optional<qint64>(const QString& path)> finder);
    // True when `folder` holds something a look for leftovers (or for the marks of
    // unconfirmed builds, NewFileBuild::unconfirmed) would take now: a set-aside file or
    // a mark that no running program holds. What running programs hold is theirs to end.
    static bool anythingLeftIn(const QString& folder);

private:
    SetAsideFile() = default;
    QString path_, original_;
    qint64 key_ = 0;
    int fd_ = -1;
    bool settled_ = false;
    bool committed_ = false;
};

namespace testing {
// Runs before each step of this layer that gives a file a name or takes one away
// ("rename", with the new name; "unlink", with the file), and again for each
// companion. A result other than 0 makes the step fail with that errno without
// being made (tests: a removal refused); the hook may also change the folder
// first (another user's file taking the name just then). An empty function
// removes it.
void setFileStepHook(std::function<int(const char* step, const QString& path)> hook);
}  // namespace testing

}  // namespace db
