/*
 * Shows the splash window and hands over to the main menu. The constructor builds the labels and
 * starts the timer, and Form_Load adds the version and a random colour. Timer and click both call
 * unload(), so the menu is opened in one place, Form_Unload.
 */
#include "shell/top.h"

#include <QEvent>
#include <QFont>
#include <QRandomGenerator>
#include <cfenv>
#include <cmath>

#include "platform/ui/twips.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/resources.h"

top::top() {
    shell::initResources();
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(480, 240);

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.png")));
    Image1->setGeometry(0, 0, 480, 240);

    QFont figure(QStringLiteral("HG創英角ﾎﾟｯﾌﾟ体"), 48);
    figure.setBold(true);
    Label1 = new QLabel(QStringLiteral("３"), this);
    Label1->setFont(figure);
    Label1->setStyleSheet(QStringLiteral("color: #800000; background: transparent;"));
    Label1->setGeometry(ui::rectFromTwips(5070, 1050, 1200, 1200));
    // Created after Label1 and so stacked above it, 60 twips further left and up, which leaves
    // Label1 showing as the shadow.
    Label4 = new QLabel(QStringLiteral("３"), this);
    Label4->setFont(figure);
    Label4->setGeometry(ui::rectFromTwips(5010, 990, 1200, 1200));

    Label2 = new QLabel(this);
    QFont versionFont(QStringLiteral("ＭＳ ゴシック"), 11);
    versionFont.setBold(true);
    Label2->setFont(versionFont);
    Label2->setStyleSheet(QStringLiteral("color: #ff8000; background: transparent;"));
    Label2->setGeometry(ui::rectFromTwips(4200, 2900, 2700, 330));

    for (QLabel* l : {Image1, Label1, Label2, Label4}) l->installEventFilter(this);

    Timer1 = new ui::Timer(this);
    Timer1->setInterval(2000);
    connect(Timer1, &ui::Timer::timer, this, [this] { unload(); });
    Timer1->setEnabled(true);
}

// nearbyint follows the thread's rounding mode, so the mode is set for the call and then put back.
// For r = 0.25 the sum is 4.5, which gives 4. Numbers 1 and 15 come up about half as often as the
// others, as only half an interval rounds to them.
int top::colourNumberFor(double r) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double n = std::nearbyint(r * 14 + 1);
    std::fesetround(saved);
    return static_cast<int>(n);
}

void top::Form_Load() {
    Label2->setText(QStringLiteral("バージョン ") + QString::number(Module1::versionMajor()) + u'.' +
                    QString::number(Module1::versionMinor()) + u'.' +
                    QString::number(Module1::versionRevision()));
    Label2->repaint();
    colourNumber_ = colourNumberFor(QRandomGenerator::global()->generateDouble());
    Label4->setStyleSheet(QStringLiteral("background: transparent; color: %1;")
                              .arg(ui::qbColor(colourNumber_).name()));
    Label4->repaint();
}

void top::Form_Unload(bool&) {
    // Stopped first, so that no later tick calls unload() again.
    Timer1->setEnabled(false);
    shell::showMenu();
}

bool top::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        (watched == Image1 || watched == Label1 || watched == Label2 || watched == Label4)) {
        unload();
        // True ends the handling of the release here.
        return true;
    }
    return ui::Form::eventFilter(watched, e);
}
