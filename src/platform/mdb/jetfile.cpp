// The Jet 4.0 file reader: header checks and the password here, the tables
// through libmdb in a program of its own.
//
// libmdb trusts the file: a damaged page can make it read out of bounds or walk
// a page chain for ever. So the program's own process only reads the header; the
// reader (varlo3-jetread, beside the program, jetchild.cpp) opens the file with
// libmdb, reads every user table and streams the rows back through a pipe. It is
// started with exec, holding nothing of the program but that pipe (the standard
// descriptors lead to /dev/null), and runs nothing of the program's threads'
// libraries between the start and the exec. The parent stops it when it goes
// quiet for too long, and a reader that dies or reports damage becomes a clear
// message. Values are decoded there from the row bytes libmdb locates, with bounds
// checks, so memo texts come whole and dates and money in the program's text forms.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

Header readHeader(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile()) throwMissing(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("前のバージョンのデータファイルを開けません。（%1）")
                            .arg(QFileInfo(path).fileName()));
    const qint64 size = f.size();
    // Jet files are whole pages; the system catalogue's definition is page 2.
    if (size < 3 * kPageSize || size % kPageSize != 0) throwDamaged(path);
    unsigned char page[kPageSize];
    if (f.read(reinterpret_cast<char*>(page), kPageSize) != kPageSize) throwDamaged(path);
    static const char signature[] = "\0\x01\0\0Standard Jet DB";
    if (std::memcmp(page, signature, sizeof signature - 1) != 0) throwDamaged(path);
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

class In {
public:
    explicit In(const QByteArray& data) : d_(data) {}
    bool atEnd() const { return pos_ >= d_.size(); }
    char tag() {
        need(1);
        return d_[pos_++];
    }
    qint32 number() {
        need(4);
        const qint32 v = qFromLittleEndian<qint32>(d_.constData() + pos_);
        pos_ += 4;
        return v;
    }
    QString text() {
        const qint32 n = number();
        if (n == -1) return {};
        if (n < 0 || n % 2) throw 0;
        need(n);
        QString s(n / 2, Qt::Uninitialized);
        for (int i = 0; i < n / 2; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(d_.constData() + pos_ + 2 * i));
        pos_ += n;
        return s.isNull() ? QStringLiteral("") : s;
    }

private:
    void need(qint64 n) {
        if (n < 0 || pos_ + n > d_.size()) throw 0;
    }
    const QByteArray& d_;
    qint64 pos_ = 0;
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

// Runs the reader and collects what it sends; an empty result means failure.
QByteArray runChild(const QString& path, qint64 pageCount) {
    // A sound file's texts take a few times its size at most; a child sending far
    // more is repeating itself.
    const qint64 outputLimit = pageCount * kPageSize * 16 + (16 << 20);
    const QByteArray program = QFile::encodeName(readerProgram());
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray pages = QByteArray::number(pageCount);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // The write end above the descriptors the reader is given: dup2 onto itself would
    // leave it to close at the exec.
    if (fds[1] <= kPipeDescriptor) {
        const int high = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kPipeDescriptor + 1);
        ::close(fds[1]);
        if (high < 0) {
            ::close(fds[0]);
            return {};
        }
        fds[1] = high;
    }
    // Nothing of the program reaches the reader but its pipe: the standard
    // descriptors lead to /dev/null, the pipe is descriptor 3 and every other one is
    // closed before the exec, whether or not it was opened to close there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kPipeDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kPipeDescriptor + 1);
    // Signals as a new program has them, whatever this thread blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(file.constData()),
                    const_cast<char*>(pages.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("前のバージョンのデータファイルを読み込むプログラム （%1） を起動できません。（%2）")
                            .arg(QFileInfo(readerProgram()).fileName(), QString::fromLocal8Bit(std::strerror(spawned))));
    }
    if (readerStartedHook()) readerStartedHook()(pid);
    ::close(fds[1]);
    QByteArray data;
    bool stalled = false;  // or running away
    char buf[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, quietLimitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            stalled = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, n);
        if (data.size() > outputLimit) {
            stalled = true;
            break;
        }
    }
    ::close(fds[0]);
    if (stalled) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stalled || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return data;
}

}  // namespace

namespace {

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

void testing::setReaderProgram(const QString& program) { readerProgramOverride() = program; }

void testing::setReaderStartedHook(std::function<void(pid_t)> hook) { readerStartedHook() = std::move(hook); }

std::unique_ptr<Reader> openFile(const QString& path, const QString& password) {
    if (fakeFiles()) {
        const testing::FakeFile f = fakeFile(path);
        checkPassword(f.password, password, path);
        if (!f.reader) throwDamaged(path);
        return std::make_unique<SharedReader>(f.reader);
    }
    const Header header = readHeader(path);
    checkPassword(header.password, password, path);
    const QByteArray data = runChild(path, header.pageCount);
    auto reader = std::make_unique<MemoryReader>();
    try {
        In in(data);
        QString name;
        QStringList columns;
        QList<QStringList> rows;
        bool haveTable = false;
        auto finishTable = [&] {
            if (haveTable) reader->addTable(name, columns, rows);
            rows.clear();
        };
        for (;;) {
            const char t = in.tag();
            if (t == TableTag) {
                finishTable();
                name = in.text();
                const qint32 n = in.number();
                if (n < 0 || n > 4096) throw 0;
                columns.clear();
                for (qint32 i = 0; i < n; ++i) columns.append(in.text());
                haveTable = true;
            } else if (t == RowTag && haveTable) {
                QStringList values;
                values.reserve(columns.size());
                for (qsizetype i = 0; i < columns.size(); ++i) values.append(in.text());
                rows.append(values);
            } else if (t == EndTag && in.atEnd()) {
                finishTable();
                break;
            } else {
                throw 0;  // the child's damage report, or a broken stream
            }
        }
    } catch (int) {
        throwDamaged(path);
    }
    return reader;
}

}  // namespace mdb
