/*
 * Asks the person through modal message boxes, text prompts, file dialogs and pop-up menus, and
 * hands the choice back as plain values. Before showing anything, every path checks
 * testing::active(): when it holds, the answer comes from the test script or a fallback and the
 * request is recorded, with no window run. Otherwise a dialog is built on the stack over
 * currentWindow(), run to its end and its result translated. The one piece of shared state is the
 * current menu position, which MenuPlace objects set and put back and popupMenu reads.
 */
#include "platform/ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/desktop.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"

namespace ui {

namespace {

QString titleOr(const QString& title) {
    return title.isEmpty() ? programTitle() : title;
}

// The buttons of a style's set, in order; the first is the default.
QList<int> buttonsOf(int style) {
    // The low three bits carry the button set, so icon and default flags drop out: 52 & 7 is 4,
    // YesNo. Values without a case give a lone Ok, so the list is never empty and callers may use
    // first().
    switch (style & 7) {
    case OkCancel: return {Ok, Cancel};
    case YesNoCancel: return {Yes, No, Cancel};
    case YesNo: return {Yes, No};
    default: return {Ok};
    }
}

QMessageBox::StandardButton standardOf(int answer) {
    switch (answer) {
    case Ok: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The text prompt behind inputBox and passwordBox. In a test without a scripted input it answers
// defaultText, as if OK were pressed at once.
std::optional<QString> askText(const QString& prompt, const QString& title,
                               const QString& defaultText, bool masked) {
    if (testing::active()) {
        testing::Input in{prompt, titleOr(title), defaultText, masked, defaultText};
        if (auto scripted = testing::detail::takeInput()) in.answer = *scripted;
        testing::detail::recordInput(in);
        return in.answer;
    }
    HandsKeyboardOver<QDialog> dlg(currentWindow());
    dlg.setWindowTitle(titleOr(title));
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(prompt, &dlg);
    label->setWordWrap(true);
    // Wide enough for the prompt's longest line (within reason), so that it wraps only
    // where it must.
    int promptWidth = 0;
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        promptWidth = std::max(promptWidth, label->fontMetrics().horizontalAdvance(line) + 8);
    // A longest line of 400 pixels gives 408, an empty prompt the floor of 280, and one of 700
    // stops at 560 and wraps.
    label->setMinimumWidth(std::clamp(promptWidth, 280, 560));
    auto* edit = new QLineEdit(defaultText, &dlg);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
        // With input methods off, keys go straight into the field, with no composition text in
        // between.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The default text starts selected, so typing replaces it.
    edit->selectAll();
    edit->setFocus();
    // Escape and closing the window reject the dialog too, so they give std::nullopt just as
    // Cancel does.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

// A file dialog big enough for its columns: the name column takes the width the size,
// type and date columns leave, and those are as wide as their values.
QStringList runFileDialog(QFileDialog::AcceptMode accept, QFileDialog::FileMode mode, const QString& caption,
                          const QString& directory, const QString& filter) {
    HandsKeyboardOver<QFileDialog> dlg(currentWindow(), caption, directory, filter);
    dlg.setAcceptMode(accept);
    dlg.setFileMode(mode);
    if (mode == QFileDialog::Directory) dlg.setOption(QFileDialog::ShowDirsOnly);
    QSize size(900, 560);
    // At most nine tenths of the free screen area in each direction: 800 x 600 free gives 720 x
    // 540.
    if (const QScreen* s = dlg.screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    dlg.resize(size);
    for (QTreeView* tree : dlg.findChildren<QTreeView*>()) {
        QHeaderView* h = tree->header();
        // A stretching last section would take the spare width meant for column 0.
        h->setStretchLastSection(false);
        for (int c = 1; c < h->count(); ++c) h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        if (h->count() > 0) h->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles();
}

// The outer optional tells whether a test is running, not whether a file was chosen: std::nullopt
// sends the caller on to the real dialog, while a present but empty list means cancelled.
std::optional<QStringList> scriptedFiles(testing::FileDialogKind kind, const QString& caption,
                                         const QString& dir, const QString& filter) {
    if (!testing::active()) return std::nullopt;
    // Records the filter the real dialog would get: an empty one becomes allFilesFilter(), except
    // for folders, where it stays empty.
    testing::FileRequest r{kind, caption, dir, kind == testing::FileDialogKind::Folder || !filter.isEmpty() ? filter : allFilesFilter(), {}};
    if (auto a = testing::detail::takeFiles()) r.answer = *a;
    testing::detail::recordFileRequest(r);
    return r.answer;
}

}  // namespace

namespace {
int defaultOf(const QList<int>& buttons, int style) {
    // DefaultButton2 has no effect on a one-button box. YesNo + DefaultButton2 (260) gives No.
    return (style & DefaultButton2) && buttons.size() > 1 ? buttons.at(1) : buttons.first();
}
}  // namespace

int msgBox(const QString& prompt, int style, const QString& title) {
    const QList<int> buttons = buttonsOf(style);
    if (testing::active()) {
        int answer = defaultOf(buttons, style);
        // A box with one button takes nothing from the script, so tests script only boxes that
        // offer a choice.
        if (buttons.size() > 1) {
            if (auto scripted = testing::detail::takeAnswer()) {
                if (buttons.contains(*scripted)) answer = *scripted;
                else
                    qWarning("ui::msgBox: scripted answer %d is not a button of style %d; "
                             "answering the default button",
                             *scripted, style);
            }
        }
        testing::detail::recordMessage({prompt, style, titleOr(title), answer});
        return answer;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Exclamation (48) has the bits of both Critical (16) and Question (32), so the masked value
    // is compared whole, not bit by bit.
    switch (style & 0x70) {
    case Critical: icon = QMessageBox::Critical; break;
    case Question: icon = QMessageBox::Question; break;
    case Exclamation: icon = QMessageBox::Warning; break;
    case Information: icon = QMessageBox::Information; break;
    }
    HandsKeyboardOver<QMessageBox> box(icon, titleOr(title), prompt, QMessageBox::NoButton,
                    currentWindow());
    for (int b : buttons) box.addButton(standardOf(b));
    box.setDefaultButton(standardOf(defaultOf(buttons, style)));
    // A set with Cancel may also hold No, so Escape is tied to Cancel explicitly; on a lone button
    // Escape presses that button.
    if (buttons.contains(Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1) box.setEscapeButton(standardOf(buttons.first()));
    box.exec();
    auto* clicked = box.clickedButton();
    // Qt's button values differ from MsgAnswer's, so the clicked button is matched back to its
    // number through standardOf().
    for (int b : buttons)
        if (clicked && box.button(standardOf(b)) == clicked) return b;
    return buttons.contains(Cancel) ? Cancel : buttons.first();
}

std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                const QString& defaultText) {
    return askText(prompt, title, defaultText, false);
}

std::optional<QString> passwordBox(const QString& prompt, const QString& title) {
    // The default is empty, so a test that scripts nothing gets an empty text, not std::nullopt.
    return askText(prompt, title, {}, true);
}

std::optional<QString> openFileName(const QString& caption, const QString& directory,
                                    const QString& filter) {
    if (auto s = scriptedFiles(testing::FileDialogKind::Open, caption, directory, filter)) {
        if (s->isEmpty()) return std::nullopt;
        return s->first();
    }
    const QStringList chosen = runFileDialog(QFileDialog::AcceptOpen, QFileDialog::ExistingFile, caption, directory,
                                             filter.isEmpty() ? allFilesFilter() : filter);
    // value(0) yields an empty string for the empty list of a cancelled dialog, where first() must
    // not be called.
    const QString f = chosen.value(0);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

QStringList openFileNames(const QString& caption, const QString& directory, const QString& filter) {
    // Cancelling needs no std::nullopt here, since the empty list already says it.
    if (auto s = scriptedFiles(testing::FileDialogKind::OpenMany, caption, directory, filter))
        return *s;
    return runFileDialog(QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, caption, directory,
                         filter.isEmpty() ? allFilesFilter() : filter);
}

std::optional<QString> saveFileName(const QString& caption, const QString& directory,
                                    const QString& filter) {
    if (auto s = scriptedFiles(testing::FileDialogKind::Save, caption, directory, filter)) {
        if (s->isEmpty()) return std::nullopt;
        return s->first();
    }
    // AnyFile lets the person name a file that does not exist yet.
    const QStringList chosen = runFileDialog(QFileDialog::AcceptSave, QFileDialog::AnyFile, caption, directory,
                                             filter.isEmpty() ? allFilesFilter() : filter);
    const QString f = chosen.value(0);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> chooseFolder(const QString& caption, const QString& directory) {
    if (auto s = scriptedFiles(testing::FileDialogKind::Folder, caption, directory, {})) {
        if (s->isEmpty()) return std::nullopt;
        return s->first();
    }
    const QString f = runFileDialog(QFileDialog::AcceptOpen, QFileDialog::Directory, caption, directory, {}).value(0);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

namespace {
// Returned by reference so that MenuPlace can change it; empty while no MenuPlace lives.
std::optional<QPoint>& menuPlace() {
    static std::optional<QPoint> place;
    return place;
}
}  // namespace

// outer_ is initialised before the body overwrites the place, so nested objects restore correctly:
// with (10, 10) outside and (50, 80) inside, the inner one's end brings back (10, 10). They must
// end in reverse order of creation, as locals do.
MenuPlace::MenuPlace(const QPoint& globalPos) : outer_(menuPlace()) { menuPlace() = globalPos; }
MenuPlace::~MenuPlace() { menuPlace() = outer_; }

void popupMenu(QMenu& menu, std::optional<QPoint> globalPos) {
    // Settled before the test branch, so a test records the spot where the menu would open.
    const QPoint at = globalPos ? *globalPos : menuPlace().value_or(QCursor::pos());
    if (!testing::active()) {
        menu.exec(at);
        return;
    }
    testing::Popup p;
    p.menuName = menu.objectName();
    p.at = at;
    for (QAction* a : menu.actions())
        if (a->isVisible()) p.items.push_back({a->text(), a->isEnabled(), a->isSeparator()});
    QAction* chosen = nullptr;
    // No scripted choice, or an empty one, leaves the menu dismissed with nothing triggered.
    if (auto choice = testing::detail::takeMenuChoice(); choice && !choice->isEmpty()) {
        // Only an entry the person could click matches, by its full text including any & mnemonic
        // mark. If several match, the last wins.
        for (QAction* a : menu.actions())
            if (a->isVisible() && !a->isSeparator() && a->isEnabled() && a->text() == *choice)
                chosen = a;
        if (chosen) p.chosen = chosen->text();
    }
    // Recorded before triggering, because the action's handler may open boxes that record
    // themselves; this keeps the records in the order shown.
    testing::detail::recordPopup(p);
    if (chosen) chosen->trigger();
}

}  // namespace ui
