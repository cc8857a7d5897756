// The Jet 4.0 file reader: header checks and the password here, the tables
// through libmdb in a child process.
//
// libmdb trusts the file: a damaged page can make it read out of bounds or walk
// a page chain for ever. So the program's own process only reads the header;
// a forked child opens the file with libmdb, reads every user table and streams
// the rows back through a pipe. The parent stops the child when it goes quiet
// for too long, and a child that dies or reports damage becomes a clear message.
// Values are decoded here from the row bytes libmdb locates, with bounds checks,
// so memo texts come whole and dates and money in the program's text forms.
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <mdbtools.h>
}

#include "platform/db/error.h"
#include "platform/mdb/reader.h"
#include "platform/mdb/valuetext.h"

namespace mdb {
namespace {

constexpr int kPageSize = 4096;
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

// ---- the stream between child and parent -------------------------------------
// A record is a tag byte, then numbers (qint32, little-endian) and texts (byte
// length, or -1 for Null, then UTF-16).
enum Tag : char { TableTag = 'T', RowTag = 'R', EndTag = 'E', FailTag = 'X' };

class Out {
public:
    explicit Out(int fd) : fd_(fd) {}
    void tag(Tag t) { buf_.append(static_cast<char>(t)); }
    void number(qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        buf_.append(b, 4);
    }
    void text(const QString& s) {
        if (s.isNull()) {
            number(-1);
            return;
        }
        number(static_cast<qint32>(s.size() * 2));
        for (QChar c : s) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            buf_.append(b, 2);
        }
    }
    void flushIfFull() {
        if (buf_.size() >= 64 * 1024) flush();
    }
    void flush() {
        const char* p = buf_.constData();
        qsizetype left = buf_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);
            p += n;
            left -= n;
        }
        buf_.clear();
    }

private:
    int fd_;
    QByteArray buf_;
};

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

// ---- the child: libmdb and the value forms ----------------------------------

struct Damage {};

QString realText(double v, int digits) {
    QString s = QString::number(v, 'g', digits);
    return s.replace(QLatin1Char('e'), QLatin1Char('E'));
}

class ChildReader {
public:
    ChildReader(MdbHandle* mdb, qint64 pageCount) : mdb_(mdb), pageCount_(pageCount) {}

    QString value(MdbColumn* col) {
        if (col->col_type == MDB_BOOL) {
            // libmdb writes a bound Yes/No column's text; the mask bit is the value.
            const QString t = QString::fromLatin1(boolText(col));
            return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("True")
                       : QStringLiteral("False");
        }
        const int start = col->cur_value_start;
        const int len = col->cur_value_len;
        if (len == 0) return {};
        if (start < 0 || len < 0 || start + len > kPageSize) throw Damage{};
        const unsigned char* p = mdb_->pg_buf + start;
        auto need = [&](int n) {
            if (len < n) throw Damage{};
        };
        switch (col->col_type) {
        case MDB_BYTE: need(1); return QString::number(p[0]);
        case MDB_INT: need(2); return QString::number(qFromLittleEndian<qint16>(p));
        case MDB_LONGINT: need(4); return QString::number(qFromLittleEndian<qint32>(p));
        case MDB_MONEY: need(8); return moneyText(qFromLittleEndian<qint64>(p));
        case MDB_FLOAT: {
            need(4);
            float f;
            std::memcpy(&f, p, 4);
            return realText(qFromLittleEndian(f), 7);
        }
        case MDB_DOUBLE: {
            need(8);
            double d;
            std::memcpy(&d, p, 8);
            return realText(qFromLittleEndian(d), 15);
        }
        case MDB_DATETIME: {
            need(8);
            double d;
            std::memcpy(&d, p, 8);
            const QString t = dateTimeText(qFromLittleEndian(d));
            if (t.isNull()) throw Damage{};
            return t;
        }
        case MDB_TEXT: return jetText(p, len);
        case MDB_MEMO: return memo(p, len);
        case MDB_NUMERIC: {
            need(17);
            char* s = mdb_numeric_to_string(mdb_, start, col->col_scale, col->col_prec);
            const QString t = QString::fromUtf8(s);
            g_free(s);
            return t;
        }
        case MDB_REPID: {
            need(16);
            char* s = mdb_uuid_to_string(mdb_->pg_buf, start);
            const QString t = QString::fromUtf8(s);
            g_free(s);
            return t;
        }
        default: return QStringLiteral("");  // binary and OLE objects: not read as text
        }
    }

    void bindBool(MdbTableDef* table, MdbColumn* col, int index) {
        if (boolBufs_.size() <= index) boolBufs_.resize(index + 1);
        boolBufs_[index].fill('\0', 64);
        mdb_bind_column(table, index + 1, boolBufs_[index].data(), nullptr);
        boolIndex_.insert(col, index);
    }

private:
    const char* boolText(MdbColumn* col) {
        const auto it = boolIndex_.constFind(col);
        return it == boolIndex_.constEnd() ? "0" : boolBufs_[*it].constData();
    }

    // A memo: a 12-byte head (length in the low 30 bits, its storage in the top
    // two; the first long-value row), the text in the row itself, in one
    // long-value row, or in a chain of them each starting with the next's pointer.
    QString memo(const unsigned char* p, int len) {
        if (len < 12) return {};
        const quint32 head = qFromLittleEndian<quint32>(p);
        const qint64 total = head & 0x3fffffff;
        if (total > pageCount_ * kPageSize) throw Damage{};
        QByteArray bytes;
        if (head & 0x80000000u) {
            bytes = QByteArray(reinterpret_cast<const char*>(p + 12), len - 12);
        } else {
            qint32 pgRow = qFromLittleEndian<qint32>(p + 4);
            const bool single = head & 0x40000000u;
            if (!single && (head & 0xc0000000u)) throw Damage{};
            for (qint64 hops = 0;; ++hops) {
                if (hops > pageCount_ * 256) throw Damage{};
                const auto pg = static_cast<quint32>(pgRow) >> 8;
                if (pg == 0 || pg >= pageCount_) throw Damage{};
                void* buf = nullptr;
                int off = 0;
                size_t rowLen = 0;
                if (mdb_find_pg_row(mdb_, pgRow, &buf, &off, &rowLen) != 0) throw Damage{};
                if (off < 0 || rowLen > kPageSize || off + static_cast<qint64>(rowLen) > kPageSize)
                    throw Damage{};
                const auto* row = static_cast<const unsigned char*>(buf) + off;
                if (single) {
                    bytes.append(reinterpret_cast<const char*>(row), static_cast<qsizetype>(rowLen));
                    break;
                }
                if (rowLen < 4) throw Damage{};
                bytes.append(reinterpret_cast<const char*>(row + 4), static_cast<qsizetype>(rowLen - 4));
                pgRow = qFromLittleEndian<qint32>(row);
                if (bytes.size() >= total || (static_cast<quint32>(pgRow) >> 8) == 0) break;
            }
        }
        if (bytes.size() > total) bytes.truncate(total);
        return jetText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    }

    MdbHandle* mdb_;
    qint64 pageCount_;
    QList<QByteArray> boolBufs_;
    QHash<MdbColumn*, int> boolIndex_;
};

void readTable(MdbHandle* mdb, MdbCatalogEntry* entry, qint64 pageCount, Out& out) {
    if (entry->table_pg == 0 || static_cast<qint64>(entry->table_pg) >= pageCount) throw Damage{};
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) throw Damage{};
    if (!mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        throw Damage{};
    }
    ChildReader reader(mdb, pageCount);
    QList<MdbColumn*> cols;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        cols.append(col);
        if (col->col_type == MDB_BOOL) reader.bindBool(table, col, static_cast<int>(i));
    }
    out.tag(TableTag);
    out.text(QString::fromUtf8(table->name));
    out.number(static_cast<qint32>(cols.size()));
    for (MdbColumn* c : cols) out.text(QString::fromUtf8(c->name));

    mdb_rewind_table(table);
    // More rows than the definition counts, or than the pages can hold, means
    // libmdb is going round in circles.
    const qint64 rowLimit = std::min<qint64>(pageCount * 512, table->num_rows);
    qint64 count = 0;
    while (mdb_fetch_row(table)) {
        if (++count > rowLimit) throw Damage{};
        out.tag(RowTag);
        for (MdbColumn* c : cols) out.text(reader.value(c));
        out.flushIfFull();
    }
    // Rows lost to a missing or unreadable page show as a short count.
    const bool complete = count == static_cast<qint64>(table->num_rows);
    mdb_free_tabledef(table);
    if (!complete) throw Damage{};
}

[[noreturn]] void childMain(const QString& path, qint64 pageCount, int fd) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {  // libmdb's complaints and dumps
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    const rlimit cpu{600, 600};
    ::setrlimit(RLIMIT_CPU, &cpu);
    Out out(fd);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) _exit(2);
    mdb_set_boolean_fmt_numbers(mdb);
    try {
        if (!mdb_read_catalog(mdb, MDB_ANY)) throw Damage{};
        // Every object of the file must have come through: a catalogue page lost
        // to damage would otherwise make tables silently vanish.
        qint64 objects = -1;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->table_pg != 2) continue;
            MdbTableDef* system = mdb_read_table(entry);
            if (!system) throw Damage{};
            objects = system->num_rows;
            mdb_free_tabledef(system);
            break;
        }
        if (objects != static_cast<qint64>(mdb->num_catalog)) throw Damage{};
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
            readTable(mdb, entry, pageCount, out);
        }
        out.tag(EndTag);
    } catch (const Damage&) {
        out.tag(FailTag);
    }
    out.flush();
    _exit(0);
}

// Runs the child and collects what it sends; an empty result means failure.
QByteArray runChild(const QString& path, qint64 pageCount) {
    // A sound file's texts take a few times its size at most; a child sending far
    // more is repeating itself.
    const qint64 outputLimit = pageCount * kPageSize * 16 + (16 << 20);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(path, pageCount, fds[1]);
    }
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
