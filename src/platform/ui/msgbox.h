#pragma once
// Message boxes, input boxes, file dialogs and pop-up menus: everything that waits for
// the person. Each goes through the test seams of testing.h, so tests script the
// answers and read what was shown.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QMenu;
class QWidget;

namespace ui {

// Style of a message box: one button set plus at most one icon, added together,
// e.g. YesNo + Exclamation (52), YesNo + Question (36), OkCancel + Critical (17).
enum MsgStyle : int {
    OkOnly = 0,
    OkCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,  // the second button is the default (いいえ of はい／いいえ)
};
// The answer: the number of the button pressed.
enum MsgAnswer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Shows a message box over the active window and returns the button pressed
// (1 OK, 2 キャンセル, 6 はい, 7 いいえ). The first button is the default, or the second
// with DefaultButton2; so is a test's answer when none is scripted. Closing the
// box without a button answers キャンセル where there is one, else the default button.
// An empty title shows the application's display name.
int msgBox(const QString& prompt, int style = OkOnly, const QString& title = {});

// Input box with a prompt, OK and キャンセル. std::nullopt = キャンセル; an empty
// text = OK on an empty box.
std::optional<QString> inputBox(const QString& prompt, const QString& title = {},
                                const QString& defaultText = {});
// The same with the typed characters shown as "*".
std::optional<QString> passwordBox(const QString& prompt, const QString& title = {});

// File dialogs. filter is in Qt's form: "データ (*.mdb);;すべてのファイル (*)".
// std::nullopt / an empty list = キャンセル.
std::optional<QString> openFileName(const QString& caption, const QString& directory = {},
                                    const QString& filter = {});
QStringList openFileNames(const QString& caption, const QString& directory = {},
                          const QString& filter = {});
std::optional<QString> saveFileName(const QString& caption, const QString& directory = {},
                                    const QString& filter = {});
std::optional<QString> chooseFolder(const QString& caption, const QString& directory = {});

// Pops a menu up at a global position (default: the place a MenuPlace holds, else the
// pointer) and waits for a choice; the chosen action's triggered() runs as usual. Tests
// script the choice by text.
void popupMenu(QMenu& menu, std::optional<QPoint> globalPos = std::nullopt);

// While one lives, a menu popped up without a position opens at `globalPos` rather than
// at the pointer: a list asked for its menu from the keyboard has it open at its row.
class MenuPlace {
public:
    explicit MenuPlace(const QPoint& globalPos);
    ~MenuPlace();
    MenuPlace(const MenuPlace&) = delete;
    MenuPlace& operator=(const MenuPlace&) = delete;

private:
    std::optional<QPoint> outer_;
};

}  // namespace ui
