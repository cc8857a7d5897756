#pragma once
#include <QString>
#include <functional>

namespace common {

// How a side opens a data file into its main window while another file of the
// side may be open. The new file is opened before the old one is given up, so a
// failed open leaves the window working on the old file. The same file opened
// again (to change to or from exclusive use) has to be closed first; when the new
// open fails it is opened again as it was, and when even that fails the window is
// given up, so that it never stands over a closed connection.
struct FileSwap {
    bool wasOpen = false;        // a file of the side is open now
    QString openPath;            // ... its path, data name and mode
    QString openName;
    bool openExclusive = false;
    // Opens and upgrades a file on the side's connection; false after a reported failure.
    std::function<bool(const QString& name, const QString& path, bool exclusive)> openAndUpgrade;
    std::function<void()> closeOpenFile;  // the lists' recordsets and the connection
    std::function<void()> setAside;       // the open file's objects, kept for putBack
    std::function<void()> putBack;
    std::function<void()> releaseAside;
    std::function<void()> setUpWindow;    // after a successful open
    std::function<void()> giveUpWindow;   // neither file could be opened
};

// True when the file is open in the window.
bool openReplacing(const FileSwap& swap, const QString& name, const QString& path, bool exclusive);

}  // namespace common
