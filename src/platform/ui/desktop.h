#pragma once
// The program as a Japanese desktop program on Linux, whatever the machine's locale.
//
//   ui::installDesktopConventions(app, QStringLiteral("ヴァルロ３"));   // once, in main
//
// - Qt's own Japanese translations (standard buttons はい／いいえ／キャンセル, the file
//   dialog's words) and a Japanese default locale, so date pickers, calendars and the
//   file dialog show Japanese month and day names under C.UTF-8 or an English locale;
// - the Windows font names of the designs mapped to the installed IPA fonts;
// - a visible focus ring on every push button (picture buttons included);
// - the program's title for message and input boxes; window titles are left exactly as
//   the forms set them (no program name appended by the toolkit).
// - a double click is two presses on one control: where its first press went to another
//   control or window (the one clicked made way for a list, whose row the second press
//   then hit), the control gets the second press as a press, never as a double click.
#include <QString>
#include <functional>

class QApplication;
class QWidget;

namespace ui {

void installDesktopConventions(QApplication& app, const QString& programTitle);

// The title message and input boxes get when their caller gives none.
QString programTitle();

// The filter of a file dialog that shows every file.
QString allFilesFilter();

// The width, in twips, that a list or tree cell needs to show text whole in the
// widget's own font (margins included).
int cellWidthTwips(const QWidget* widget, const QString& text);

// Runs long work (compaction, merging, importing ...) while a progress window with the
// caption and text stays up and the program's windows are still painted; nothing can be
// clicked meanwhile. The work runs on a worker thread and must not touch widgets; an
// exception it throws is thrown again here. With showAfterMs the window comes up only
// once the work has run that long (work that ends sooner shows none). While testing
// (testing.h) the work runs directly, without a window.
void runLongWork(const QString& caption, const QString& text, const std::function<void()>& work, int showAfterMs = 0);

}  // namespace ui
