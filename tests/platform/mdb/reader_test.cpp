#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
// (glibc 2.36's header declares its functions without C linkage for C++.)
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/mdb/casepath.h"
#include "platform/mdb/jetstream.h"
#include "platform/mdb/reader.h"
#include "platform/mdb/valuetext.h"
#include "support/fakemdbreader.h"
#include "support/privatemounts.h"
#include "support/testmain.h"

namespace {

QString sourceFile() {
    return qEnvironmentVariable("VARLO_SOURCE_DIR") + QStringLiteral("/tests/data/mdb/DateTestDatabase.mdb");
}

// A writable copy of the test database in `dir`.
QString copyOf(const QTemporaryDir& dir, const QString& name = QStringLiteral("copy.mdb")) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(sourceFile(), path)) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The RC4 stream of the fixed key 0x6b39dac7 that masks a Jet header's bytes
// from 0x18 on, computed here apart from the reader.
QByteArray headerStream() {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out;
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out.append(static_cast<char>(s[(s[i] + s[j]) & 0xff]));
    }
    return out;
}

// Writes a database password into a Jet 4 file's header as Access does: UTF-16
// at 0x42, masked by the creation date's whole days, then by the header stream.
bool setPassword(const QString& path, const QString& password) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray page = f.read(4096);
    const QByteArray stream = headerStream();
    for (int i = 0; i < 128; ++i) page[0x18 + i] = static_cast<char>(page[0x18 + i] ^ stream[i]);
    double created;
    std::memcpy(&created, page.constData() + 0x72, 8);
    const auto mask = static_cast<quint32>(static_cast<qint32>(created));
    for (int i = 0; i < 40; ++i) {
        const char16_t unit = i / 2 < password.size() ? password[i / 2].unicode() : 0;
        const auto byte = static_cast<unsigned char>(i % 2 ? unit >> 8 : unit & 0xff);
        page[0x42 + i] = static_cast<char>(byte ^ ((mask >> (8 * (i % 4))) & 0xff));
    }
    for (int i = 0; i < 128; ++i) page[0x18 + i] = static_cast<char>(page[0x18 + i] ^ stream[i]);
    f.seek(0);
    return f.write(page) == 4096;
}

db::ErrorKind openFails(const QString& path, const QString& password, QString* message = nullptr) {
    try {
        mdb::openFile(path, password);
    } catch (const db::Error& e) {
        if (message) *message = e.description();
        return e.kind();
    }
    return db::ErrorKind::Other;  // opened: the caller's check fails
}

// A stand-in for the reader program: a shell script under the reader's name in
// `dir` (not executable when asked), the reader program until the guard goes.
struct FakeReader {
    FakeReader(const QTemporaryDir& dir, const QByteArray& body, bool executable = true)
        : path(dir.filePath(QStringLiteral("varlo3-jetread"))) {
        if (!body.isNull()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("#!/bin/sh\n" + body + "\n");
            f.close();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                            | (executable ? QFile::ExeOwner : QFile::Permissions()));
        }
        previous = mdb::testing::setReaderProgram(path);
    }
    ~FakeReader() { mdb::testing::setReaderProgram(previous); }
    QString path, previous;
};

// How many descriptors this process has open.
int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).size());
}

// A table "t" with one column "c", as the reader sends it (printf's octal escapes).
const QByteArray kTableHead = "printf 'T\\002\\000\\000\\000t\\000\\001\\000\\000\\000\\002\\000\\000\\000c\\000' >&3";

}  // namespace

class MdbReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The public test file: its table, columns, memo texts and dates, also in
    // year 9999 and before 1900.
    void readsTheTestDatabase() {
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        QVERIFY(!path.isEmpty());
        const auto file = mdb::openFile(path, QStringLiteral("anything"));  // no password: any opens
        QCOMPARE(file->tables(), QStringList{QStringLiteral("DateTest")});
        QVERIFY(file->hasTable(u"ＤＡＴＥＴＥＳＴ"));
        QCOMPARE(file->columns(u"datetest"),
                 (QStringList{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
        const QList<mdb::Row> rows = file->rows(u"DateTest");
        QCOMPARE(rows.size(), 6);
        auto line = [&](int i) {
            QStringList values;
            for (const QString& c : file->columns(u"DateTest"))
                values << (rows[i].isNull(c) ? QStringLiteral("<null>") : rows[i].text(c));
            return values.join(QStringLiteral(" | "));
        };
        QCOMPARE(line(0), QStringLiteral("1 | 2021/12/02 | 2021/12/02 | 2021/12/02 | Hello | Hello"));
        QCOMPARE(line(1), QStringLiteral("2 | 9999/01/01 | 9999/01/01 | 9999/01/01 | Year 9999 | Year 1999"));
        QCOMPARE(line(2), QStringLiteral("3 | 1898/01/01 | 1899/01/01 | 1900/01/01 | Pre-1900 years | Pre-1900 years"));
        QCOMPARE(line(3), QStringLiteral("4 | 0632/01/01 | 0633/01/01 | 0634/01/01 | Pre-1000 years | Pre-1000 years"));
        // Memo texts come whole, line breaks included; names fold.
        QCOMPARE(rows[5].text(u"longtextcol"), QStringLiteral("New line\r\nin field"));
        QCOMPARE(rows[5].text(u"ＳｈｏｒｔＴｅｘｔＣｏｌ"), QStringLiteral("No new line"));
        QCOMPARE(rows[4].text(u"LongTextCol"), QStringLiteral("Escaped new line \\r\\n in field"));
    }

    void valueForms_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("date at midnight") << 37723.0 << "2003/04/12";
        QTest::newRow("date and time") << 37723.5 + 5.0 / 1440 + 9.0 / 86400 << "2003/04/12 12:05:09";
        QTest::newRow("hour not padded") << 37723.0 + 9.0 / 24 << "2003/04/12 9:00:00";
        QTest::newRow("bare time") << 0.75 << "18:00:00";
        QTest::newRow("day zero") << 0.0 << "0:00:00";
        QTest::newRow("before 1899: time counts forward") << -1.25 << "1899/12/29 6:00:00";
        QTest::newRow("year 1800") << -36522.0 << "1800/01/01";
        QTest::newRow("year 9999") << 2958465.0 << "9999/12/31";
        QTest::newRow("year 100") << -657434.0 << "0100/01/01";
        QTest::newRow("rounding reaches midnight") << 37723.9999999 << "2003/04/13";
        QTest::newRow("beyond 9999") << 2958466.0 << QString();
        QTest::newRow("before 100") << -657435.0 << QString();
        QTest::newRow("not a number") << std::nan("") << QString();
    }
    void valueForms() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(mdb::dateTimeText(value), text);
        QCOMPARE(mdb::dateTimeText(value).isNull(), text.isNull());
    }

    void moneyAndText() {
        QCOMPARE(mdb::moneyText(12345000), QStringLiteral("1234.5"));
        QCOMPARE(mdb::moneyText(150000000), QStringLiteral("15000"));
        QCOMPARE(mdb::moneyText(-30000), QStringLiteral("-3"));
        QCOMPARE(mdb::moneyText(1), QStringLiteral("0.0001"));
        QCOMPARE(mdb::moneyText(0), QStringLiteral("0"));
        QCOMPARE(mdb::moneyText(INT64_MIN), QStringLiteral("-922337203685477.5808"));
        const unsigned char plain[] = {0x71, 0x5c, 0x30, 0x75, 'A', 0};  // 山田A
        QCOMPARE(mdb::jetText(plain, sizeof plain), QStringLiteral("山田A"));
        // Compressed: "ab" in one byte each, then 修 in UTF-16, then "c".
        const unsigned char packed[] = {0xff, 0xfe, 'a', 'b', 0, 0xee, 0x4f, 0, 'c'};
        QCOMPARE(mdb::jetText(packed, sizeof packed), QStringLiteral("ab修c"));
    }

    // A file protected by a database password opens with that password only
    // (exact: case counts) and is refused with a clear message otherwise.
    void passwordIsChecked() {
        QCOMPARE(headerStream().left(4), QByteArray("\xb5\x6f\x03\x62", 4));  // the published stream
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        QVERIFY(setPassword(path, QStringLiteral("旧Pass")));
        QCOMPARE(mdb::openFile(path, QStringLiteral("旧Pass"))->tables(), QStringList{QStringLiteral("DateTest")});
        QString message;
        QCOMPARE(openFails(path, QStringLiteral("旧pass"), &message), db::ErrorKind::WrongPassword);
        QVERIFY2(message.contains(QStringLiteral("パスワードが違う")), qPrintable(message));
        QCOMPARE(openFails(path, QString()), db::ErrorKind::WrongPassword);
        QCOMPARE(mdb::openFile(path, QStringLiteral("旧Pass"))->rows(u"DateTest").size(),
                 mdb::openFile(sourceFile(), QString())->rows(u"DateTest").size());

        // The previous version's password comes from the settings file.
        QTemporaryDir program;
        core::setProgramFolder(program.path());
        core::ensureSettingsFile();
        QVERIFY(setPassword(path, core::previousVersionPassword()));
        QCOMPARE(mdb::openPreviousVersionFile(path)->tables(), QStringList{QStringLiteral("DateTest")});
        QVERIFY(setPassword(path, QStringLiteral("another")));
        QCOMPARE(openFails(path, core::previousVersionPassword()), db::ErrorKind::WrongPassword);
    }

    // The reader is a program of its own: started with exec, it holds nothing of the
    // program but its pipe (descriptor 3) and the standard descriptors, which lead to
    // /dev/null (standard error, until the reader runs, to the loader's pipe): neither the program's open data file nor a descriptor the program
    // opened without asking to close it at an exec. (What it opens itself is its own:
    // the file it reads, and while it starts the libraries and caches the loader opens,
    // which the program does not hold.) Looked at while it is stopped just after its
    // start, in a few rounds: one that finds it ended already tells nothing.
    void theReaderHoldsOnlyItsPipe() {
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        QVERIFY(!path.isEmpty());
        const QString plain = dir.filePath(QStringLiteral("plain.txt"));
        const int leftOpen = ::open(QFile::encodeName(plain).constData(), O_CREAT | O_RDWR, 0600);
        QVERIFY(leftOpen >= 0);
        const auto closeIt = qScopeGuard([leftOpen] { ::close(leftOpen); });
        db::Connection data;
        data.create(dir.filePath(QStringLiteral("data.mdb")), QStringLiteral("pw"));
        const QString dataFile = QFileInfo(dir.filePath(QStringLiteral("data.mdb"))).canonicalFilePath();

        QList<QMap<int, QString>> tables;
        QSet<QString> programHolds;  // what the program's own descriptors lead to
        const auto descriptors = [](const QString& proc) {
            QMap<int, QString> table;
            const QDir fds(proc + QStringLiteral("fd"));
            for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
                table.insert(fd.toInt(), n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString());
            }
            return table;
        };
        mdb::testing::setReaderStartedHook([&](pid_t pid) {
            ::kill(pid, SIGSTOP);
            const QString proc = QStringLiteral("/proc/%1/").arg(pid);
            // Until it has stopped, or ended already.
            for (;;) {
                QFile stat(proc + QStringLiteral("stat"));
                if (!stat.open(QIODevice::ReadOnly)) break;
                const QByteArray line = stat.readAll();
                const qsizetype close = line.lastIndexOf(") ");
                const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : 'X';
                if (state == 'T' || state == 't' || state == 'Z' || state == 'X') break;
                ::usleep(1000);
            }
            const QMap<int, QString> table = descriptors(proc);
            for (const QString& target : descriptors(QStringLiteral("/proc/self/"))) programHolds << target;
            ::kill(pid, SIGCONT);
            if (!table.isEmpty()) tables << table;
        });
        const auto restore = qScopeGuard([] { mdb::testing::setReaderStartedHook({}); });
        for (int round = 0; round < 5 && tables.isEmpty(); ++round)
            QCOMPARE(mdb::openFile(path, QString())->rows(u"DateTest").size(), 6);
        QVERIFY2(!tables.isEmpty(), "the reader ended before it could be looked at, every time");
        const QString read = QFileInfo(path).canonicalFilePath();
        for (const auto& table : tables) {
            QCOMPARE(table.value(0), QStringLiteral("/dev/null"));
            QCOMPARE(table.value(1), QStringLiteral("/dev/null"));
            // Standard error: until the reader runs, the loader's pipe of its own.
            QVERIFY2(table.value(2) == QStringLiteral("/dev/null")
                         || (table.value(2).startsWith(QStringLiteral("pipe:")) && table.value(2) != table.value(3)),
                     qPrintable(table.value(2)));
            QVERIFY2(table.value(3).startsWith(QStringLiteral("pipe:")), qPrintable(table.value(3)));
            for (auto it = table.begin(); it != table.end(); ++it) {
                if (it.key() <= 3) continue;
                // Beyond those, only what the reader opened itself.
                QVERIFY2(it.value() == read || !programHolds.contains(it.value()),
                         qPrintable(QStringLiteral("%1 -> %2").arg(it.key()).arg(it.value())));
            }
            QVERIFY(!table.values().contains(plain));
            QVERIFY(!table.values().contains(dataFile));
        }
    }

    // Missing, truncated and garbled files give a clear message, quickly, and the
    // program goes on.
    void damagedFilesAreRefused() {
        QTemporaryDir dir;
        const QString good = copyOf(dir, QStringLiteral("good.mdb"));
        QFile src(good);
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QByteArray bytes = src.readAll();
        src.close();
        QString message;
        QCOMPARE(openFails(dir.filePath(QStringLiteral("none.mdb")), QString(), &message),
                 db::ErrorKind::FileMissing);
        QVERIFY(message.contains(QStringLiteral("見つかりません")));

        auto write = [&](const QString& name, const QByteArray& data) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(data);
            return f.fileName();
        };
        QList<QPair<QString, QByteArray>> cases;
        cases << qMakePair(QStringLiteral("cut mid-page"), bytes.left(bytes.size() / 2 + 100));
        cases << qMakePair(QStringLiteral("cut at a page"), bytes.left(bytes.size() / 2 / 4096 * 4096));
        cases << qMakePair(QStringLiteral("first pages only"), bytes.left(5 * 4096));
        cases << qMakePair(QStringLiteral("empty"), QByteArray());
        QRandomGenerator random(19);
        QByteArray noise(bytes.size(), Qt::Uninitialized);
        for (char& c : noise) c = static_cast<char>(random.generate());
        cases << qMakePair(QStringLiteral("random garbage"), noise);
        // A sound header over garbage, and sound system pages over garbled data.
        for (int keep : {1, 3, 8}) {
            for (int seed : {0, 1, 2, 3, 10, 22}) {
                QByteArray b = bytes;
                QRandomGenerator r(seed * 31 + keep);
                for (qsizetype i = keep * 4096; i < b.size(); ++i)
                    if (r.bounded(seed % 3 == 0 ? 2 : 64) == 0) b[i] = static_cast<char>(r.generate());
                cases << qMakePair(QStringLiteral("garbled after page %1 (%2)").arg(keep).arg(seed), b);
            }
        }
        const QStringList mustFail{QStringLiteral("cut mid-page"), QStringLiteral("empty"),
                                   QStringLiteral("random garbage")};
        const auto sound = mdb::openFile(good, QString());
        // Some garbled files send libmdb round in circles: the reading is stopped.
        const int limit = mdb::testing::setQuietLimit(1000);
        const auto restore = qScopeGuard([limit] { mdb::testing::setQuietLimit(limit); });
        for (const auto& [name, data] : cases) {
            const QString path = write(QStringLiteral("bad.mdb"), data);
            try {
                const auto file = mdb::openFile(path, QString());
                // Damage may spare every page the reading needs (pages cut off
                // the end may be free ones): then the file reads as the sound one.
                QVERIFY2(!mustFail.contains(name), qPrintable(name));
                QCOMPARE(file->tables(), sound->tables());
                const QList<mdb::Row> rows = file->rows(u"DateTest"), soundRows = sound->rows(u"DateTest");
                QCOMPARE(rows.size(), soundRows.size());
                for (qsizetype i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].values(), soundRows[i].values());
            } catch (const db::Error& e) {
                QVERIFY2(e.kind() == db::ErrorKind::NotDatabase, qPrintable(name + ": " + e.description()));
                QVERIFY2(e.description().contains(QStringLiteral("読み込めません")), qPrintable(e.description()));
            }
        }
    }

    // A file this account may not read, or one behind a folder it may not enter, is
    // named as such: never called missing or damaged, which could have the person
    // look for it elsewhere or throw it away.
    void aFileItMayNotReadIsNamed_data() {
        QTest::addColumn<bool>("folderClosed");
        QTest::newRow("file of mode 000") << false;
        QTest::newRow("folder of mode 000") << true;
    }
    void aFileItMayNotReadIsNamed() {
        QFETCH(bool, folderClosed);
        // File modes stop every account but the system administrator's.
        VARLO_IN_CHILD_WHEN("MdbReaderTest", "aFileItMayNotReadIsNamed", ::geteuid() == 0, false);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("varlt")));
        QTemporaryDir inner(dir.path() + QStringLiteral("/varlt/XXXXXX"));
        const QString path = copyOf(inner, QStringLiteral("店A.mdb"));
        VARLO_BECOME_ORDINARY_USER(dir.path());
        const QString closed = folderClosed ? inner.path() : path;
        QVERIFY(QFile::setPermissions(closed, {}));
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        QString message;
        QCOMPARE(openFails(path, QString(), &message), db::ErrorKind::Unreadable);
        const QString expected = folderClosed ? db::unenterableFolderText(inner.path()) : db::unreadableFileText(path);
        QCOMPARE(message, expected);
    }

    // Streams cut short or garbled anywhere are refused as damaged (or read, where
    // the change leaves a stream in form), never taken for a reader that cannot run.
    void damagedStreamsAreRefused() {
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        const QString streamFile = dir.filePath(QStringLiteral("stream"));
        const FakeReader fake(dir, "cat '" + QFile::encodeName(streamFile) + "' >&3");
        // Two tables: texts, an empty text and Null; then the end.
        QByteArray sound;
        const auto number = [&](qint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            sound.append(b, 4);
        };
        const auto text = [&](const QString& s) {
            if (s.isNull()) return number(-1);
            number(qint32(s.size() * 2));
            for (QChar c : s) {
                char b[2];
                qToLittleEndian(c.unicode(), b);
                sound.append(b, 2);
            }
        };
        sound.append('T');
        text(QStringLiteral("顧客"));
        number(2);
        text(QStringLiteral("ID"));
        text(QStringLiteral("名前"));
        for (int i = 0; i < 5; ++i) {
            sound.append('R');
            text(QString::number(i));
            text(i == 3 ? QString() : i == 4 ? QStringLiteral("") : QStringLiteral("山田%1").arg(i));
        }
        sound.append('T');
        text(QStringLiteral("空"));
        number(0);
        sound.append('E');
        const auto serve = [&](const QByteArray& stream) {
            QFile f(streamFile);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(stream) == stream.size();
        };
        QVERIFY(serve(sound));
        const auto file = mdb::openFile(path, QString());
        QCOMPARE(file->tables(), (QStringList{QStringLiteral("顧客"), QStringLiteral("空")}));
        QCOMPARE(file->rows(u"顧客").size(), 5);
        QVERIFY(file->rows(u"顧客")[3].isNull(u"名前"));
        QVERIFY(!file->rows(u"顧客")[4].isNull(u"名前"));

        QList<QByteArray> cases;
        for (qsizetype cut = 0; cut < sound.size(); cut += 3) cases << sound.left(cut);
        const qsizetype cuts = cases.size();
        QRandomGenerator random(72);
        for (int i = 0; i < 60; ++i) {
            QByteArray b = sound;
            const int changes = 1 + int(random.bounded(3));
            for (int k = 0; k < changes; ++k) {
                const auto at = qsizetype(random.bounded(int(b.size())));
                switch (random.bounded(3)) {
                case 0: b[at] = char(random.generate()); break;
                case 1: b[at] = char(b[at] ^ (1 << random.bounded(8))); break;
                default:  // a length or count at its extremes
                    if (at + 4 <= b.size()) {
                        const qint32 extremes[] = {-2, INT32_MAX, INT32_MAX - 1, 4097, 1 << 20};
                        qToLittleEndian(extremes[random.bounded(5)], b.data() + at);
                    }
                }
            }
            cases << b;
        }
        int refused = 0;
        for (const QByteArray& stream : cases) {
            QVERIFY(serve(stream));
            try {
                const auto read = mdb::openFile(path, QString());
                // Read: a change that left a stream in form (a letter of a text).
                QCOMPARE(read->tables().size(), 2);
            } catch (const db::Error& e) {
                ++refused;
                QVERIFY2(e.kind() == db::ErrorKind::NotDatabase, qPrintable(e.description()));
                QVERIFY2(e.description().contains(QStringLiteral("ファイルが壊れているか、形式が違います")),
                         qPrintable(e.description()));
            }
        }
        // Every cut is refused.
        QVERIFY2(refused >= cuts, qPrintable(QString::number(refused)));
    }

    // A header garbled where the creation date or the password lies reads as a
    // damaged file, not as one with another password.
    void damagedHeaderIsNoWrongPassword_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("plain");  // the header's bytes there, unmasked
        QTest::newRow("creation date not a number") << 0x72 << QByteArray("\0\0\0\0\0\0\xf8\x7f", 8);
        QTest::newRow("creation date far out") << 0x72 << QByteArray("\0\0\0\0\0\0\xf0\x47", 8);
    }
    void damagedHeaderIsNoWrongPassword() {
        QFETCH(int, offset);
        QFETCH(QByteArray, plain);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray page = f.read(4096);
            const QByteArray stream = headerStream();
            for (int i = 0; i < plain.size(); ++i) page[offset + i] = static_cast<char>(plain[i] ^ stream[offset - 0x18 + i]);
            f.seek(0);
            QCOMPARE(f.write(page), qint64(4096));
        }
        QString message;
        QCOMPARE(openFails(path, QString(), &message), db::ErrorKind::NotDatabase);
        QVERIFY2(message.contains(QStringLiteral("読み込めません")), qPrintable(message));
        // A password of control characters is garbage too.
        const QString other = copyOf(dir, QStringLiteral("other.mdb"));
        QVERIFY(setPassword(other, QString::fromUtf16(u"\x01\x02\x1f")));
        QCOMPARE(openFails(other, QString()), db::ErrorKind::NotDatabase);
    }

    // How the reader ends decides whose fault the message names: only libmdb's
    // refusal, a breakdown while reading and a stream out of form are the file's;
    // a reader that cannot run says the installation is incomplete and names what
    // is missing where it is known.
    void readerEndsAreToldApart_data() {
        QTest::addColumn<QByteArray>("script");  // null: no reader at all
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("kind");  // -1: the file opens
        QTest::addColumn<QString>("says");
        const QString reader = QStringLiteral("前のバージョンのファイルを読むプログラム（varlo3-jetread）");
        const QString damaged = QStringLiteral("前のバージョンのデータファイルを読み込めません。"
                                               "ファイルが壊れているか、形式が違います。（copy.mdb）");
        const int other = int(db::ErrorKind::Other), file = int(db::ErrorKind::NotDatabase);
        QTest::newRow("reader missing")
            << QByteArray() << true << other << reader + "が見つかりません。インストールが不完全です。";
        QTest::newRow("reader not executable")
            << QByteArray("exit 0") << false << other
            << reader + "を起動できません。実行が許可されていません。インストールが不完全です。";
        QTest::newRow("the loader misses a library")
            << QByteArray("echo \"$0: error while loading shared libraries: libmdb.so.3: cannot open shared object "
                          "file: No such file or directory\" >&2; exit 127")
            << true << other << reader + "に必要なライブラリ（libmdb.so.3）が見つかりません。インストールが不完全です。";
        QTest::newRow("the loader gives up without a word")
            << QByteArray("exit 127") << true << other
            << reader + "を起動できません。インストールが不完全です。（終了コード 127）";
        QTest::newRow("killed by a signal")
            << QByteArray("kill -TERM $$") << true << other
            << reader + "が途中で強制終了しました（シグナル 15）。インストールが不完全な可能性があります。";
        QTest::newRow("an exit of no meaning")
            << QByteArray("exit 1") << true << other
            << reader + "が予期しない終了コード 1 で終了しました。インストールが不完全な可能性があります。";
        QTest::newRow("libmdb refuses the file") << QByteArray("exit 2") << true << file << damaged;
        QTest::newRow("a fault while reading") << QByteArray("exit 4") << true << file << damaged;
        QTest::newRow("a damage report") << QByteArray("printf 'X' >&3") << true << file << damaged;
        QTest::newRow("a stream out of form") << QByteArray("printf 'Z' >&3") << true << file << damaged;
        QTest::newRow("a stream cut short") << kTableHead << true << file << damaged;
        QTest::newRow("nothing sent") << QByteArray("exit 0") << true << file << damaged;
        QTest::newRow("more after the end") << QByteArray("printf 'EE' >&3") << true << file << damaged;
        QTest::newRow("the reader's memory ran out")
            << QByteArray("exit 5") << true << file
            << QStringLiteral("前のバージョンのデータファイルを読み込めません。読み込みに必要なメモリが上限（%1 MB）を超えました。")
                   .arg((mdb::jetstream::readerMemoryLimit(67) + (1 << 20) - 1) >> 20);
        // The reader's own limit says what the program's clock says at the same limit.
        QTest::newRow("the reader's processor time ran out")
            << QByteArray("exit 6") << true << file
            << QStringLiteral("前のバージョンのデータファイルを読み込めません。読み込みが時間の上限（10 分）を超えたため、"
                              "読み込みを中止しました。ファイルが壊れているか、大きすぎます。");
        QTest::newRow("a whole stream")
            << kTableHead + "; printf 'R\\002\\000\\000\\000v\\000E' >&3" << true << -1 << QString();
    }
    void readerEndsAreToldApart() {
        QFETCH(QByteArray, script);
        QFETCH(bool, executable);
        QFETCH(int, kind);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        QCOMPARE(QFileInfo(path).size(), qint64(67 * 4096));
        const FakeReader fake(dir, script, executable);
        if (kind < 0) {
            const auto file = mdb::openFile(path, QString());
            QCOMPARE(file->tables(), QStringList{QStringLiteral("t")});
            QCOMPARE(file->rows(u"t").value(0).text(u"c"), QStringLiteral("v"));
            return;
        }
        QString message;
        QCOMPARE(int(openFails(path, QString(), &message)), kind);
        QVERIFY2(message.startsWith(says), qPrintable(message));
        if (kind == int(db::ErrorKind::Other)) QVERIFY2(!message.contains(QStringLiteral("壊れて")), qPrintable(message));
    }

    // The reader limits its own memory before it opens the file, to what the file's
    // size allows, and its processor time to the time limit the program reads it by
    // (the file's, or one the program was given). Looked at when it has ended and
    // before it is waited for.
    void theReaderLimitsItsMemoryAndTime_data() {
        QTest::addColumn<int>("given");  // the program's time limit in seconds (0: the file's)
        QTest::addColumn<QByteArray>("cpu");
        const QByteArray own = QByteArray::number(mdb::jetstream::readingTimeLimitSeconds(67));
        QTest::newRow("the file's") << 0 << own + " " + QByteArray::number(own.toInt() + 5);
        QTest::newRow("the program's") << 120 << QByteArray("120 125");
    }
    void theReaderLimitsItsMemoryAndTime() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory leaves the reader without its limit");
#endif
        QFETCH(int, given);
        QFETCH(QByteArray, cpu);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        QByteArray limits;
        mdb::testing::setReaderStartedHook([&](pid_t pid) {
            siginfo_t info{};
            while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
            if (f.open(QIODevice::ReadOnly)) limits = f.readAll();
        });
        const int time = mdb::testing::setTimeLimit(given);
        const auto restore = qScopeGuard([time] {
            mdb::testing::setReaderStartedHook({});
            mdb::testing::setTimeLimit(time);
        });
        QCOMPARE(mdb::openFile(path, QString())->rows(u"DateTest").size(), 6);
        QByteArray data, cpuLine;
        for (const QByteArray& l : limits.split('\n')) {
            if (l.startsWith("Max data size")) data = l.simplified();
            if (l.startsWith("Max cpu time")) cpuLine = l.simplified();
        }
        const QByteArray expected = QByteArray::number(mdb::jetstream::readerMemoryLimit(67));
        QCOMPARE(data, "Max data size " + expected + " " + expected + " bytes");
        // Processor time: the soft limit is caught and told as such, the hard one kills.
        QCOMPARE(cpuLine, "Max cpu time " + cpu + " seconds");
    }

    // However libmdb asks for memory past the reader's memory limit, through glib (which
    // ends the process with a breakpoint trap), through the C library's malloc (whose
    // refusal libmdb reports as a failure of the file, or carries on without) or C++, the
    // file is said to need more memory than allowed; an abort or glib's end without a
    // refused allocation is told as before: a fault on the file, a reader killed by a
    // signal. The real reader, with libmdb's open and catalogue replaced
    // (preload/mdbopen.cpp).
    void theReaderOutOfItsMemoryNamesTheLimit_data() {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        const QString memory =
            QStringLiteral("前のバージョンのデータファイルを読み込めません。読み込みに必要なメモリが上限（%1 MB）を超えました。"
                           "ファイルが壊れているか、大きすぎます。（copy.mdb）")
                .arg((mdb::jetstream::readerMemoryLimit(67) + (1 << 20) - 1) >> 20);
        const int file = int(db::ErrorKind::NotDatabase);
        QTest::newRow("glib's allocator") << QByteArray("glib") << file << memory;
        QTest::newRow("C++") << QByteArray("c++") << file << memory;
        QTest::newRow("malloc, libmdb's open fails") << QByteArray("malloc") << file << memory;
        QTest::newRow("malloc, libmdb's catalogue fails") << QByteArray("catalog") << file << memory;
        QTest::newRow("malloc, libmdb carries on") << QByteArray("ignored") << file << memory;
        QTest::newRow("an abort, no memory asked")
            << QByteArray("abort") << file
            << QStringLiteral("前のバージョンのデータファイルを読み込めません。ファイルが壊れているか、形式が違います。（copy.mdb）");
        QTest::newRow("glib's end, no memory asked")
            << QByteArray("trap") << int(db::ErrorKind::Other)
            << QStringLiteral("前のバージョンのファイルを読むプログラム（varlo3-jetread）が途中で強制終了しました（シグナル 5）。"
                              "インストールが不完全な可能性があります。");
    }
    void theReaderOutOfItsMemoryNamesTheLimit() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory leaves the reader without its limit");
#endif
        QFETCH(QByteArray, how);
        QFETCH(int, kind);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        const QByteArray preload = qgetenv("LD_PRELOAD");
        qputenv("LD_PRELOAD", VARLO_TEST_MDB_OPEN);
        qputenv("VARLO_TEST_MDB_OPEN", how);
        const auto restore = qScopeGuard([&] {
            if (preload.isNull()) qunsetenv("LD_PRELOAD");
            else qputenv("LD_PRELOAD", preload);
            qunsetenv("VARLO_TEST_MDB_OPEN");
        });
        QString message;
        QCOMPARE(int(openFails(path, QString(), &message)), kind);
        QCOMPARE(message, says);
    }

    // A reader that never ends is stopped, and the program says why: one that sends
    // more than the program keeps (rows without end, or one value without end), one
    // that keeps sending slowly, one that goes quiet. What the program kept stays
    // within its bound, counted in bytes.
    void runawayReadersAreStopped_data() {
        QTest::addColumn<QByteArray>("script");  // %1: a file of rows
        QTest::addColumn<qint64>("keptLimit");
        QTest::addColumn<int>("timeLimit");  // seconds (only a stop-gap where the bound is the data's)
        QTest::addColumn<int>("quietLimit");
        QTest::addColumn<QString>("says");
        const qint64 mib = 1 << 20;
        QTest::newRow("rows without end")
            << kTableHead + "; while cat '%1'; do :; done >&3" << 4 * mib << 60 << 20000
            << QStringLiteral("読み込んだデータが上限（4 MB）を超えたため、読み込みを中止しました。");
        // An endless run of 'R': a row whose text is 0x52525252 bytes long, then more.
        QTest::newRow("one value without end")
            << kTableHead + "; yes RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR | tr -d '\\n' >&3"
            << 4 * mib << 60 << 20000
            << QStringLiteral("読み込んだデータが上限（4 MB）を超えたため、読み込みを中止しました。");
        QTest::newRow("slowly without end")
            << kTableHead + "; while :; do printf 'R\\002\\000\\000\\000v\\000' >&3 || exit; sleep 0.01; done"
            << qint64(0) << 1 << 20000 << QStringLiteral("読み込みが時間の上限（1 分）を超えたため、読み込みを中止しました。");
        QTest::newRow("quiet") << kTableHead + "; exec sleep 600" << qint64(0) << 0 << 300
                               << QStringLiteral("読み込みが 1 秒間進まないため、読み込みを中止しました。");
    }
    void runawayReadersAreStopped() {
        QFETCH(QByteArray, script);
        QFETCH(qint64, keptLimit);
        QFETCH(int, timeLimit);
        QFETCH(int, quietLimit);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        // Rows of 100 characters, 4096 of them.
        const QString rows = dir.filePath(QStringLiteral("rows"));
        {
            QFile f(rows);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray row("R\xc8\0\0\0", 5);
            for (int i = 0; i < 100; ++i) row.append("x\0", 2);
            for (int i = 0; i < 4096; ++i) f.write(row);
        }
        const FakeReader fake(dir, QByteArray(script).replace("%1", QFile::encodeName(rows)));
        const qint64 kept = mdb::testing::setKeptLimit(keptLimit);
        const int time = mdb::testing::setTimeLimit(timeLimit);
        const int quiet = mdb::testing::setQuietLimit(quietLimit);
        pid_t reader = -1;
        mdb::testing::setReaderStartedHook([&](pid_t pid) { reader = pid; });
        const auto restore = qScopeGuard([=] {
            mdb::testing::setKeptLimit(kept);
            mdb::testing::setTimeLimit(time);
            mdb::testing::setQuietLimit(quiet);
            mdb::testing::setReaderStartedHook({});
        });
        QString message;
        QCOMPARE(openFails(path, QString(), &message), db::ErrorKind::NotDatabase);
        QVERIFY2(message.startsWith(QStringLiteral("前のバージョンのデータファイルを読み込めません。") + says),
                 qPrintable(message));
        // Stopped and waited for.
        QVERIFY(reader > 0);
        QCOMPARE(::kill(reader, 0), -1);
        QCOMPARE(errno, ESRCH);
        const mdb::testing::ReadingCounts counts = mdb::testing::lastReading();
        if (keptLimit > 0) {
            // It kept a good part of the bound and went past it by the values of one
            // read of the pipe at most.
            QCOMPARE(counts.keptLimit, keptLimit);
            QVERIFY2(counts.received >= keptLimit / 2, qPrintable(QString::number(counts.received)));
            QVERIFY2(counts.peakKept <= keptLimit + 256 * 1024, qPrintable(QString::number(counts.peakKept)));
            QVERIFY2(counts.received <= keptLimit + 128 * 1024, qPrintable(QString::number(counts.received)));
        } else {
            QVERIFY(counts.peakKept <= counts.keptLimit);
            // The slow one was still sending when it was stopped.
            if (timeLimit > 0) QVERIFY(counts.received > 20);
        }
    }

    // A reader that closes its pipes and does not end, without a word or after its
    // whole stream, is stopped once it has been quiet for the quiet limit, and the
    // message names it. The reading starts once it has closed them (the file it then
    // writes), so that the order of events is the same on a busy machine.
    void readersThatDoNotEndAreStopped_data() {
        QTest::addColumn<QByteArray>("script");  // %1: the file it writes once closed
        const QByteArray stream = kTableHead + "; printf 'R\\002\\000\\000\\000v\\000E' >&3";
        QTest::newRow("closes its pipes without a word") << QByteArray("exec 3>&- 2>&-; : >'%1'; exec sleep 60");
        QTest::newRow("closes its pipes after a whole stream")
            << stream + "; exec 3>&- 2>&-; : >'%1'; exec sleep 60";
        QTest::newRow("closes its stream after a whole stream")
            << stream + "; exec 3>&-; : >'%1'; exec sleep 60";
    }
    void readersThatDoNotEndAreStopped() {
        QFETCH(QByteArray, script);
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        const QString closed = dir.filePath(QStringLiteral("closed"));
        const FakeReader fake(dir, QByteArray(script).replace("%1", QFile::encodeName(closed)));
        const int quiet = mdb::testing::setQuietLimit(300);
        pid_t reader = -1;
        mdb::testing::setReaderStartedHook([&](pid_t pid) {
            reader = pid;
            QDeadlineTimer guard(60000);
            while (!QFileInfo::exists(closed) && !guard.hasExpired()) QThread::msleep(5);
        });
        const auto restore = qScopeGuard([=] {
            mdb::testing::setQuietLimit(quiet);
            mdb::testing::setReaderStartedHook({});
        });
        const int descriptors = openDescriptors();
        QString message;
        QCOMPARE(openFails(path, QString(), &message), db::ErrorKind::Other);
        QVERIFY(QFileInfo::exists(closed));
        QCOMPARE(message, QStringLiteral("前のバージョンのファイルを読むプログラム（varlo3-jetread）がデータを送り終えた後、"
                                         "1 秒たっても終了しないため、読み込みを中止しました。（copy.mdb）"));
        // Stopped and waited for; nothing of it left open.
        QVERIFY(reader > 0);
        QCOMPARE(::kill(reader, 0), -1);
        QCOMPARE(errno, ESRCH);
        QCOMPARE(openDescriptors(), descriptors);
    }

    // An exception that cuts the reading off, as the reader starts or in the middle of
    // its stream, leaves no reader running and none of its descriptors open.
    void anExceptionLeavesNoReaderBehind_data() {
        QTest::addColumn<bool>("midStream");
        QTest::newRow("as the reader starts") << false;
        QTest::newRow("in the middle of the stream") << true;
    }
    void anExceptionLeavesNoReaderBehind() {
        QFETCH(bool, midStream);
        struct CutOff {};
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        const FakeReader fake(dir, kTableHead + "; exec sleep 600");
        pid_t reader = -1;
        qint64 received = 0;
        mdb::testing::setReaderStartedHook([&](pid_t pid) {
            reader = pid;
            if (!midStream) throw CutOff{};
        });
        mdb::testing::setStreamHook([&](qint64 bytes) {
            received = bytes;
            throw CutOff{};
        });
        const auto restore = qScopeGuard([] {
            mdb::testing::setReaderStartedHook({});
            mdb::testing::setStreamHook({});
        });
        const int descriptors = openDescriptors();
        QVERIFY_THROWS_EXCEPTION(CutOff, mdb::openFile(path, QString()));
        QVERIFY(reader > 0);
        QCOMPARE(received > 0, midStream);
        QCOMPARE(::kill(reader, 0), -1);
        QCOMPARE(errno, ESRCH);
        QCOMPARE(openDescriptors(), descriptors);
    }

    // A process the reader starts (libmdb or a library it loads could) inherits the stream
    // and keeps it open. However the reading ends, stopped at a limit, cut off by the
    // program or by the reader's own end, that process ends with it: nothing of the
    // reader's process group remains, and a reader that sent its whole stream and ended
    // is read without waiting for its helper to let go of the stream.
    void whatTheReaderStartedEndsWithIt_data() {
        QTest::addColumn<QByteArray>("script");  // once the helper runs
        QTest::addColumn<int>("timeLimit");
        QTest::addColumn<int>("quietLimit");
        QTest::addColumn<bool>("cutOff");  // the program stops the reading (an exception)
        QTest::addColumn<QString>("says");  // empty: the file reads
        QTest::newRow("stopped at the quiet limit")
            << QByteArray("exec sleep 600") << 0 << 300 << false
            << QStringLiteral("読み込みが 1 秒間進まないため、読み込みを中止しました。");
        QTest::newRow("stopped at the time limit")
            << kTableHead + "; while :; do printf 'R\\002\\000\\000\\000v\\000' >&3 || exit; sleep 0.01; done" << 1
            << 20000 << false << QStringLiteral("読み込みが時間の上限（1 分）を超えたため、読み込みを中止しました。");
        QTest::newRow("stopped by the program") << QByteArray("exec sleep 600") << 0 << 20000 << true << QString();
        QTest::newRow("ends by itself after its whole stream")
            << kTableHead + "; printf 'R\\002\\000\\000\\000v\\000E' >&3" << 0 << 20000 << false << QString();
    }
    void whatTheReaderStartedEndsWithIt() {
        QFETCH(QByteArray, script);
        QFETCH(int, timeLimit);
        QFETCH(int, quietLimit);
        QFETCH(bool, cutOff);
        QFETCH(QString, says);
        struct CutOff {};
        QTemporaryDir dir;
        const QString path = copyOf(dir);
        // The helper holds the stream (descriptor 3) and standard error as the reader's
        // children inherit them, and writes its process id once it runs.
        const QString named = dir.filePath(QStringLiteral("helper"));
        const FakeReader fake(dir, QByteArray("sleep 600 & echo $! >'%1.new' && mv '%1.new' '%1'; " + script)
                                       .replace("%1", QFile::encodeName(named)));
        // What of the reader's group outlives the reader (the helper) comes to this
        // process, which can wait for it, rather than to the system's first process.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        pid_t reader = -1, helper = -1;
        int helperEnd = -1;
        mdb::testing::setReaderStartedHook([&](pid_t pid) {
            reader = pid;
            QDeadlineTimer guard(60000);
            while (!QFileInfo::exists(named) && !guard.hasExpired()) QThread::msleep(5);
            QFile f(named);
            if (f.open(QIODevice::ReadOnly)) helper = pid_t(f.readAll().trimmed().toInt());
            if (helper > 0) helperEnd = ::pidfd_open(helper, 0);
            if (cutOff) throw CutOff{};
        });
        const int time = mdb::testing::setTimeLimit(timeLimit);
        const int quiet = mdb::testing::setQuietLimit(quietLimit);
        const auto restore = qScopeGuard([&] {
            mdb::testing::setReaderStartedHook({});
            mdb::testing::setTimeLimit(time);
            mdb::testing::setQuietLimit(quiet);
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
            if (helperEnd >= 0) ::close(helperEnd);
            // A helper left running (the check below failed) goes with the test.
            if (helper > 0 && ::kill(helper, SIGKILL) == 0) ::waitpid(helper, nullptr, 0);
            while (reader > 0 && ::waitpid(-reader, nullptr, WNOHANG) > 0) {
            }
        });
        QStringList tables;
        QString message;
        bool cut = false;
        try {
            tables = mdb::openFile(path, QString())->tables();
        } catch (const db::Error& e) {
            message = e.description();
        } catch (const CutOff&) {
            cut = true;
        }
        QCOMPARE(cut, cutOff);
        if (says.isEmpty()) {
            QCOMPARE(message, QString());
            if (!cutOff) QCOMPARE(tables, QStringList{QStringLiteral("t")});
        } else {
            QVERIFY2(message.startsWith(QStringLiteral("前のバージョンのデータファイルを読み込めません。") + says),
                     qPrintable(message));
        }
        // The reader was waited for; its helper was killed with it by the program (the
        // wait below only keeps a helper left running from holding the test up; the
        // reader itself may have waited for it while it was being killed).
        QVERIFY(reader > 0);
        QCOMPARE(::kill(reader, 0), -1);
        QCOMPARE(errno, ESRCH);
        QVERIFY(helper > 0);
        QVERIFY(helperEnd >= 0);
        pollfd ended{helperEnd, POLLIN, 0};
        QVERIFY2(::poll(&ended, 1, 30000) == 1, "the reader's helper is still running");
        helper = -1;
        // Nothing of the reader's process group remains once what of it came to this
        // process (the helper, a sleep between rows), killed with it, has been waited for.
        while (::waitpid(-reader, nullptr, 0) > 0) {
        }
        QCOMPARE(errno, ECHILD);
        QCOMPARE(::kill(-reader, 0), -1);
        QCOMPARE(errno, ESRCH);
    }

    void resolvesPathsRegardlessOfCase() {
        QTemporaryDir dir;
        QDir d(dir.path());
        d.mkpath(QStringLiteral("VARLT"));
        d.mkpath(QStringLiteral("Care"));
        d.mkpath(QStringLiteral("care"));
        for (const QString& f : {QStringLiteral("VARLT/店A.MDB"), QStringLiteral("Main.mdb"),
                                 QStringLiteral("care/x.mdb"), QStringLiteral("Care/y.mdb")}) {
            QFile file(d.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString base = dir.path() + QLatin1Char('/');
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("varlt\\店A.mdb")), d.filePath("VARLT/店A.MDB"));
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("main.mdb")), d.filePath("Main.mdb"));
        // Spelt exactly wins over another case; otherwise the first by name.
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("care/x.mdb")), d.filePath("care/x.mdb"));
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("Care/y.mdb")), d.filePath("Care/y.mdb"));
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("CARE/y.mdb")), d.filePath("Care/y.mdb"));
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("varlt\\店B.mdb")), QString());
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("varlt\\..\\main.mdb")), QString());
        QCOMPARE(mdb::resolveCaseInsensitive(base, QStringLiteral("varlt\\\\店A.mdb")), QString());
    }

    // The in-memory installation the conversion's tests use: tables by folded
    // names, Null against empty, password and damage as for a real file.
    void fakeInstallationServesTables() {
        testsupport::FakePreviousInstallation old(QStringLiteral("VARLT"));
        old.catalogue().table(QStringLiteral("使用者"), {"使用者No", "使用者名", "ﾊﾟｽﾜｰﾄﾞ"},
                              {{"1", "店A", QString()}, {"2", "店B", "abc"}});
        old.customerFile(QStringLiteral("店A"))
            .table(QStringLiteral("ユーザー"), {"ユーザーID", "表示名"}, {{"3", "山田"}, {"5"}})
            .failOn(QStringLiteral("件名"));
        old.addDamagedFile(QStringLiteral("care/壊.mdb"));

        const QString cat = mdb::resolveCaseInsensitive(old.folder(), QStringLiteral("MAIN.MDB"));
        const auto catalogue = mdb::openPreviousVersionFile(cat);
        const QList<mdb::Row> users = catalogue->rows(u"使用者");
        QCOMPARE(users.size(), 2);
        QCOMPARE(users[0].text(u"ﾊﾟｽﾜｰﾄﾞ"), QString(""));
        QVERIFY(users[0].isNull(u"パスワード"));
        QCOMPARE(users[1].text(u"使用者名"), QStringLiteral("店B"));
        QVERIFY_THROWS_EXCEPTION(db::Error, users[0].text(u"備考"));
        QVERIFY_THROWS_EXCEPTION(db::Error, catalogue->rows(u"修理"));

        const QString a = mdb::resolveCaseInsensitive(old.folder(), QStringLiteral("varlt\\店A.mdb"));
        QVERIFY(!a.isEmpty());
        const auto file = mdb::openPreviousVersionFile(a);
        const QList<mdb::Row> rows = file->rows(u"ﾕｰｻﾞｰ");
        QCOMPARE(rows[0].text(u"ﾕｰｻﾞｰID"), QStringLiteral("3"));
        QVERIFY(rows[1].isNull(u"表示名"));
        QVERIFY_THROWS_EXCEPTION(db::Error, file->rows(u"件名"));

        QCOMPARE(openFails(a, QStringLiteral("wrong")), db::ErrorKind::WrongPassword);
        QCOMPARE(openFails(old.folder() + QStringLiteral("care/壊.mdb"), core::previousVersionPassword()),
                 db::ErrorKind::NotDatabase);
        QCOMPARE(openFails(old.folder() + QStringLiteral("varlt/無.mdb"), QString()),
                 db::ErrorKind::FileMissing);
    }
};
VARLO_TEST(MdbReaderTest)
#include "reader_test.moc"
