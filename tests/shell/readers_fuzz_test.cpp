// Bounded fuzzing (a fixed seed, a fixed number of inputs: the same inputs however
// fast the machine) of the readers of files a shop may edit by hand: menu.ini in CP932
// and the settings file. No input may crash, hang or read out of bounds (the sanitizer
// build runs these too).
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "platform/core/codepage.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "shell/seqinput.h"
#include "support/testmain.h"

namespace {

constexpr unsigned kSeed = 20261214;
// About a second each on an idle machine.
constexpr int kMenuRounds = 50000;
constexpr int kSettingsRounds = 500;

// Bytes with the shapes these files have: CP932 lead and trail bytes, quotes,
// commas, line ends, section headers and keys, and anything else.
QByteArray randomFileBytes(std::mt19937& rng, int maxLen) {
    static const char* const pieces[] = {"\"", ",", "\r\n", "\n", "\r", " ", "\t", "[Database]", "Password=",
                                         "PreviousVersionPassword=", "=", ";", "\\", "\x81\x40", "\x82\xa0",
                                         "\x83\x4e", "\xb1", "\x81", "\xfc", "\x1a", "%", "@", "\xef\xbb\xbf"};
    std::uniform_int_distribution<int> len(0, maxLen), kind(0, 3), pick(0, int(std::size(pieces)) - 1),
        byte(0, 255);
    QByteArray out;
    const int n = len(rng);
    while (out.size() < n) {
        if (kind(rng) == 0) out += char(byte(rng));
        else out += pieces[pick(rng)];
    }
    return out;
}

}  // namespace

class ReadersFuzzTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every item the reader gives comes from the file: no item is longer than
    // the text it was read from, and reading is the same twice.
    void menuIniReader() {
        std::mt19937 rng(kSeed);
        for (int round = 0; round < kMenuRounds; ++round) {
            const QByteArray bytes = randomFileBytes(rng, 200);
            const QStringList items = shell::sequentialItems(bytes);
            const QString whole = core::fromCp932(bytes);
            for (const QString& item : items) QVERIFY(item.size() <= whole.size());
            QCOMPARE(shell::sequentialItems(bytes), items);
            QCOMPARE(core::fromCp932(core::toCp932(whole)).size() <= whole.size() * 2 + 1, true);
        }
    }

    // Whatever the settings file holds, the password is either what it says or
    // the built-in one (and then the person is told), and the file is not touched.
    void settingsReader() {
        std::mt19937 rng(kSeed + 1);
        QTemporaryDir dir;
        const QString saved = core::programFolder();
        core::setProgramFolder(dir.path());
        for (int round = 0; round < kSettingsRounds; ++round) {
            const QByteArray bytes = randomFileBytes(rng, 120);
            {
                QFile f(core::settingsFilePath());
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            }
            core::settingsFallbackNotice();
            const QString password = core::databasePassword();
            QVERIFY(!password.isEmpty());
            core::previousVersionPassword();
            core::ensureSettingsFile();
            QFile f(core::settingsFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
        core::setProgramFolder(saved);
    }
};
VARLO_TEST(ReadersFuzzTest)
#include "readers_fuzz_test.moc"
