// The previous version's reader: libmdb and the value forms, in a program of its
// own (varlo3-jetread), started by jetfile.cpp with nothing of the program but its
// pipe. libmdb trusts the file; whatever a damaged page makes it do stays here.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <mdbtools.h>
}

#include "platform/mdb/jetstream.h"
#include "platform/mdb/valuetext.h"

namespace mdb::jetstream {
namespace {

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
            if (n <= 0) _exit(ExitPipeGone);
            p += n;
            left -= n;
        }
        buf_.clear();
    }

private:
    int fd_;
    QByteArray buf_;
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

// Set once the C library has refused an allocation (jetread/allocation.cpp).
volatile sig_atomic_t allocationRefused = 0;

// A fault while libmdb walks the file's pages (a bad address, an arithmetic fault,
// glibc's abort on a heap it finds broken) comes from what the file holds: the parent
// hears it as a reader that broke down on the file, apart from a reader killed from
// outside. After a refused allocation the same end is the memory limit's: glib aborts
// when refused, and code that does not look at what malloc gave faults.
void brokeDown(int) { _exit(allocationRefused ? ExitOutOfMemory : ExitBrokeDown); }
// glib's own end (a breakpoint trap) after a refused allocation is the memory limit's;
// any other is the process killed by its signal, as before the handler.
void trapped(int sig) {
    if (allocationRefused) _exit(ExitOutOfMemory);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered as the handler returns
}
void outOfTime(int) { _exit(ExitCpuTime); }

void catchFaults() {
    // Its own stack, so that a runaway recursion still reaches the handler.
    static char altStack[64 * 1024];
    stack_t st{};
    st.ss_sp = altStack;
    st.ss_size = sizeof altStack;
    ::sigaltstack(&st, nullptr);
    struct sigaction sa{};
    sa.sa_handler = brokeDown;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
    sa.sa_handler = trapped;
    ::sigaction(SIGTRAP, &sa, nullptr);
    sa.sa_handler = outOfTime;
    ::sigaction(SIGXCPU, &sa, nullptr);
}

void limitResources(qint64 pageCount, qint64 timeLimitSeconds) {
    // (The hard limit a little above: the soft one sends SIGXCPU, which is caught.)
    const auto seconds = static_cast<rlim_t>(timeLimitSeconds);
    const rlimit cpu{seconds, seconds + 5};
    ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves its shadow memory as private mappings: a build with
    // it runs without the limit.)
    const auto bytes = static_cast<rlim_t>(readerMemoryLimit(pageCount));
    const rlimit data{bytes, bytes};
    ::setrlimit(RLIMIT_DATA, &data);
#endif
}

}  // namespace

void noteRefusedAllocation() noexcept { allocationRefused = 1; }

[[noreturn]] void readAllTables(const char* path, qint64 pageCount, qint64 timeLimitSeconds, int fd) {
    // (libmdb's complaints and dumps go to the standard output and error, which lead
    // to /dev/null.)
    limitResources(pageCount, timeLimitSeconds);
    catchFaults();
    // libmdb allocates with the C library's malloc too, and a refusal there ends nothing:
    // libmdb reports it as a failure of the file (no handle, no catalogue) or carries on
    // without what it asked for (a name bound to no buffer). A reading during which an
    // allocation was refused therefore ends as out of memory, whatever libmdb made of it.
    try {
        Out out(fd);
        MdbHandle* mdb = mdb_open(path, MDB_NOFLAGS);
        if (!mdb) _exit(allocationRefused ? ExitOutOfMemory : ExitCannotOpen);
        mdb_set_boolean_fmt_numbers(mdb);
        bool whole = false;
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
            whole = true;
        } catch (const Damage&) {
        }
        if (allocationRefused) _exit(ExitOutOfMemory);
        out.tag(whole ? EndTag : FailTag);
        out.flush();
    } catch (const std::bad_alloc&) {
        // Qt's containers throw when the limit above refuses them.
        _exit(ExitOutOfMemory);
    }
    _exit(ExitDone);
}

}  // namespace mdb::jetstream
