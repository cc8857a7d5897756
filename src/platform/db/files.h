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
#include <memory>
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
// Throws db::Error: FileExists when target exists (or appeared during the copy),
// Other when a companion of it exists or the copy fails (nothing is left behind).
void copyNewFile(const QString& source, const QString& target);

// The companions of `path` that exist now (full paths).
QStringList companionFiles(const QString& path);

// Renames a database file while holding it exclusively; its companions move
// with it. Throws db::Error: FileInUse when anyone has it open, FileMissing,
// FileExists when `to` exists, Other when a companion of `to` exists or the
// rename fails.
void renameFile(const QString& from, const QString& to);

// Removes a database file while holding it exclusively, and its companions.
// Throws db::Error: FileInUse when anyone has it open, FileMissing, Other.
void removeFile(const QString& path);

// Removes what a compaction killed half-way left in `folder`: its hidden
// temporary copies (and their companions) that no running compaction holds.
void removeStaleTemporaries(const QString& folder);

// A new database file built beside its final name under a hidden one
// (".<final file name>.building-<process id>"), held (a lock of its own, apart
// from the use lock of connections) for as long as the object lives, so that a
// cleaner in another process leaves it alone. It takes its final name only
// through publish(); otherwise the destructor removes it and its companions. A
// process killed while building leaves the hidden file unheld, and
// removeStaleBuilds() takes it away.
//
//   db::NewFileBuild build(templatePath, finalPath);   // the copy, hidden
//   { db::Connection cn; cn.open(build.path(), pass, Connection::Mode::Exclusive); ... }
//   build.publish();                                    // renamed; now it exists
class NewFileBuild {
public:
    // Copies `templatePath` to the hidden name with newFileMode() of the folder.
    // Throws db::Error (Other) when the final name or a companion of it exists,
    // or when the copy fails (nothing is left behind).
    NewFileBuild(const QString& templatePath, const QString& finalPath);
    ~NewFileBuild();
    NewFileBuild(const NewFileBuild&) = delete;
    NewFileBuild& operator=(const NewFileBuild&) = delete;

    const QString& path() const { return path_; }
    // Renames the file (closed by every connection) to its final name, never over
    // a file that exists there. Throws db::Error as renameFile() does.
    void publish();

private:
    void discard();
    QString path_, final_;
    int fd_ = -1;
    bool published_ = false;
};

// Removes what a build killed half-way left in `folder`: hidden files of exactly
// the form NewFileBuild gives, and their companions, that no process holds.
void removeStaleBuilds(const QString& folder);

// A data file taken out of its name while a change that concerns it (its entry
// in a list kept elsewhere, deleted or renamed) is not yet sure: moved, with its
// companions, to a hidden name of its folder (".aside-<key>-<process id>-<6
// letters>", `key` naming the entry), and held (a lock of its own) for as long
// as the object lives. Once the change is sure the file is removed or given its
// new name; when it fails the file goes back. Nobody can open it while it is
// aside, and a program that dies leaves it unheld under the hidden name, with
// the key that tells its owner which entry it belongs to (leftovers()).
//
//   db::SetAsideFile aside(path, entryNo);   // held exclusively, then moved
//   ... commit the entry's change; on failure: aside.moveTo(path)
//   aside.remove();  or  aside.moveTo(newPath);
class SetAsideFile {
public:
    // Throws db::Error: FileMissing, FileInUse when anyone has it open, Other
    // when it cannot be moved (nothing changed then).
    SetAsideFile(const QString& path, qint64 key);
    // A file this object moved and left unsettled goes back to its name (if that
    // is free); an adopted leftover stays as it is, for a later look.
    ~SetAsideFile();
    SetAsideFile(const SetAsideFile&) = delete;
    SetAsideFile& operator=(const SetAsideFile&) = delete;

    const QString& path() const { return path_; }
    qint64 key() const { return key_; }
    // Gives the file (and its companions) the name `to`, never over a file or a
    // companion there. Throws db::Error: FileExists, Other.
    void moveTo(const QString& to);
    // Removes the file and its companions. Throws db::Error (Other).
    void remove();

    // What set-asides of programs that died left in `folder`: each held by this
    // process from now on, for its caller to move or remove.
    static std::vector<std::unique_ptr<SetAsideFile>> leftovers(const QString& folder);

private:
    SetAsideFile() = default;
    QString path_, original_;
    qint64 key_ = 0;
    int fd_ = -1;
    bool settled_ = false;
};

}  // namespace db
