#pragma once
// What the person meets when a window opens and closes: the control a form has the
// focus in when it is shown, and where the activation and the focus go back to.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

#include "common/recordeditor.h"
#include "platform/ui/form.h"

namespace testsupport {

// Records, for every form shown while it lives, the form's class and the control that
// has the form's focus as it comes up.
class FocusAtShow : public QObject {
public:
    struct Seen {
        QString form;
        QPointer<QWidget> focus;
    };
    FocusAtShow() { qApp->installEventFilter(this); }
    ~FocusAtShow() override { qApp->removeEventFilter(this); }
    const QList<Seen>& seen() const { return seen_; }
    // The focus of the last showing of `form`; null when it was not shown or had none.
    QWidget* focusOf(const QString& form) const {
        for (auto it = seen_.crbegin(); it != seen_.crend(); ++it)
            if (it->form == form) return it->focus;
        return nullptr;
    }
    bool shown(const QString& form) const {
        for (const Seen& s : seen_)
            if (s.form == form) return true;
        return false;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* f = qobject_cast<ui::Form*>(o)) seen_.append({QString::fromLatin1(f->metaObject()->className()), f->focusWidget()});
        return QObject::eventFilter(o, e);
    }

private:
    QList<Seen> seen_;
};

// The shown form of class `form` (its class name); null when none is shown.
inline ui::Form* shownForm(const QString& form) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<ui::Form*>(w); f && f->isVisible() && QLatin1String(f->metaObject()->className()) == form)
            return f;
    return nullptr;
}

// A control a person types or chooses in: not a push or tool button, not a tab strip.
inline bool isField(const QWidget* w) {
    return w && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w) &&
           !qobject_cast<const QTabBar*>(w);
}

// Which control has the focus, for messages.
inline QString describe(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    QString name = w->objectName();
    for (const QWidget* p = w; name.isEmpty() && p; p = p->parentWidget()) name = p->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + name;
}

// The stops of Tab in `window` from the control that has the focus, as a person meets
// them, until the focus comes back to where it started (at most `limit` presses).
inline QList<QWidget*> tabStops(QWidget* window, int limit = 60) {
    QList<QWidget*> stops;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start || now->window() != window) break;
        stops << now;
    }
    return stops;
}

// Whether the control shows that it has the focus: it looks different with the focus
// than without it (the focus taken by another control of the window). A tab strip is
// looked at with its pages' control, whose captions may lie over it.
inline bool showsFocus(QWidget* control, QWidget* elsewhere) {
    QWidget* seen = qobject_cast<QTabBar*>(control) && control->parentWidget() ? control->parentWidget() : control;
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage with = seen->grab().toImage();
    elsewhere->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage without = seen->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    return with != without;
}

// Types text where the focus is, key by key (any characters).
inline void typeText(const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The first field of a record editor a person can type into.
inline QWidget* firstField(common::RecordEditor& f) {
    for (QWidget* w : f.fields())
        if (w->isEnabled() && w->isVisibleTo(&f)) return w;
    return nullptr;
}

// Opens `form` from the main window `window` as a person does: `key` with `modifiers` on
// its list, and for an editor of the settings form `settings`, its page `page` and its
// button `then`. The form comes up with the focus in a field, a record editor in the
// first field of its Enter order, and belongs to the window that opened it.
inline void checkOpensOnAField(QWidget* window, QWidget* list, int key, int modifiers, const QString& settings,
                               int page, const QString& then, const QString& form) {
    FocusAtShow watch;
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    ui::Form* opener = nullptr;
    if (!then.isEmpty()) {
        opener = shownForm(settings);
        QVERIFY(opener);
        opener->findChild<QTabWidget*>()->setCurrentIndex(page);
        QTest::mouseClick(opener->findChild<QPushButton*>(then), Qt::LeftButton);
    }
    QVERIFY2(watch.shown(form), qPrintable(form));
    QWidget* focused = watch.focusOf(form);
    QVERIFY2(isField(focused), qPrintable(describe(focused)));
    auto* f = qobject_cast<ui::Form*>(focused->window());
    QVERIFY(f);
    if (auto* editor = qobject_cast<common::RecordEditor*>(f)) QCOMPARE(focused, firstField(*editor));
    QCOMPARE(f->owner(), opener ? static_cast<QWidget*>(opener) : window);
    QCOMPARE(f->windowHandle()->transientParent(), f->owner()->windowHandle());
}

// From the focus in `window` now: the window is on its list `list`, Shift+Tab from the
// list reaches the index tree `tree`, every stop of Tab is a control the person can use,
// and every stop other than the lists and trees (which mark their own rows) shows that
// it has the focus.
inline void checkTabRing(QWidget* window, QWidget* list, QWidget* tree) {
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start);
    QList<QWidget*> ring{start};
    ring += tabStops(window);
    QStringList names;
    for (QWidget* s : ring) names << describe(s);
    QVERIFY2(ring.first() == list, qPrintable(names.join(" | ")));
    QVERIFY2(ring.last() == tree, qPrintable(names.join(" | ")));
    for (QWidget* s : ring) {
        QVERIFY2(s->isEnabled() && s->isVisible(), qPrintable(describe(s)));
        if (qobject_cast<QAbstractItemView*>(s)) continue;
        QVERIFY2(showsFocus(s, list), qPrintable(describe(s)));
    }
}

}  // namespace testsupport
