#pragma once
// Leaving the program: the shell (files, web and mail addresses), help and the clipboard.
// While testing (testing.h) nothing is started: targets and help files are recorded.
#include <QProcessEnvironment>
#include <QString>

namespace ui {

// Both functions below start another program. A double click on a button, or a key
// held down, asks again within moments: the program starts once for such a burst of
// requests for the same target (each within the double-click interval of the one
// before, on the clock of clock.h), and the later ones return true.

// Opens a target with the program the desktop has for it: a local file path, an
// http://, https:// or mailto: address (scheme in any letter case). Returns whether the
// desktop accepted it; the program does not report a failure.
bool shellOpen(const QString& target);

// Opens a compiled help file (.chm) with the desktop's help viewer (xchm when installed,
// otherwise whatever the desktop opens the file with; an .html file opens in the browser).
bool showHelp(const QString& helpFile);

// The environment the help viewer starts in. xchm keeps its settings in the user's
// configuration folder and, where that folder is missing (as in a new account's home),
// reports the failed save again and again: the folder is made here, and where it cannot
// be made (no home, or one that cannot be written) the viewer is given a folder of its
// own in the temporary folder instead.
QProcessEnvironment helpViewerEnvironment();

namespace testing {
// Forgets the requests made, so that the next one starts a program whatever came
// before (testing::reset() does this).
void forgetLaunchRequests();
}  // namespace testing

// The clipboard's plain text.
void setClipboardText(const QString& text);
QString clipboardText();

}  // namespace ui
