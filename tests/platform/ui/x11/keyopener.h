#pragma once
// The person opens a form with a key (F2) of the window that has the keys, as the
// program's windows open their editors: the form is shown, over the owners it greys, in
// answer to a key the program has read, so that what the program asks of the window
// manager for it carries the time of the person's press, as in the program.
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/ui/form.h"

namespace x11test {

constexpr quint32 kF2 = 0xffbf;

class KeyOpener : public QObject {
public:
    // As a window's key preview does: the program's watch of the person's presses still
    // sees the key first.
    KeyOpener() {
        qApp->installEventFilter(this);
        ui::detail::watchPressesFirst();
    }
    ~KeyOpener() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    // The next F2 the program reads shows `form` over `owners`; or, `modal`, as a window
    // that blocks the program's other windows (as a message box does).
    void next(ui::Form* form, const QList<QWidget*>& owners = {}, bool modal = false) {
        form_ = form;
        owners_ = owners;
        modal_ = modal;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !e->spontaneous() || !form_ ||
            static_cast<QKeyEvent*>(e)->key() != Qt::Key_F2)
            return QObject::eventFilter(watched, e);
        const QPointer<ui::Form> form = form_;
        form_ = nullptr;
        if (modal_) {
            form->load();
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
            form->activateWindow();
        } else {
            form->showModeless(owners_);
        }
        return true;
    }

private:
    QPointer<ui::Form> form_;
    QList<QWidget*> owners_;
    bool modal_ = false;
};

}  // namespace x11test
