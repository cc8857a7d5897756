#include "platform/report/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define VARLO_GLIBC_MALLOC 1
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/report/document_p.h"
#include "platform/report/pdfparts.h"
#include "platform/report/pdftext.h"
#include "platform/report/preview.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

namespace report {
namespace {

// Paints pages on any paint device: its resolution turns twips into device units.
bool paintPages(const Document& doc, QPagedPaintDevice& device, QPainter& p, int from, int to,
                detail::Fonts& fonts) {
    const double scale = device.logicalDpiX() / 1440.0;
    const double scaleY = device.logicalDpiY() / 1440.0;
    for (int page = from; page <= to; ++page) {
        if (page > from && !device.newPage()) return false;
        p.save();
        p.scale(scale, scaleY);
        doc.recordPage(page - 1).paint(p, fonts);
        p.restore();
    }
    return true;
}

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Pages recorded and not yet written, handed from the thread that records them to the
// thread that writes the PDF, in page order. Bounded, so that recording stays only a
// few pages ahead of writing; the recorder, when it waits, is woken only once half the
// pages are taken, so that it records them in one go rather than one page per wake-up.
class PageQueue {
public:
    // False when the writer has stopped and takes no more pages.
    bool push(PageDrawing page) {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [&] { return pages_.size() < kAhead || stopped_; });
        if (stopped_) return false;
        pages_.push_back(std::move(page));
        if (pages_.size() == 1) given_.notify_one();
        return true;
    }
    // The next page; nothing when the recording stopped before it.
    std::optional<PageDrawing> pop() {
        std::unique_lock lock(mutex_);
        given_.wait(lock, [&] { return !pages_.empty() || stopped_; });
        if (pages_.empty()) return std::nullopt;
        PageDrawing page = std::move(pages_.front());
        pages_.pop_front();
        if (pages_.size() == kAhead / 2) taken_.notify_one();
        return page;
    }
    // Either side gives up or is done: the other stops waiting.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        given_.notify_all();
        taken_.notify_all();
    }

private:
    static constexpr std::size_t kAhead = 16;
    std::mutex mutex_;
    std::condition_variable given_, taken_;
    std::deque<PageDrawing> pages_;
    bool stopped_ = false;
};

std::function<void(PdfStep)>& pdfStepHook() {
    static std::function<void(PdfStep)> hook;
    return hook;
}

std::function<int(PdfFileCall, const QString&)>& pdfFileFault() {
    static std::function<int(PdfFileCall, const QString&)> fault;
    return fault;
}

int injectedFault(PdfFileCall call, const QString& file) {
    const auto& fault = pdfFileFault();
    return fault ? fault(call, file) : 0;
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

qint64& namePidOverride() {
    static qint64 pid = 0;
    return pid;
}

// The process id this process's files are named by.
qint64 namePid() {
    const qint64 pid = namePidOverride();
    return pid > 0 ? pid : QCoreApplication::applicationPid();
}

// ---- a save's files marked as in use ------------------------------------------------
// A save holds a lock on each file it makes, from the moment it is made until it takes
// the target's name or is removed: a POSIX record lock over the whole file, which the
// clients of network shares (NFS, SMB) take on the server, so that another computer
// sees it, as does a process in another process-id space (a container) that shares the
// folder. Its name's computer and process id cannot tell those apart. The lock belongs
// to the open file (an open file description lock) where the system has those, so that
// the process's other uses of the file (the joining reads the parts by name) keep it.

enum class Locked {
    Taken,        // this process has it now
    Held,         // another has it: the file is in use
    Unsupported,  // the file system keeps no locks (the file cannot tell)
};

Locked lockFile(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however far the file grows
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return Locked::Taken;
    if (errno == EAGAIN || errno == EACCES) return Locked::Held;
    if (errno != EINVAL) return Locked::Unsupported;
    fl = {};  // a system without them: the process's lock

    fl.l_type = type;
    fl.l_whence = SEEK_SET;
#endif
    if (::fcntl(fd, F_SETLK, &fl) == 0) return Locked::Taken;
    if (errno == EAGAIN || errno == EACCES) return Locked::Held;
    return Locked::Unsupported;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `path`, a plain file of ours that a save left (`seen`: as listed), unless a
// save still holds its lock. The lock is taken, without waiting, and held while the
// file is removed: a save that made the file a moment ago and locks it only now finds
// it gone and makes another.
void removeUnlessInUse(const QByteArray& path, const struct stat& seen) {
    short type = F_RDLCK;
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {  // a file kept write-only: a write lock then
        type = F_WRLCK;
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
    if (fd < 0) return;
    struct stat opened {}, now {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) && lockFile(fd, type) != Locked::Held &&
        ::lstat(path.constData(), &now) == 0 && sameFile(now, opened))
        ::unlink(path.constData());
    ::close(fd);
}

// Six letters and digits, so that a new file's name is one no other file has.
QString randomTag() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i) tag += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
    return tag;
}

// Whether the process of that id has ended (an id that cannot be one counts as alive:
// its file is left alone).
bool processGone(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A file made for a save, never one that was there before: created exclusively, written
// through QIODevice (by Qt's PDF writer or the joining of the parts), then closed (and
// for the target flushed to disk) and either put in place or removed. The first failing
// call's error number is kept, so that the user is told why.
class NewFile final : public QIODevice {
public:
    NewFile() = default;
    ~NewFile() override { discard(); }

    // Makes `path`, which must not exist (EEXIST otherwise), with `mode` less the umask,
    // and locks it. EEXIST too when another save's clean-up took it first (it removes it).
    bool create(const QString& path, mode_t mode) {
        discard();
        error_ = 0;
        path_ = path;
        if (const int e = injectedFault(PdfFileCall::Create, path)) return failed(e);
        const QByteArray name = encoded(path);
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ < 0) return failed(errno);
        made_ = true;
        const Locked locked = lockFile(fd_, F_WRLCK);
        struct stat mine {}, named {};
        if (locked == Locked::Held ||
            (locked == Locked::Taken && (::fstat(fd_, &mine) != 0 || ::stat(name.constData(), &named) != 0 ||
                                         !sameFile(mine, named)))) {
            // Judged a leftover between its making and its lock: that clean-up removes it.
            made_ = false;
            ::close(std::exchange(fd_, -1));
            return failed(EEXIST);
        }
        locked_ = locked == Locked::Taken;
        // Read too: what the writers wrote is read back to add the text of glyphs.
        return QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    const QString& path() const { return path_; }
    int handle() const { return fd_; }
    // The error number of the first call that failed; 0 when none did.
    int error() const { return error_; }

    // Closes the file, first flushing it to disk when `toDisk`. A network or removable
    // drive may tell of a full disk only here.
    bool finish(bool toDisk) {
        if (error_ || fd_ < 0) return false;
        if (toDisk) {
            if (const int e = injectedFault(PdfFileCall::Sync, path_)) return failed(e);
            if (::fsync(fd_) != 0) return failed(errno);
        }
        QIODevice::close();
        // The lock stays until the file is put in place or removed: a second descriptor
        // of the open file keeps it (a close is where some drives tell of an error).
        if (locked_ && holder_ < 0) holder_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        // After EINTR the descriptor is closed all the same, and the data was flushed.
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return failed(errno);
        return true;
    }
    // Gives the finished file the name `target`, in place of any file of that name.
    bool replace(const QString& target) {
        if (const int e = injectedFault(PdfFileCall::Replace, path_)) return failed(e);
        if (::rename(encoded(path_).constData(), encoded(target).constData()) != 0) return failed(errno);
        made_ = false;
        release();
        return true;
    }
    // Removes the file unless it has been put in place, then closes it.
    void discard() {
        if (isOpen()) QIODevice::close();
        if (made_) ::unlink(encoded(path_).constData());
        made_ = false;
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        release();
    }

    bool seek(qint64 pos) override {
        if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return false;
        return QIODevice::seek(pos);
    }
    qint64 size() const override {
        struct stat st {};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
    }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (fd_ < 0) return -1;
        for (;;) {
            const ssize_t n = ::read(fd_, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    qint64 writeData(const char* data, qint64 size) override {
        if (error_ || fd_ < 0) return -1;
        if (const int e = injectedFault(PdfFileCall::Write, path_)) {
            failed(e);
            return -1;
        }
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed(n < 0 ? errno : ENOSPC);  // nothing written and no error: no room
                return -1;
            }
            done += n;
        }
        return size;
    }

private:
    bool failed(int e) {
        if (!error_) {
            error_ = e;
            setErrorString(qt_error_string(e));
        }
        return false;
    }
    // The lock goes with the last descriptor of the file.
    void release() {
        if (holder_ >= 0) ::close(std::exchange(holder_, -1));
        locked_ = false;
    }
    QString path_;
    int fd_ = -1;
    int holder_ = -1;  // after finish: the file still open, for its lock
    int error_ = 0;
    bool made_ = false;
    bool locked_ = false;
};

// Makes a new file in `folder` named by `name` from a random tag, trying other tags
// while the name is taken. False with file.error() set otherwise.
bool createNamed(NewFile& file, const QString& folder, const std::function<QString(const QString&)>& name,
                 mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file.create(QDir(folder).filePath(name(randomTag())), mode)) return true;
        if (file.error() != EEXIST) return false;
    }
    return false;
}

// ---- the new file beside the target ------------------------------------------------
// On a network share or a USB stick a killed save leaves its new file behind: the name
// says it is ours, hidden, of which computer and process, so that the next save into the
// folder removes it once that process is gone and nothing holds its lock. Only this
// computer's are judged: the process ids of another computer sharing the folder mean
// nothing here, and an older version there holds no lock. The lock alone tells of a
// running save of another computer of the same name or of another process-id space.

constexpr int kNameMax = 255;  // bytes of a file name on most file systems

QString hostTag() {
    static const QString tag = [] {
        QString t;
        for (const QChar c : QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0))
            if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'))) t += c;
        return t.isEmpty() ? QStringLiteral("pc") : t.left(32);
    }();
    return tag;
}

// The longest name the folder's file system takes, in bytes (some take fewer than 255:
// an encrypted home folder, some shares).
int folderNameMax(const QString& folder) {
    const long n = ::pathconf(encoded(folder).constData(), _PC_NAME_MAX);
    return n > 0 ? static_cast<int>(std::min<long>(n, kNameMax)) : kNameMax;
}

// ".<name>.varlo-<host>-<pid>-<tag>", the target's name shortened when the whole would
// be longer than `nameMax` bytes.
QString besideName(const QString& targetName, const QString& tag, int nameMax) {
    const QString tail = QStringLiteral(".varlo-%1-%2-%3").arg(hostTag()).arg(namePid()).arg(tag);
    QString base = targetName;
    while (!base.isEmpty() && encoded(QLatin1Char('.') + base + tail).size() > nameMax)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return QLatin1Char('.') + base + tail;
}

// Removes the files that saves of this computer left in `folder` when their process was
// killed; a running save's (its lock held), another computer's and any file this
// program did not make (not of that form, not a plain file, another user's) are left
// alone.
void removeDeadLeftovers(const QString& folder) {
    static const QRegularExpression ours(QStringLiteral("^\\..*\\.varlo-%1-(\\d{1,10})-[A-Za-z0-9]{6}$")
                                             .arg(QRegularExpression::escape(hostTag())));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*.varlo-*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = ours.match(name);
        if (!m.hasMatch() || !processGone(m.captured(1).toLongLong())) continue;
        const QByteArray path = encoded(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        removeUnlessInUse(path, st);
    }
}

// After the new file took the target's name: the folder's entry to disk as well. The
// file is saved whatever this returns (some file systems cannot flush a folder).
void syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        qWarning("PDF folder not flushed: %s", qPrintable(qt_error_string(errno)));
    ::close(fd);
}

// ---- what the user is told ---------------------------------------------------------

db::Error saveError(const QString& text) { return db::Error(db::ErrorKind::Other, text); }

QString fileText(const QString& name) { return QStringLiteral("ファイル '%1'").arg(name); }

// A call on the new file beside the target failed with `err`. `name` is the target's
// name as chosen, `folder` its folder; `existed` whether a file had that name.
db::Error targetError(PdfFileCall call, int err, const QString& name, const QString& folder, bool existed) {
    const QString file = fileText(name);
    const QString shownFolder = QDir::toNativeSeparators(folder);
    switch (err) {
    case ENOSPC:
        return saveError(QStringLiteral("保存先のディスクの空き容量が足りないため、%1 を保存できません。").arg(file));
    case EDQUOT:
        return saveError(
            QStringLiteral("保存先のディスクの使用量が上限（クォータ）に達しているため、%1 を保存できません。").arg(file));
    case EBUSY:
    case ETXTBSY:
        return db::Error(db::ErrorKind::FileInUse,
                         QStringLiteral("%1 は他のプログラムが使用中のため、上書きできません。"
                                        "そのプログラムでファイルを閉じてからやり直してください。")
                             .arg(file));
    case ENAMETOOLONG:
        return saveError(QStringLiteral("ファイル名 '%1' が長すぎるため、保存できません。").arg(name));
    case ENOENT:
    case ENOTDIR:
        if (call == PdfFileCall::Create)
            return saveError(QStringLiteral("フォルダ '%1' が見つからないため、%2 を保存できません。").arg(shownFolder, file));
        break;
    case EISDIR:
    case ENOTEMPTY:
        return saveError(
            QStringLiteral("'%1' はファイルではない（フォルダや装置など）ため、PDF ファイルを保存できません。").arg(name));
    case EACCES:
    case EPERM:
    case EROFS:
        if (call == PdfFileCall::Replace && existed && err != EROFS)
            return saveError(
                QStringLiteral("%1 は読み取り専用か、上書きが許可されていないため、保存できません。").arg(file));
        if (call == PdfFileCall::Create || call == PdfFileCall::Replace)
            return saveError(QStringLiteral("フォルダ '%1' には新しいファイルを作成できないため、%2 を保存できません"
                                            "（上書きする場合も、同じフォルダに新しいファイルを作成する必要があります）。"
                                            "別のフォルダに保存してください。")
                                 .arg(shownFolder, file));
        break;
    default:
        break;
    }
    return saveError(QStringLiteral("%1 の保存中にエラーが発生しました（%2）。").arg(file, qt_error_string(err)));
}

// The temporary folder for the parts could not be used: `err` the error number of the
// call that failed, 0 when a part written there could not be read back.
db::Error partsError(int err, const QString& folder, const QString& name) {
    const QString where = QStringLiteral("一時フォルダ '%1'").arg(QDir::toNativeSeparators(folder));
    QString why;
    switch (err) {
    case 0: why = QStringLiteral("%1 の作業ファイルを読み取れない").arg(where); break;
    case ENOENT: why = QStringLiteral("%1 が見つからない").arg(where); break;
    case ENOTDIR: why = QStringLiteral("%1 がフォルダではない").arg(where); break;
    case EACCES:
    case EPERM:
    case EROFS: why = QStringLiteral("%1 に書き込めない").arg(where); break;
    case ENOSPC: why = QStringLiteral("%1 のディスクの空き容量が足りない").arg(where); break;
    case EDQUOT: why = QStringLiteral("%1 のディスクの使用量が上限（クォータ）に達している").arg(where); break;
    default:
        return saveError(QStringLiteral("%1 の作業ファイルでエラーが発生したため、%2 を保存できません（%3）。")
                             .arg(where, fileText(name), qt_error_string(err)));
    }
    return saveError(QStringLiteral("%1ため、%2 を保存できません。").arg(why, fileText(name)));
}

const QString kPartPrefix = QStringLiteral("varlo-pdf-");
const QString kPartSuffix = QStringLiteral(".part");

// ---- the writers' memory ------------------------------------------------------------
// Qt's PDF engine and its compression take and free a few hundred KB for each page in
// each writer thread. With the limits glibc's allocator starts with, the free space at
// the top of each thread's heap is handed back to the system about twice a page and
// faulted in again at the next: most of a long PDF's time then goes to the kernel and
// to fresh memory, until glibc has raised its limits by itself, several prints later.
// A save raises them at once to where glibc takes them at most (blocks up to 32 MB
// from the heaps, up to 64 MB free at a heap's top kept), so that the writers keep
// their memory from page to page; when the save ends, the free memory is handed back,
// so that the program holds no more between prints than it did.
class WriterMemory {
public:
    WriterMemory() {
#ifdef VARLO_GLIBC_MALLOC
        static const bool raised = [] {
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
            return true;
        }();
        (void)raised;
#endif
    }
    ~WriterMemory() {
#ifdef VARLO_GLIBC_MALLOC
        malloc_trim(0);
#endif
    }
    WriterMemory(const WriterMemory&) = delete;
    WriterMemory& operator=(const WriterMemory&) = delete;
};

// Parts of a save whose process has died (killed while writing or joining) are
// removed; those of a running save (its lock held; the temporary folder may be shared
// with another process-id space), ours or another program's, are left alone.
void removeDeadParts(const QString& folder) {
    const QDir temp(folder);
    const QStringList names =
        temp.entryList({kPartPrefix + QStringLiteral("*") + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString rest = name.mid(kPartPrefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        if (!ok || !processGone(pid)) continue;
        const QByteArray path = encoded(temp.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        removeUnlessInUse(path, st);
    }
}

}  // namespace

void detail::reachedPdfStep(PdfStep step) {
    if (const auto& hook = pdfStepHook()) hook(step);
}

namespace testing {
void setPdfNameProcessId(qint64 pid) { namePidOverride() = pid; }
void setPdfStepHook(std::function<void(PdfStep)> hook) { pdfStepHook() = std::move(hook); }
void setPdfFileFault(std::function<int(PdfFileCall, const QString&)> fault) { pdfFileFault() = std::move(fault); }
}  // namespace testing

void writePdf(const Document& doc, const QString& path) {
    // The work is shared between threads: this one reads the rows and lays out each
    // page (the document is used here only); writers paint the recorded pages into PDF
    // files, where most of the time goes (Qt's PDF engine and its compression). With two
    // processors or more there are two writers or more (one fewer than the processors,
    // the recording needs far less, up to four), each given its turn of the pages, and
    // their files are joined into the one asked for.
    //
    // The PDF is written into a new file in the target's folder, which takes the
    // target's name only once it is complete and on disk: a save that fails or is killed
    // leaves the file saved earlier under that name as it was. That needs a folder that
    // takes new files, also to replace a file: writing over the file itself would
    // destroy it when the save fails half-way.
    const int pageCount = doc.pageCount();
    const int processors = QThread::idealThreadCount();
    const int writerCount =
        pageCount > 1 && processors > 1 ? std::clamp(std::min(processors - 1, pageCount), 2, 4) : 1;
    const QString title = doc.layout().caption;
    const QString creator = QGuiApplication::applicationDisplayName();

    // The file replaced is a link's target (the link stays a link).
    const QFileInfo chosen(path);
    const QString name = chosen.fileName();
    QString targetPath = chosen.absoluteFilePath();
    if (chosen.isSymLink()) {
        const QString resolved = chosen.canonicalFilePath();
        targetPath = resolved.isEmpty() ? chosen.symLinkTarget() : resolved;
    }
    const QString folder = QFileInfo(targetPath).absolutePath();
    // A place that cannot be written is told at once. Only a file is replaced: a
    // device, pipe or socket of that name is refused and left alone; the new file gets
    // the mode of the file it replaces.
    bool existed = false;
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(encoded(targetPath).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw targetError(PdfFileCall::Replace, EISDIR, name, folder, true);
        existed = true;
        mode = st.st_mode & 07777;
        if (::access(encoded(targetPath).constData(), W_OK) != 0)
            throw targetError(PdfFileCall::Replace, errno == EROFS ? EROFS : EACCES, name, folder, true);
    } else if (errno != ENOENT) {
        throw targetError(PdfFileCall::Create, errno, name, folder, false);
    }
    removeDeadLeftovers(folder);
    NewFile out;
    const QString targetName = QFileInfo(targetPath).fileName();
    // A file system may take fewer bytes of a name than it says: a name it refuses as too
    // long keeps less of the target's name, down to none.
    for (int nameMax = folderNameMax(folder);;) {
        if (createNamed(out, folder, [&](const QString& tag) { return besideName(targetName, tag, nameMax); },
                        existed ? 0600 : 0666))
            break;
        const int bare = static_cast<int>(encoded(besideName(QString(), randomTag(), nameMax)).size());
        const int tried = static_cast<int>(encoded(besideName(targetName, randomTag(), nameMax)).size());
        if (out.error() != ENAMETOOLONG || tried <= bare)
            throw targetError(PdfFileCall::Create, out.error(), name, folder, existed);
        nameMax = bare + (tried - bare) / 2;
    }
    // A file system without modes (FAT) refuses this; the file is saved all the same.
    if (existed && ::fchmod(out.handle(), mode) != 0 && errno != EPERM && errno != ENOTSUP)
        qWarning("PDF mode not kept: %s", qPrintable(qt_error_string(errno)));

    // The parts' folder; Qt gives an empty path when the one named does not exist.
    // Each part names the process writing it, so that the next save removes those of a
    // process that died; a failed save removes its own.
    const QString partFolder = QDir::tempPath();
    std::vector<std::unique_ptr<NewFile>> parts;
    if (writerCount > 1) {
        if (partFolder.isEmpty()) {
            const QString named = qEnvironmentVariable("TMPDIR");
            throw partsError(ENOENT, named.isEmpty() ? QStringLiteral("/tmp") : named, name);
        }
        if (!QFileInfo(partFolder).isDir()) throw partsError(ENOTDIR, partFolder, name);
        removeDeadParts(partFolder);
        const QString prefix = kPartPrefix + QString::number(namePid()) + QLatin1Char('-');
        for (int k = 0; k < writerCount; ++k) {
            parts.push_back(std::make_unique<NewFile>());
            if (!createNamed(*parts.back(), partFolder, [&](const QString& tag) { return prefix + tag + kPartSuffix; },
                             0600))
                throw partsError(parts.back()->error(), partFolder, name);
        }
    }
    const WriterMemory memory;  // after the writers have ended, their free memory is handed back
    struct Writer {
        PageQueue queue;
        bool written = false;
        std::vector<detail::GlyphText> glyphTexts;  // of the glyphs whose text Qt does not tell
        std::unique_ptr<QThread> thread;
    };
    std::vector<std::unique_ptr<Writer>> writers;
    for (int k = 0; k < writerCount; ++k) {
        writers.push_back(std::make_unique<Writer>());
        Writer& w = *writers.back();
        NewFile* device = writerCount > 1 ? parts[static_cast<std::size_t>(k)].get() : &out;
        const int pages = (pageCount - k + writerCount - 1) / writerCount;
        w.thread.reset(QThread::create([&w, device, pages, &title, &creator] {
            try {
                QPdfWriter pdf(device);
                pdf.setResolution(1440);
                pdf.setPageLayout(a4());
                pdf.setTitle(title);
                pdf.setCreator(creator);
                QPainter p;
                if (!p.begin(&pdf)) {
                    w.queue.stop();
                    return;
                }
                p.setRenderHint(QPainter::Antialiasing);
                // Fonts of this thread: the document's are not shared between threads.
                detail::Fonts fonts;
                detail::GlyphTexts glyphTexts;
                fonts.glyphTexts = &glyphTexts;
                const double scale = pdf.logicalDpiX() / 1440.0;
                const double scaleY = pdf.logicalDpiY() / 1440.0;
                bool ok = true;
                for (int page = 0; page < std::max(1, pages) && ok; ++page) {
                    std::optional<PageDrawing> drawing = page < pages ? w.queue.pop() : PageDrawing();
                    if (!drawing || (page > 0 && !pdf.newPage())) {
                        ok = false;
                        break;
                    }
                    p.save();
                    p.scale(scale, scaleY);
                    drawing->paint(p, fonts);
                    p.restore();
                    // A full disk stops the save here rather than after every page.
                    if (device->error()) ok = false;
                    if (page > 0) detail::reachedPdfStep(PdfStep::PageWritten);
                }
                w.queue.stop();
                w.written = p.end() && ok;
                if (w.written) w.glyphTexts = glyphTexts.inPdf();
            } catch (...) {
                w.queue.stop();
                w.written = false;
            }
        }));
        w.thread->start();
    }
    auto finish = [&] {
        for (auto& w : writers) {
            w->queue.stop();
            w->thread->wait();
        }
    };
    bool fed = true;
    try {
        for (int page = 0; page < pageCount && fed; ++page)
            fed = writers[static_cast<std::size_t>(page % writerCount)]->queue.push(doc.recordPage(page));
    } catch (...) {
        finish();
        throw;
    }
    // A writer that gave up stops the others too (they would wait for pages forever).
    if (fed) {
        for (auto& w : writers) w->thread->wait();
    } else {
        finish();
    }
    // Why a save failed is told from the first file that failed, before anything else:
    // Qt's PDF writer does not stop at a failed write.
    for (const auto& part : parts)
        if (part->error()) throw partsError(part->error(), partFolder, name);
    if (out.error()) throw targetError(PdfFileCall::Write, out.error(), name, folder, existed);
    const bool written = std::all_of(writers.begin(), writers.end(), [](const auto& w) { return w->written; });
    if (!written) throw saveError(QStringLiteral("%1 の PDF を作成中にエラーが発生しました。").arg(fileText(name)));
    if (writerCount > 1) {
        QStringList names;
        for (auto& part : parts) {
            if (!part->finish(false)) throw partsError(part->error(), partFolder, name);
            names << part->path();
        }
        detail::reachedPdfStep(PdfStep::PartsWritten);
        QString why;
        if (!detail::joinPdfParts(names, pageCount, out, &why)) {
            if (out.error()) throw targetError(PdfFileCall::Write, out.error(), name, folder, existed);
            qWarning("PDF not joined: %s", qPrintable(why));
            throw partsError(0, partFolder, name);
        }
    }
    // The text of the glyphs Qt's writer tells none for (pdftext.h). A file it cannot be
    // added to is saved all the same: what it shows is whole.
    std::vector<detail::GlyphText> glyphTexts;
    for (auto& w : writers)
        std::move(w->glyphTexts.begin(), w->glyphTexts.end(), std::back_inserter(glyphTexts));
    if (QString why; !detail::addGlyphTexts(out, name, glyphTexts, &why)) {
        if (out.error()) throw targetError(PdfFileCall::Write, out.error(), name, folder, existed);
        qWarning("PDF's text of glyphs not added: %s", qPrintable(why));
    }
    if (!out.finish(true)) throw targetError(PdfFileCall::Sync, out.error(), name, folder, existed);
    if (!out.replace(targetPath)) throw targetError(PdfFileCall::Replace, out.error(), name, folder, existed);
    syncFolder(folder);
    // The parts go with `parts`; on any failure above, the new file with `out` too.
}

bool printPages(const Document& doc, QPrinter& printer, int fromPage, int toPage) {
    const int last = doc.pageCount();
    const int from = std::clamp(fromPage > 0 ? fromPage : 1, 1, last);
    const int to = std::clamp(toPage > 0 ? toPage : last, from, last);
    printer.setFullPage(true);
    printer.setPageLayout(a4());
    printer.setDocName(doc.layout().caption);
    // Printed into a PDF file, the file gets the text of the glyphs Qt's writer tells
    // none for, as a saved PDF does (pdftext.h).
    const QString pdfFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    detail::Fonts fonts;
    detail::GlyphTexts glyphTexts;
    if (!pdfFile.isEmpty()) fonts.glyphTexts = &glyphTexts;
    QPainter p;
    if (!p.begin(&printer)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    const bool ok = paintPages(doc, printer, p, from, to, fonts);
    if (!p.end() || !ok) return false;
    if (const std::vector<detail::GlyphText> texts = glyphTexts.inPdf(); !texts.empty()) {
        QFile file(pdfFile);
        QString why;
        if (!file.open(QIODevice::ReadWrite) || !detail::addGlyphTexts(file, pdfFile, texts, &why))
            qWarning("PDF's text of glyphs not added: %s", qPrintable(why.isEmpty() ? file.errorString() : why));
    }
    return true;
}

bool printWithDialog(const Document& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (ui::testing::active()) {
        ui::testing::PrintRequest req;
        req.document = doc.layout().caption;
        req.pageCount = doc.pageCount();
        const std::optional<QString> answer = ui::testing::detail::takePrintAnswer();
        req.answer = answer.value_or(QString());
        ui::testing::detail::recordPrintRequest(req);
        if (req.answer.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(req.answer);
        return printPages(doc, printer);
    }
    printer.setFullPage(true);
    printer.setPageLayout(a4());
    printer.setDocName(doc.layout().caption);
    ui::HandsKeyboardOver<QPrintDialog> dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("印刷"));
    dialog.setMinMax(1, doc.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage || printer.printRange() == QPrinter::Selection) {
        from = to = 0;
    }
    ui::BusyCursor busy;
    return printPages(doc, printer, from, to);
}

Margins settingsMargins(db::Connection& settingsCn) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM 設定 WHERE 設定ID = 1"), settingsCn);
    if (rs.eof())
        throw db::Error(db::ErrorKind::NoCurrentRow,
                        QStringLiteral("現在のレコードがありません。"
                                       "BOF と EOF のいずれかが True か、現在のレコードが削除されています。"));
    auto margin = [&rs](const char* column) -> int {
        const db::Value v = rs.field(QString::fromUtf8(column));
        if (v.isNull()) throw db::Error(db::ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
        return static_cast<int>(v.toInt());
    };
    Margins m;
    m.top = margin("上");
    m.left = margin("左");
    m.right = margin("右");
    m.bottom = margin("下");
    return m;
}

void showPreview(std::unique_ptr<Document> doc) {
    auto* preview = new Preview(std::move(doc));
    // As wide as the screen and 400 twips less high than the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        preview->resize(screen->geometry().width(), std::max(200, screen->geometry().height() - ui::twipsToPx(400)));
        preview->move(g.left(), g.top());
    }
    preview->showModal();
}

}  // namespace report
