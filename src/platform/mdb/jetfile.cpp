// The Jet 4.0 file reader: header checks and the password here, the tables
// through libmdb in a program of its own.
//
// libmdb trusts the file: a damaged page can make it read out of bounds or walk
// a page chain for ever. So the program's own process only reads the header; the
// reader (varlo3-jetread, beside the program, jetchild.cpp) opens the file with
// libmdb, reads every user table and streams the rows back through a pipe. It is
// started with exec, holding nothing of the program but that pipe and one for the
// loader's complaint (standard input and output lead to /dev/null), and runs nothing
// of the program's threads' libraries between the start and the exec. The program
// builds the tables as the stream comes, and stops the reader when it goes quiet for
// too long (its stream open, or closed and the reader not ending), when the whole
// reading outlasts its time or when the stream outgrows what the file can hold; the
// reader limits its own memory and processor time. A reader that cannot
// run says what is missing; only libmdb's refusal and a stream out of form or with
// a damage report are the file's. Values are decoded there from the row bytes libmdb locates, with bounds
// checks, so memo texts come whole and dates and money in the program's text forms.
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
// (glibc 2.36's header declares its functions without C linkage for C++.)
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/error.h"
#include "platform/mdb/jetstream.h"
#include "platform/mdb/reader.h"

extern char** environ;

namespace mdb {
namespace {

using jetstream::kPageSize;
using namespace jetstream;
// The child is stopped when it sends nothing for this long: reading a sound file
// never pauses that long, a libmdb caught in a loop of pages does.
int quietLimitMs = 20000;

QString damagedMessage(const QString& path) {
    return QStringLiteral("前のバージョンのデータファイルを読み込めません。"
                          "ファイルが壊れているか、形式が違います。（%1）")
        .arg(QFileInfo(path).fileName());
}

[[noreturn]] void throwDamaged(const QString& path) {
    throw db::Error(db::ErrorKind::NotDatabase, damagedMessage(path));
}

// The fixed RC4 stream (key 0x6b39dac7) that masks header bytes 0x18..0x97.
void unmaskHeader(unsigned char* page) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        page[0x18 + n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

struct Header {
    qint64 pageCount = 0;
    QString password;
};

[[noreturn]] void throwMissing(const QString& path) {
    throw db::Error(db::ErrorKind::FileMissing,
                    QStringLiteral("前のバージョンのデータファイルが見つかりません。（%1）")
                        .arg(QFileInfo(path).fileName()));
}

// What every Jet database begins with, whatever its version or state.
constexpr char kJetSignature[] = "\0\x01\0\0Standard Jet DB";

Header readHeader(const QString& path) {
    // Only a file the system says is not there is missing: one this account may not
    // read, or behind a folder it may not enter, is named as such.
    if (const int err = db::lookUpError(path)) {
        if (err == ENOENT) throwMissing(path);
        throw db::fileError(err, path, db::FileStep::Read);
    }
    if (!QFileInfo(path).isFile()) throwMissing(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw db::fileError(errno, path, db::FileStep::Read,
                            QStringLiteral("前のバージョンのデータファイルを開けません。（%1）")
                                .arg(QFileInfo(path).fileName()));
    QFile f;
    f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const qint64 size = f.size();
    // Jet files are whole pages; the system catalogue's definition is page 2.
    if (size < 3 * kPageSize || size % kPageSize != 0) throwDamaged(path);
    unsigned char page[kPageSize];
    if (f.read(reinterpret_cast<char*>(page), kPageSize) != kPageSize) throwDamaged(path);
    if (std::memcmp(page, kJetSignature, sizeof kJetSignature - 1) != 0) throwDamaged(path);
    if (page[0x14] != 0x01) throwDamaged(path);  // Jet 4.0 only
    unmaskHeader(page);

    // The password: 20 UTF-16 units at 0x42, masked by the creation date (the
    // double at 0x72, truncated to a 32-bit integer, its bytes repeated).
    double created;
    std::memcpy(&created, page + 0x72, sizeof created);
    created = qFromLittleEndian(created);
    // Every Jet file records when it was made: a date between 100 and 9999
    // (days from 1899-12-30). Anything else is a damaged header, whose password
    // would read as garbage and be taken for a wrong one.
    if (!std::isfinite(created) || created < -657434.0 || created >= 2958466.0) throwDamaged(path);
    const quint32 maskValue = static_cast<quint32>(static_cast<qint32>(created));
    unsigned char mask[4];
    qToLittleEndian(maskValue, mask);
    QString password;
    for (int i = 0; i < 20; ++i) {
        const int b0 = page[0x42 + 2 * i] ^ mask[(2 * i) % 4];
        const int b1 = page[0x42 + 2 * i + 1] ^ mask[(2 * i + 1) % 4];
        const char16_t unit = static_cast<char16_t>(b0 | (b1 << 8));
        if (unit == 0) break;
        // A password is typed text: a control character or half a surrogate pair
        // is a damaged header.
        if (unit < 0x20 || unit == 0x7f || QChar::isSurrogate(unit) || unit >= 0xfffe) throwDamaged(path);
        password.append(QChar(unit));
    }
    return {size / kPageSize, password};
}

// ---- the stream from the reader (jetstream.h) ----------------------------------

struct BrokenStream {};
struct OverLimit {};

// Takes the stream as it comes and builds the tables from it, so that what the
// program holds is the tables read so far and at most one record not yet whole.
class StreamParser {
public:
    explicit StreamParser(MemoryReader& out) : out_(out) {}

    // More bytes of the stream; throws BrokenStream on a stream out of form or a
    // damage report, OverLimit when what the program would keep passes `limit`.
    void feed(const char* data, qsizetype n, qint64 limit) {
        // The buffer grows by half its size at a time, and never past the limit.
        const qint64 need = qint64(buf_.size()) + n;
        if (need > buf_.capacity()) {
            const qint64 room = limit - parsed_;
            if (need > room) throw OverLimit{};
            buf_.reserve(qsizetype(std::min<qint64>(std::max<qint64>(need, buf_.capacity() * 3 / 2), room)));
        }
        buf_.append(data, n);
        while (step()) {
        }
        // Bytes taken leave the buffer once they are many, or all of it (a copy of
        // the rest, so that the buffer holds no more than it shows).
        if (pos_ == buf_.size()) {
            buf_ = QByteArray();
            pos_ = 0;
        } else if (pos_ >= 64 * 1024) {
            buf_ = buf_.mid(pos_);
            pos_ = 0;
        }
        if (kept() > limit) throw OverLimit{};
    }
    // The stream ended: whole, with its end record and nothing after it.
    bool complete() const { return state_ == State::Done && pos_ == buf_.size(); }
    // What the program holds of the stream: the buffer of bytes not yet taken (as
    // allocated), each value taken as a QString with its UTF-16 text in an
    // allocation of its own, and each row's lists.
    qint64 kept() const { return buf_.capacity() + parsed_; }

private:
    enum class State { Tag, TableName, ColumnCount, ColumnName, Value, Done };
    // An allocation's own bytes beside what it holds (Qt's header, malloc's).
    static constexpr qint64 kAllocation = 32;
    // A row: its list in the table being read, then as the table's Row.
    static constexpr qint64 kRow = qint64(sizeof(QStringList)) + kAllocation + qint64(sizeof(Row));

    qsizetype available() const { return buf_.size() - pos_; }
    bool number(qint32* v) {
        if (available() < 4) return false;
        *v = qFromLittleEndian<qint32>(buf_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool text(QString* s) {
        if (available() < 4) return false;
        const qint32 n = qFromLittleEndian<qint32>(buf_.constData() + pos_);
        if (n == -1) {
            pos_ += 4;
            *s = QString();
        } else {
            if (n < 0 || n % 2) throw BrokenStream{};
            if (available() < 4 + qsizetype(n)) return false;
            const char* p = buf_.constData() + pos_ + 4;
            QString t(n / 2, Qt::Uninitialized);
            for (int i = 0; i < n / 2; ++i) t[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
            *s = t.isNull() ? QStringLiteral("") : t;
            pos_ += 4 + n;
            if (n > 0) parsed_ += n + kAllocation;
        }
        parsed_ += qint64(sizeof(QString));
        return true;
    }
    void finishTable() {
        if (haveTable_) out_.addTable(name_, columns_, rows_);
        rows_.clear();
    }
    // One step of the stream; false when it needs more bytes (or has ended).
    bool step() {
        switch (state_) {
        case State::Tag: {
            if (available() < 1) return false;
            const char t = buf_[pos_++];
            if (t == TableTag) {
                finishTable();
                state_ = State::TableName;
            } else if (t == RowTag && haveTable_) {
                row_.clear();
                row_.reserve(columns_.size());
                if (columns_.isEmpty()) {
                    rows_.append(row_);
                    parsed_ += kRow;
                }
                state_ = columns_.isEmpty() ? State::Tag : State::Value;
            } else if (t == EndTag) {
                finishTable();
                state_ = State::Done;
            } else {
                throw BrokenStream{};  // the reader's damage report, or a broken stream
            }
            return true;
        }
        case State::TableName:
            if (!text(&name_)) return false;
            state_ = State::ColumnCount;
            return true;
        case State::ColumnCount: {
            qint32 n = 0;
            if (!number(&n)) return false;
            if (n < 0 || n > 4096) throw BrokenStream{};
            columnCount_ = n;
            columns_.clear();
            haveTable_ = true;
            state_ = n == 0 ? State::Tag : State::ColumnName;
            return true;
        }
        case State::ColumnName: {
            QString c;
            if (!text(&c)) return false;
            columns_.append(c);
            if (columns_.size() == columnCount_) state_ = State::Tag;
            return true;
        }
        case State::Value: {
            QString v;
            if (!text(&v)) return false;
            row_.append(v);
            if (row_.size() == columns_.size()) {
                rows_.append(row_);
                parsed_ += kRow;
                state_ = State::Tag;
            }
            return true;
        }
        case State::Done:
            if (available() > 0) throw BrokenStream{};  // more after the end
            return false;
        }
        return false;
    }

    MemoryReader& out_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qint64 parsed_ = 0;
    State state_ = State::Tag;
    bool haveTable_ = false;
    QString name_;
    qint32 columnCount_ = 0;
    QStringList columns_;
    QStringList row_;
    QList<QStringList> rows_;
};

QString& readerProgramOverride() {
    static QString program;
    return program;
}

std::function<void(pid_t)>& readerStartedHook() {
    static std::function<void(pid_t)> hook;
    return hook;
}

QString readerProgram() {
    const QString& given = readerProgramOverride();
    return given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/varlo3-jetread") : given;
}

// ---- what the reader's end means -------------------------------------------------
//
// Only a stream out of form and libmdb's own refusal are the file's: the rest is a
// reader that cannot run, which says so and names what is missing.

QString readerName() { return QFileInfo(readerProgram()).fileName(); }

QString readerText(const QString& what) {
    return QStringLiteral("前のバージョンのファイルを読むプログラム（%1）").arg(readerName()) + what;
}

[[noreturn]] void throwInstallation(const QString& text) { throw db::Error(db::ErrorKind::Other, text); }

[[noreturn]] void throwCannotStart(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throwInstallation(readerText(QStringLiteral("が見つかりません。インストールが不完全です。")));
    case EACCES:
    case EPERM:
        throwInstallation(readerText(
            QStringLiteral("を起動できません。実行が許可されていません。インストールが不完全です。")));
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        throw db::Error(db::ErrorKind::Other,
                        readerText(QStringLiteral("を起動できません。システムの資源が足りません。（%1）")
                                       .arg(QString::fromLocal8Bit(std::strerror(error)))));
    default:
        throwInstallation(readerText(QStringLiteral("を起動できません。インストールが不完全です。（%1）")
                                         .arg(QString::fromLocal8Bit(std::strerror(error)))));
    }
}

// The library the loader could not find, from what it wrote to the reader's error
// pipe ("...: error while loading shared libraries: libmdb.so.3: cannot open ...").
QString missingLibrary(const QByteArray& loaderText) {
    static const QByteArray lead = "error while loading shared libraries: ";
    const qsizetype at = loaderText.indexOf(lead);
    if (at < 0) return {};
    const qsizetype start = at + lead.size();
    const qsizetype end = loaderText.indexOf(": ", start);
    if (end <= start) return {};
    return QFile::decodeName(loaderText.mid(start, end - start)).trimmed();
}

QString megabytes(qint64 bytes) { return QLocale(QLocale::Japanese).toString((bytes + (1 << 20) - 1) >> 20); }

// A reading stopped at a limit: most likely a damaged file that sends libmdb round
// in circles, else one beyond what the limit allows.
[[noreturn]] void throwStopped(const QString& path, const QString& why, bool orTooLarge = true) {
    throw db::Error(db::ErrorKind::NotDatabase,
                    QStringLiteral("前のバージョンのデータファイルを読み込めません。%1%2（%3）")
                        .arg(why,
                             orTooLarge ? QStringLiteral("ファイルが壊れているか、大きすぎます。")
                                        : QStringLiteral("ファイルが壊れている可能性があります。"),
                             QFileInfo(path).fileName()));
}

// What the program keeps of one file's stream before it stops the reader. The
// stream is the file's values as UTF-16 texts; kept, each value is a QString (24
// bytes) with its text. A text stored in the file takes at most twice its bytes
// (one-byte compressed text); numbers, dates and Yes/No take more as text than
// stored, and an empty column costs its row two bytes but a QString here: a row of
// the previous version's customer table with most columns empty keeps about ten
// times what it stores. Sixteen times the file and 64 MiB leaves room for that; and
// whatever the file, never more than 4 GiB (a Jet 4.0 file is at most 2 GiB, whose
// sound reading fits on a shop's computer only that far).
qint64 keptBytesLimit(qint64 pageCount) {
    return std::min((qint64(64) << 20) + 16 * pageCount * kPageSize, qint64(4) << 30);
}

int timeLimitOverrideSeconds = 0;  // tests: the whole reading's limit in place of the file's
qint64 keptLimitOverride = 0;  // tests: the bound on what the program keeps
testing::ReadingCounts lastCounts;

std::function<void(qint64)>& streamHook() {
    static std::function<void(qint64)> hook;
    return hook;
}

// ---- the reader's process ---------------------------------------------------------

// One of the program's descriptors, closed when its holder goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }
    int get() const { return fd_; }  // -1 once closed: poll passes over it
    bool isOpen() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

// A pipe to the reader: the program reads its read end; the write end is the reader's,
// above the descriptors the reader is given (dup2 onto itself would leave it to close
// at the exec).
struct Pipe {
    Descriptor read, write;
};

Pipe readerPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwCannotStart(errno);
    Pipe pipe{Descriptor(fds[0]), Descriptor(fds[1])};
    if (pipe.write.get() <= kPipeDescriptor) {
        const int high = ::fcntl(pipe.write.get(), F_DUPFD_CLOEXEC, kPipeDescriptor + 1);
        if (high < 0) throwCannotStart(errno);
        pipe.write = Descriptor(high);
    }
    return pipe;
}

// The reader's process and the program's ends of its pipes, from its start until it has
// been waited for. However the reading ends, an exception among the ways, the holder
// kills a reader still running, closes the pipes and waits for it: no reader outlives
// its reading and none of its descriptors stays open in the program.
//
// The reader runs in a process group of its own, which goes with it: a process it started
// (libmdb or a library it loads could) inherits its stream and would keep it open, and
// itself running, after the reader is gone. The group is ended only while the reader has
// not been waited for, so that its number, held by the reader, names no one else's group.
class ReaderProcess {
public:
    // Starts the program `arguments[0]` with `arguments`; throws when it cannot start.
    explicit ReaderProcess(const QList<QByteArray>& arguments);
    ~ReaderProcess() { finish(); }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    pid_t pid() const { return pid_; }
    Descriptor& stream() { return stream_; }  // the tables (jetstream.h)
    Descriptor& loader() { return loader_; }  // the loader's complaint
    // Readable once the reader has ended.
    const Descriptor& ending() const { return ending_; }
    // The reader has ended (its ending is readable): what is left of its group goes, so
    // that the stream closes once what the reader sent has been read.
    void noteEnded() { killGroup(); }
    // Its wait status: only once it has ended or been killed (SIGKILL cannot be caught).
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status;
    }

private:
    // The reader and every process of its group (the reader itself also should it have
    // left the group).
    void killGroup() {
        if (waited_) return;
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }
    // Kills the reader and its group unless it has been waited for, closes the pipes,
    // waits for it.
    void finish() {
        if (waited_) return;
        killGroup();
        stream_.close();
        loader_.close();
        wait();
    }

    pid_t pid_ = -1;
    bool waited_ = false;
    Descriptor stream_, loader_, ending_;
};

ReaderProcess::ReaderProcess(const QList<QByteArray>& arguments) {
    Pipe stream = readerPipe(), loader = readerPipe();
    // Nothing of the program reaches the reader but its pipes: standard input and
    // output lead to /dev/null, standard error is the loader's pipe (the reader leads
    // it to /dev/null once it runs), the stream's pipe is descriptor 3 and every other
    // one is closed before the exec, whether or not it was opened to close there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, loader.write.get(), STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stream.write.get(), kPipeDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kPipeDescriptor + 1);
    // Signals as a new program has them, whatever this thread blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own (its number the reader's), set before the exec.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const QByteArray& a : arguments) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throwCannotStart(spawned);
    // (The write ends close as this returns: the reader holds its own.)
    pid_ = pid;
    stream_ = std::move(stream.read);
    loader_ = std::move(loader.read);
    ending_ = Descriptor(::pidfd_open(pid, 0));
    if (!ending_.isOpen()) {
        const int error = errno;
        finish();  // (a holder not made is not destroyed)
        throwCannotStart(error);
    }
}

// ---- reading the stream ------------------------------------------------------------

enum class Stop { No, Quiet, NotEnding, Time, Kept, Memory, Broken };

struct Reading {
    Stop stop = Stop::No;
    QByteArray loaderText;  // the first few KiB the loader wrote
};

// Reads the reader's pipes until the stream has ended and the reader with it, or until
// a limit stops it. The quiet limit counts from the stream's last bytes or its end, so a
// reader that goes quiet is stopped in that time whether its pipes are open or closed.
// Once the reader has ended, nothing of its group may hold the stream open any longer.
Reading readPipes(ReaderProcess& child, StreamParser& parser, qint64 keptLimit, qint64 timeLimitMs) {
    Reading reading;
    char buf[65536];
    const auto readLoader = [&] {
        const ssize_t n = ::read(child.loader().get(), buf, sizeof buf);
        if (n > 0 && reading.loaderText.size() < 4096)
            reading.loaderText.append(buf, std::min<qsizetype>(n, 4096 - reading.loaderText.size()));
        else if (n == 0 || (n < 0 && errno != EINTR))
            child.loader().close();
    };
    QElapsedTimer clock;
    clock.start();
    qint64 lastStreamMs = 0;  // when the stream last brought bytes (or ended)
    bool ended = false;
    while (child.stream().isOpen() || !ended) {
        const qint64 now = clock.elapsed();
        if (now >= timeLimitMs) {
            reading.stop = Stop::Time;
            return reading;
        }
        if (now - lastStreamMs >= quietLimitMs) {
            reading.stop = child.stream().isOpen() ? Stop::Quiet : Stop::NotEnding;
            return reading;
        }
        pollfd p[3] = {{child.stream().get(), POLLIN, 0},
                       {child.loader().get(), POLLIN, 0},
                       {ended ? -1 : child.ending().get(), POLLIN, 0}};
        const auto wait = std::min<qint64>(quietLimitMs - (now - lastStreamMs), timeLimitMs - now);
        const int r = ::poll(p, 3, int(std::max<qint64>(wait, 1)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            reading.stop = Stop::Broken;
            return reading;
        }
        if (p[1].revents) readLoader();
        if (p[2].revents) {
            ended = true;
            child.noteEnded();
        }
        if (!p[0].revents) continue;
        const ssize_t n = ::read(child.stream().get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        lastStreamMs = clock.elapsed();
        if (n <= 0) {
            child.stream().close();
            continue;
        }
        lastCounts.received += n;
        try {
            parser.feed(buf, n, keptLimit);
        } catch (const BrokenStream&) {
            reading.stop = Stop::Broken;
        } catch (const OverLimit&) {
            reading.stop = Stop::Kept;
        } catch (const std::bad_alloc&) {
            reading.stop = Stop::Memory;
        }
        lastCounts.peakKept = std::max(lastCounts.peakKept, parser.kept());
        if (reading.stop != Stop::No) return reading;
        if (streamHook()) streamHook()(lastCounts.received);
    }
    // What the loader wrote before the reader ended lies in its pipe already.
    while (child.loader().isOpen()) {
        pollfd p{child.loader().get(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        readLoader();
    }
    return reading;
}

// ---- what stopped the reading, what the reader's end means --------------------------

[[noreturn]] void throwOutOfTime(const QString& path, qint64 timeLimitSeconds) {
    throwStopped(path, QStringLiteral("読み込みが時間の上限（%1 分）を超えたため、読み込みを中止しました。")
                           .arg((timeLimitSeconds + 59) / 60));
}

[[noreturn]] void throwForStop(Stop stop, const QString& path, qint64 keptLimit, qint64 timeLimitSeconds) {
    switch (stop) {
    case Stop::Broken: throwDamaged(path);
    case Stop::Kept:
        throwStopped(path, QStringLiteral("読み込んだデータが上限（%1 MB）を超えたため、読み込みを中止しました。")
                               .arg(megabytes(keptLimit)));
    case Stop::Memory:
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("メモリが足りないため、前のバージョンのデータファイルの読み込みを中止しました。（%1）")
                            .arg(QFileInfo(path).fileName()));
    case Stop::Quiet:
        throwStopped(path, QStringLiteral("読み込みが %1 秒間進まないため、読み込みを中止しました。")
                               .arg((quietLimitMs + 999) / 1000),
                     false);
    case Stop::NotEnding:
        // The reader closed its stream, whole or not, and did not end: not the file's.
        throw db::Error(db::ErrorKind::Other,
                        readerText(QStringLiteral("がデータを送り終えた後、%1 秒たっても終了しないため、"
                                                  "読み込みを中止しました。（%2）")
                                       .arg((quietLimitMs + 999) / 1000)
                                       .arg(QFileInfo(path).fileName())));
    case Stop::Time:
    case Stop::No: break;
    }
    throwOutOfTime(path, timeLimitSeconds);
}

// A reader that ended by itself: only a whole stream and the reader's own word that it
// is done read the file.
void checkEnd(int status, const Reading& reading, bool streamComplete, const QString& path, qint64 pageCount,
              qint64 timeLimitSeconds) {
    if (WIFSIGNALED(status))
        throwInstallation(readerText(QStringLiteral("が途中で強制終了しました（シグナル %1）。"
                                                    "インストールが不完全な可能性があります。")
                                         .arg(WTERMSIG(status))));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    switch (code) {
    case ExitDone:
        if (!streamComplete) throwDamaged(path);
        return;
    case ExitCannotOpen:
    case ExitBrokeDown: throwDamaged(path);
    case ExitOutOfMemory:
        throwStopped(path, QStringLiteral("読み込みに必要なメモリが上限（%1 MB）を超えました。")
                               .arg(megabytes(readerMemoryLimit(pageCount))));
    case ExitCpuTime: throwOutOfTime(path, timeLimitSeconds);
    case 126:
    case ExitLoader:
        if (const QString library = missingLibrary(reading.loaderText); !library.isEmpty())
            throwInstallation(readerText(
                QStringLiteral("に必要なライブラリ（%1）が見つかりません。インストールが不完全です。").arg(library)));
        throwInstallation(readerText(QStringLiteral("を起動できません。インストールが不完全です。（終了コード %1）")
                                         .arg(code)));
    default:
        throwInstallation(readerText(QStringLiteral("が予期しない終了コード %1 で終了しました。"
                                                    "インストールが不完全な可能性があります。")
                                         .arg(code)));
    }
}

// Runs the reader and builds the tables from what it sends; every failure throws.
std::unique_ptr<MemoryReader> runChild(const QString& path, qint64 pageCount) {
    const qint64 keptLimit = keptLimitOverride > 0 ? keptLimitOverride : keptBytesLimit(pageCount);
    // One time limit: the program stops the reading by its clock and gives the same
    // number to the reader, which limits its processor time to it (jetstream.h).
    const qint64 timeLimit =
        timeLimitOverrideSeconds > 0 ? timeLimitOverrideSeconds : readingTimeLimitSeconds(pageCount);
    lastCounts = {0, 0, keptLimit};
    ReaderProcess child({QFile::encodeName(readerProgram()), QFile::encodeName(QFileInfo(path).absoluteFilePath()),
                         QByteArray::number(pageCount), QByteArray::number(timeLimit)});
    if (readerStartedHook()) readerStartedHook()(child.pid());
    auto reader = std::make_unique<MemoryReader>();
    StreamParser parser(*reader);
    const Reading reading = readPipes(child, parser, keptLimit, timeLimit * 1000);
    // (A reader stopped at a limit is killed and waited for by its holder.)
    if (reading.stop != Stop::No) throwForStop(reading.stop, path, keptLimit, timeLimit);
    checkEnd(child.wait(), reading, parser.complete(), path, pageCount, timeLimit);
    return reader;
}

testing::FakeFiles& fakeFiles() {
    static testing::FakeFiles lookup;
    return lookup;
}

testing::FakeFile fakeFile(const QString& path) {
    const auto f = fakeFiles()(path);
    if (!f) throwMissing(path);
    return *f;
}

// A fake file's tables, handed out as a reader of their own.
class SharedReader : public Reader {
public:
    explicit SharedReader(std::shared_ptr<const Reader> r) : r_(std::move(r)) {}
    QStringList tables() const override { return r_->tables(); }
    QStringList columns(QStringView t) const override { return r_->columns(t); }
    QList<Row> rows(QStringView t) const override { return r_->rows(t); }

private:
    std::shared_ptr<const Reader> r_;
};

// Jet lets any password open a file that has none; a protected file needs its own,
// compared exactly.
void checkPassword(const QString& stored, const QString& given, const QString& path) {
    if (!stored.isEmpty() && stored != given)
        throw db::Error(db::ErrorKind::WrongPassword,
                        QStringLiteral("データベースのパスワードが違うため、"
                                       "前のバージョンのデータファイルを開けません。（%1）")
                            .arg(QFileInfo(path).fileName()));
}

}  // namespace

void testing::setFakeFiles(FakeFiles lookup) { fakeFiles() = std::move(lookup); }

int testing::setQuietLimit(int milliseconds) { return std::exchange(quietLimitMs, milliseconds); }

QString testing::setReaderProgram(const QString& program) { return std::exchange(readerProgramOverride(), program); }

int testing::setTimeLimit(int seconds) { return std::exchange(timeLimitOverrideSeconds, seconds); }

qint64 testing::setKeptLimit(qint64 bytes) { return std::exchange(keptLimitOverride, bytes); }

testing::ReadingCounts testing::lastReading() { return lastCounts; }

void testing::setReaderStartedHook(std::function<void(pid_t)> hook) { readerStartedHook() = std::move(hook); }

void testing::setStreamHook(std::function<void(qint64)> hook) { streamHook() = std::move(hook); }

bool isJetFile(const QString& path) {
    if (fakeFiles()) return true;
    if (const int err = db::lookUpError(path)) {
        if (err == ENOENT) throwMissing(path);
        throw db::fileError(err, path, db::FileStep::Read);
    }
    if (!QFileInfo(path).isFile()) return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw db::fileError(errno, path, db::FileStep::Read);
    char head[sizeof kJetSignature - 1];
    qsizetype got = 0;
    while (got < qsizetype(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - size_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    return got == qsizetype(sizeof head) && std::memcmp(head, kJetSignature, sizeof head) == 0;
}

std::unique_ptr<Reader> openFile(const QString& path, const QString& password) {
    if (fakeFiles()) {
        const testing::FakeFile f = fakeFile(path);
        checkPassword(f.password, password, path);
        if (!f.reader) throwDamaged(path);
        return std::make_unique<SharedReader>(f.reader);
    }
    const Header header = readHeader(path);
    checkPassword(header.password, password, path);
    return runChild(path, header.pageCount);
}

}  // namespace mdb
