#include "support/testmain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/mdb/reader.h"
#include "platform/ui/desktop.h"
#include "support/privatehome.h"
#include "support/privatemounts.h"
#include "support/xdesktop.h"

namespace testsupport {
std::vector<Registration>& registry() {
    static std::vector<Registration> r;
    return r;
}
}  // namespace testsupport

namespace {
// Windows are tried on the smallest screen the program is made for: the offscreen
// platform gets one screen of 1280 x 800 at 96 dpi (its own default is 800 x 600),
// the primary one. Two more screens, far from the first so that no window reaches them
// unless moved there (support/screens.h), try windows on a larger desktop (1600 x 1000)
// and on a small one (1024 x 768).
// A child process of a test inherits its parent's screens (the variable names them): only
// the first process makes the folder, so that a child that ends without cleaning up (by
// _Exit, or killed) leaves none behind.
void offscreenAt1280x800(std::optional<QTemporaryDir>& dir) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    dir.emplace();
    if (!dir->isValid()) return;
    const QString path = dir->filePath(QStringLiteral("screen.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
               {"name": "wide", "x": 8000, "y": 0, "width": 1600, "height": 1000,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
               {"name": "small", "x": 16000, "y": 0, "width": 1024, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}
}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: a mount namespace can only be entered by a process of one.
    testsupport::enterPrivateMountsIfAsked();
    // Before anything reads HOME, the XDG folders or TMPDIR: the executable's own ones.
    testsupport::enterPrivateHome();
    // A desktop of the tests' own when the executable is asked to run on one.
    testsupport::startXDesktop();
    std::optional<QTemporaryDir> screenDir;
    offscreenAt1280x800(screenDir);
    QApplication app(argc, argv);
    // The tests see the program as it runs: Japanese whatever the machine's locale.
    ui::installDesktopConventions(app, QStringLiteral("ヴァルロ３"));
    // The previous version's reader lies in the built program's folder, not beside
    // the test executables.
    if (const QString folder = qEnvironmentVariable("VARLO_PROGRAM_DIR"); !folder.isEmpty())
        mdb::testing::setReaderProgram(folder + QStringLiteral("/varlo3-jetread"));
    const char* only = nullptr;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!only && argv[i][0] != '-') only = argv[i];
        else args.push_back(argv[i]);
    }
    // VARLO_TEST_TIMES_DIR: each class also writes its functions' times there (JUnit XML,
    // one file per class and process), for tools/loadtest's list of the slowest functions;
    // the text on standard output stays as it is.
    const QString timesDir = qEnvironmentVariable("VARLO_TEST_TIMES_DIR");
    const QByteArray exe = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit();
    // A class asked for that the executable does not hold (a typing slip, or a function
    // named where the class goes) would run nothing and pass: it fails, naming what it
    // holds.
    if (only && std::none_of(testsupport::registry().begin(), testsupport::registry().end(),
                             [only](const testsupport::Registration& reg) { return std::strcmp(only, reg.name) == 0; })) {
        QByteArray classes;
        for (const auto& reg : testsupport::registry()) classes += QByteArray(classes.isEmpty() ? "" : ", ") + reg.name;
        std::fprintf(stderr, "%s: no test class \"%s\"; its classes: %s (functions are named after their class: %s Class function ...)\n",
                     exe.constData(), only, classes.constData(), exe.constData());
        return 1;
    }
    int failed = 0;
    for (auto& reg : testsupport::registry()) {
        if (only && std::strcmp(only, reg.name) != 0) continue;
        std::vector<char*> classArgs = args;
        QByteArray timesOut, textOut = "-,txt", dashO = "-o";
        if (!timesDir.isEmpty()) {
            timesOut = QFile::encodeName(timesDir) + '/' + exe + '.' + reg.name + '.' +
                       QByteArray::number(QCoreApplication::applicationPid()) + ".xml,junitxml";
            for (QByteArray* a : {&dashO, &timesOut, &dashO, &textOut}) classArgs.push_back(a->data());
        }
        auto obj = reg.make();
        failed += QTest::qExec(obj.get(), static_cast<int>(classArgs.size()), classArgs.data());
    }
    return failed == 0 ? 0 : 1;
}
