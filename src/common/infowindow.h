#pragma once
// What the floating information windows of both sides (a customer, a repair)
// share: the pop-up menu over their value fields (copy one field to the
// clipboard, save the window's position), their keys (any key without Shift,
// Ctrl or Alt closes the window; F6 opens the side's search dialog) and the
// stepping through the main window's list from the window's tab strip.
#include <QLabel>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/ui/form.h"

class QAction;
class QMenu;

namespace common {

class PagedList;

struct FieldCopyConfig {
    QString menuName;  // the menu's object name (KyakuJohoCopy, CareJohoCopy)
    QString copyName;  // the copy item's object name (KyakuCopy, CareCopy)
    QString copyCaption;  // its caption until the first showing
    // Stores the window's left and top edges (twips) in the settings row and in memory.
    std::function<bool(double left, double top)> savePosition;
};

// The field menu of an information window: a right press on value label i shows
// the item caption(i) & " の内容をコピー" and "位置保存".
class FieldCopyMenu : public QObject {
    Q_OBJECT
public:
    FieldCopyMenu(QWidget* window, FieldCopyConfig config);

    // Value label `value` is field `index`; its name on the menu comes from `caption`.
    void attach(int index, QLabel* value, QLabel* caption);

    QMenu* menu;
    QAction* copy;  // "... の内容をコピー"
    QAction* ichi;  // "位置保存"
    int JohoCopyIndex = -1;

    // A right press on field `index` (other buttons do nothing).
    void mouseDown(int index, Qt::MouseButton button);
    void copy_Click();
    void ichi_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* window_;
    FieldCopyConfig cfg_;
    QList<QLabel*> values_, captions_;
};

// The window's key preview: a key without Shift, Ctrl and Alt unloads the window;
// F6 then opens the search dialog (also with a modifier, the window staying open).
// The key is kept from the control when the window closed.
void infoWindowKeyDown(ui::Form& window, ui::KeyArgs& key, const std::function<void()>& openSearch);

// Up or Down with a modifier on the window's tab strip: steps the main window's
// list as its own arrow keys do, without the list's own follow-up (detail timers).
// True when the window must follow the new selection (also when nothing moved);
// false when the key is no step (another key, an empty list, Shift alone on a list
// shown whole).
bool infoWindowStep(PagedList* list, const ui::KeyArgs& key);

}  // namespace common
