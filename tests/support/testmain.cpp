#include "support/testmain.h"

#include <QApplication>
#include <cstring>

#include "platform/ui/desktop.h"

namespace testsupport {
std::vector<Registration>& registry() {
    static std::vector<Registration> r;
    return r;
}
}  // namespace testsupport

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The tests see the program as it runs: Japanese whatever the machine's locale.
    ui::installDesktopConventions(app, QStringLiteral("ヴァルロ３"));
    const char* only = nullptr;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!only && argv[i][0] != '-') only = argv[i];
        else args.push_back(argv[i]);
    }
    int failed = 0;
    for (auto& reg : testsupport::registry()) {
        if (only && std::strcmp(only, reg.name) != 0) continue;
        auto obj = reg.make();
        failed += QTest::qExec(obj.get(), static_cast<int>(args.size()), args.data());
    }
    return failed == 0 ? 0 : 1;
}
