#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHash>
#include <QKeyEvent>
#include <unordered_map>

#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"

namespace ui {

namespace {
std::unordered_map<std::type_index, QPointer<Form>>& defaults() {
    static std::unordered_map<std::type_index, QPointer<Form>> d;
    return d;
}
QList<Form*>& allForms() {
    static QList<Form*> forms;
    return forms;
}
void forgetDefault(Form* f) {
    auto& d = defaults();
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it->second == f) {
            d.erase(it);
            return;
        }
    }
}
}  // namespace

namespace detail {
Form* findDefault(std::type_index type) {
    auto& d = defaults();
    auto it = d.find(type);
    if (it == d.end()) return nullptr;
    Form* f = it->second.data();
    if (!f || !f->isLoaded()) {
        d.erase(it);
        return nullptr;
    }
    return f;
}
void registerDefault(std::type_index type, Form* form) { defaults()[type] = form; }
}  // namespace detail

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    allForms().append(this);
}

Form::~Form() {
    allForms().removeAll(this);
    forgetDefault(this);
    releaseOwners();
    endModal();
    if (keyPreview_ && qApp) qApp->removeEventFilter(this);
}

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    Form_Load();
}

bool Form::unload(UnloadMode mode) {
    if (!loaded_ || unloading_) return true;
    bool cancel = false;
    Form_QueryUnload(cancel, mode);
    if (cancel) return false;
    Form_Unload(cancel);
    if (cancel) return false;
    unloading_ = true;
    forgetDefault(this);
    for (Timer* t : findChildren<Timer*>()) t->setEnabled(false);
    hide();
    releaseOwners();
    endModal();
    Q_EMIT unloaded();
    deleteLater();
    return true;
}

void Form::showModal() {
    load();
    if (!isLoaded()) return;
    QPointer<Form> self(this);
    ++modalDepth_;
    if (testing::active()) {
        show();
        testing::detail::runModalHook(*this);
        if (self) --modalDepth_;
        return;
    }
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!self) return;
    loop_ = nullptr;
    --modalDepth_;
    setWindowModality(Qt::NonModal);
}

void Form::showModeless(const QList<QWidget*>& ownersToDisable) {
    load();
    if (!isLoaded()) return;
    for (QWidget* w : ownersToDisable) {
        if (!w || w == this) continue;
        w->setEnabled(false);
        disabledOwners_.append(w);
    }
    show();
    raise();
    activateWindow();
}

void Form::releaseOwners() {
    const auto owners = disabledOwners_;
    disabledOwners_.clear();
    for (const auto& w : owners)
        if (w) w->setEnabled(true);
}

void Form::endModal() {
    if (loop_) {
        loop_->quit();
        loop_ = nullptr;
    }
}

void Form::setKeyPreview(bool on) {
    if (on == keyPreview_) return;
    keyPreview_ = on;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

void Form::closeEvent(QCloseEvent* e) {
    if (unloading_ || unload(UnloadMode::CloseBox)) e->accept();
    else e->ignore();
}

void Form::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;  // minimising is not leaving the form
    releaseOwners();
    endModal();
}

void Form::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (loaded_ && !unloading_) Form_Resize();
}

bool Form::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && loaded_ && !unloading_) Form_Activate();
    return QWidget::event(e);
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || redispatching_ || !keyPreview_ || !isLoaded())
        return QWidget::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || !isEnabled()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) return false;

    KeyArgs args{ke->key(), ke->modifiers(), ke->text()};
    QPointer<Form> self(this);
    QPointer<QWidget> target(w);
    Form_KeyDown(args);
    if (!self || !target) return true;
    if (!args.text.isEmpty()) {
        Form_KeyPress(args);
        if (!self || !target) return true;
    }
    return detail::deliverRest(target, ke, args, redispatching_, true);
}

void unloadAll() {
    const auto forms = allForms();
    for (Form* f : forms) {
        QPointer<Form> p(f);
        if (!p || !p->isLoaded()) continue;
        // Unconditional: no handler is asked.
        p->unloading_ = true;
        forgetDefault(p);
        for (Timer* t : p->findChildren<Timer*>()) t->setEnabled(false);
        p->hide();
        p->releaseOwners();
        p->endModal();
        p->deleteLater();
    }
    defaults().clear();
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace ui
