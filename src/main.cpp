#include <QApplication>

#include "platform/core/settings.h"
#include "platform/ui/desktop.h"
#include "conversion/convert.h"
#include "conversion/importframe.h"
#include "customer/records/kokyakuconnect.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"
#include "printing/kprint.h"
#include "repair/records/module3_masters.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varlo3"));
    // The program ends only when the main menu is closed, never because the
    // splash window gave way or a window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // Japanese whatever the machine's locale; titles exactly as the windows set them.
    ui::installDesktopConventions(app, QStringLiteral("ヴァルロ３"));
    core::ensureSettingsFile();
    // The main windows make themselves known to the open dialog, then each side's
    // records fill their window's hooks table (the windows know no dialog of their own).
    Module2::registerKokyakuWindow();
    Module3::registerCareWindow();
    Module2::registerKokyakuRecords();
    Module3::registerCareRecordWindows();
    // The print dialogs belong to printing, above both sides.
    printing::registerKokyakuPrint(kokyaku::hooks().print);
    // The menu's コンバート button opens the conversion window.
    conversion::registerConvertWindow();
    conversion::registerPreviousVersionImport();
    if (!Module1::Main()) return 0;
    const int rc = app.exec();
    Module1::releaseInstanceLock();
    return rc;
}
