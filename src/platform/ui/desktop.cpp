#include "platform/ui/desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <exception>
#include <memory>

#include "platform/ui/fonts.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

namespace ui {

namespace {

QString& title() {
    static QString t = QStringLiteral("ヴァルロ３");
    return t;
}

// The platform's style with focus marks that can be seen on every control that takes
// the focus: a two-pixel ring in the highlight colour inside the focused push button,
// also on buttons that show only a picture; a dotted frame in the control's own text
// colour around the caption of a check box, an option button or a tab (so that it shows
// as well on the dark bars of the main windows as on a dialog); a ring around a focused
// scroll bar or tool button.
class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus) || !(option->state & State_Enabled))
            return;
        ring(option->rect.adjusted(2, 2, -2, -2), option->palette.color(QPalette::Active, QPalette::Highlight),
             painter);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPalette::ColorRole role = widget ? widget->foregroundRole() : QPalette::WindowText;
        painter->save();
        QPen pen(option->palette.color(role), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if ((control != CC_ScrollBar && control != CC_ToolButton) || !(option->state & State_HasFocus) ||
            !(option->state & State_Enabled))
            return;
        ring(option->rect.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Active, QPalette::Highlight),
             painter);
    }

private:
    static void ring(const QRect& r, const QColor& colour, QPainter* painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colour, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
    }
};

// Keeps a progress window up while its work runs: no Escape, no close box.
class KeepOpen : public QObject {
public:
    using QObject::QObject;
    bool running = true;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!running) return false;
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)
            return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        return QObject::eventFilter(o, e);
    }
};

// Takes no click or key anywhere while long work runs before its window is up (the
// window, modal, does that once shown): nothing may reach the work's data meanwhile.
class NoInput : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(o, e);
        }
    }
};

// A double click is two presses on one control, as the desktop counts it. Qt joins two
// presses that come quickly at one point of the screen into a double click even where the
// first went to another window: a click on the main menu's button that made way for the
// list of data files reached that list, with its second press, as a double click on the
// row now under the pointer, and opened a file nobody chose. A double click whose first
// press went to another control (or to one since gone) reaches its control as what it is
// there, a press. Only the window system's presses count, as the control under the
// pointer gets them: Qt hands the controls around it copies of its own.
class OneControlDoubleClicks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!e->spontaneous() || !watched->isWidgetType()) return QObject::eventFilter(watched, e);
        auto* control = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::MouseButtonPress) {
            pressed_ = control;
        } else if (e->type() == QEvent::MouseButtonDblClick && pressed_ != control) {
            pressed_ = control;
            const auto* second = static_cast<QMouseEvent*>(e);
            QMouseEvent press(QEvent::MouseButtonPress, second->position(), second->scenePosition(),
                              second->globalPosition(), second->button(), second->buttons(), second->modifiers(),
                              second->pointingDevice());
            press.setTimestamp(second->timestamp());
            QCoreApplication::sendEvent(control, &press);
            // Handled: the press has been offered to the control and the ones around it.
            e->accept();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QWidget> pressed_;
};

bool loadTranslation(QApplication& app, const QString& name) {
    auto* tr = new QTranslator(&app);
    if (!tr->load(QLocale(QLocale::Japanese, QLocale::Japan), name, QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    return QCoreApplication::installTranslator(tr);
}

}  // namespace

void installDesktopConventions(QApplication& app, const QString& programTitle) {
    title() = programTitle;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    installFontSubstitutions();
    installJapaneseTranslations(app);
    loadTranslation(app, QStringLiteral("qt"));
    app.setStyle(new FocusRingStyle);
    // Installed before the forms' watch of the person's presses (a filter installed later
    // runs first), so that the watch sees such a second press as it came and counts it.
    app.installEventFilter(new OneControlDoubleClicks(&app));
}

QString programTitle() { return title(); }

QString allFilesFilter() { return QStringLiteral("すべてのファイル (*)"); }

int cellWidthTwips(const QWidget* widget, const QString& text) {
    const QFontMetrics fm(widget->font());
    // A cell's text has the style's margin on both sides, and a little air.
    const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return pxToTwips(fm.horizontalAdvance(text) + 2 * margin + 8);
}

void runLongWork(const QString& caption, const QString& text, const std::function<void()>& work, int showAfterMs) {
    const bool testingNow = testing::active();
    if (testingNow && !testing::longWorkAside()) {
        work();
        return;
    }
    std::unique_ptr<QProgressDialog> progress;
    KeepOpen keep;
    NoInput noInput;
    if (showAfterMs > 0 && !testingNow) qApp->installEventFilter(&noInput);
    bool shown = false;
    const auto show = [&] {
        if (shown) return;
        shown = true;
        if (testingNow) {
            testing::recordLongWorkWindow(text);
            return;
        }
        progress = std::make_unique<HandsKeyboardOver<QProgressDialog>>(text, QString(), 0, 0, currentWindow());
        progress->setWindowTitle(caption);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setCancelButton(nullptr);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
        progress->installEventFilter(&keep);
        progress->show();
        qApp->removeEventFilter(&noInput);
        QApplication::processEvents();
    };
    QElapsedTimer clock;
    clock.start();
    const auto longEnough = [&] {
        const std::function<qint64()>& test = testing::longWorkClock();
        return (test ? test() : clock.elapsed()) > showAfterMs;
    };
    if (showAfterMs <= 0) show();

    std::exception_ptr failure;
    QEventLoop loop;
    QThread* worker = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Until the window is up: whether the work has run long enough for it.
    QTimer poll;
    poll.setInterval(std::clamp(showAfterMs / 10, 10, 100));
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!longEnough()) return;
        poll.stop();
        show();
    });
    worker->start();
    if (showAfterMs > 0) {
        if (longEnough()) show();
        else poll.start();
    }
    // The progress window is modal: the program's other windows are painted but take no
    // click or key until the work is done.
    if (!worker->isFinished()) loop.exec();
    poll.stop();
    qApp->removeEventFilter(&noInput);
    worker->wait();
    delete worker;
    keep.running = false;
    if (progress) progress->close();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ui
