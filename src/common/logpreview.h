#pragma once
// The floating log preview of a main window (both sides): a borderless window
// with one log entry in a read-only text box. It can stay above every other
// window, be moved with the mouse, remember its position and size in the side's
// settings row, copy its selection, and it closes on a double click. What
// differs by side (which settings, which writers) comes in as LogPreviewSettings.
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/ui/form.h"

class QAction;
class QMenu;
class QPlainTextEdit;

namespace common {

class SideFile;

// The preview's text for one log entry: its date and recorder in brackets, a line
// "【 ロ グ 】", then the log itself.
QString logPreviewText(const QString& date, const QString& writer, const QString& log);

struct LogPreviewSettings {
    SideFile* file = nullptr;              // the side's file: the preview goes with it
    std::function<bool()> onTop;           // ログプレ手前 is not 0
    std::function<QRect()> geometryTwips;  // stored left, top, width, height
    std::function<bool(double left, double top, double width, double height)> savePosition;
    std::function<bool()> toggleOnTop;     // flips ログプレ手前 and stores it
    // The log list the window opens beside while no position is stored (optional).
    std::function<QWidget*()> beside;
};

class LogPreview : public ui::Form {
    Q_OBJECT
public:
    explicit LogPreview(LogPreviewSettings settings);

    QPlainTextEdit* rogu;
    QMenu* RightMenu;
    QAction* Rcopy;
    QAction* temae;
    QAction* ichi;
    QAction* Fmove;

    // The window follows the pointer while MoveMode is set; StartX, StartY (twips within
    // the text) are where the menu was last opened with the right button.
    bool MoveMode = false;
    double StartX = 0, StartY = 0;

    void setText(const QString& text);
    bool staysOnTop() const;

    void Rcopy_Click();
    void temae_Click();
    void ichi_Click();
    void Fmove_Click();
    void SaveMousePos(double x, double y);
    void MoveByMouse(double x, double y);
    // Opens the pop-up menu; fromMouse: opened with the right button at (x, y).
    void openMenu(bool fromMouse, double x = 0, double y = 0);

protected:
    void Form_Load() override;
    void Form_Resize() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyOnTop();
    void placeBesideList();
    void copySelection();
    LogPreviewSettings settings_;
};

}  // namespace common
