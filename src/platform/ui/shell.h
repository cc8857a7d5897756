#pragma once
// Leaving the program: the shell (files, web and mail addresses), help and the clipboard.
// While testing (testing.h) nothing is started: targets and help files are recorded.
#include <QProcessEnvironment>
#include <QString>
#include <functional>

namespace ui {

// Opens a target with the program the desktop has for it: a local file path, an
// http://, https:// or mailto: address (scheme in any letter case). Returns whether the
// desktop accepted it; the program does not report a failure.
bool shellOpen(const QString& target);

// Opens a compiled help file (.chm) with the desktop's help viewer (xchm when installed,
// otherwise whatever the desktop opens the file with; an .html file opens in the browser).
// A double click on a button, or a key held down, asks again within moments: the viewer
// starts once for such a burst of requests (each within the double-click interval of the
// one before), and the later ones return true.
bool showHelp(const QString& helpFile);

// The environment the help viewer starts in. xchm keeps its settings in the user's
// configuration folder and, where that folder is missing (as in a new account's home),
// reports the failed save again and again: the folder is made here, and where it cannot
// be made (no home, or one that cannot be written) the viewer is given a folder of its
// own in the temporary folder instead.
QProcessEnvironment helpViewerEnvironment();

namespace testing {
// The clock, in ms, that tells a burst of clicks or key repeats from requests a moment
// apart: the test's when set, else empty (the real monotonic time). testing::reset()
// clears it and forgets the requests made.
const std::function<qint64()>& inputClock();
void setInputClock(std::function<qint64()> nowMs);
void forgetHelpRequests();
}  // namespace testing

// The clipboard's plain text.
void setClipboardText(const QString& text);
QString clipboardText();

}  // namespace ui
