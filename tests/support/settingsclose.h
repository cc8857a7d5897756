#pragma once
// 設定 of either side closed by Escape after the person changed a value: it asks, as the
// editors do, before a value not applied is dropped. Each side's test runs every row on
// its own 設定 (opened over its main window, which 設定 keeps disabled).
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include "common/settingsformbase.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"

namespace testsupport {

// Rows: what the person changed ("nothing", a "display" choice, a "margin" box, a
// display choice "applied" with 適用する), the answer to the question (0: none is
// expected) and whether 設定 closes.
inline void settingsChangeData() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing changed") << "nothing" << 0 << true;
    QTest::newRow("a display choice, dropped") << "display" << int(ui::Yes) << true;
    QTest::newRow("a display choice, kept") << "display" << int(ui::No) << false;
    QTest::newRow("a margin, dropped") << "margin" << int(ui::Yes) << true;
    QTest::newRow("a margin, kept") << "margin" << int(ui::No) << false;
    QTest::newRow("a display choice applied") << "applied" << 0 << true;
}

// Makes the row's change in `f` as a person does, then presses Escape in the control changed
// with the row's answer queued: the question is asked when a value is not applied, 設定
// closes or stays as the row says, with the value kept, and `window` (the side's main
// window, disabled while 設定 is open) is usable again once 設定 is gone.
inline void escapeAfterChange(common::SettingsForm& f, QWidget& window) {
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    const QString shownMargin = f.Text2->text();
    QPointer<common::SettingsForm> form(&f);
    if (change == "display" || change == "applied")
        f.Combo9->setCurrentIndex(f.Combo9->currentIndex() == 0 ? 1 : 0);
    if (change == "margin") {
        f.SSTab1->setTab(3);
        f.Text2->setFocus();
        f.Text2->end(false);
        QTest::keyClicks(f.Text2, QStringLiteral("5"));
    }
    if (change == "applied") f.Command5->click();
    ui::testing::reset();
    if (answer != 0) ui::testing::setNextAnswers({answer});
    [&] { QVERIFY(!window.isEnabled()); }();
    // Escape where the change was made.
    QWidget* at = f.Combo9;
    if (change == "margin") {
        at = f.Text2;
    } else {
        f.SSTab1->setTab(0);
        f.Combo9->setFocus();
    }
    QTest::keyClick(at, Qt::Key_Escape);
    QStringList asked;
    for (const auto& m : ui::testing::messages()) asked << m.prompt;
    QCOMPARE(asked, answer != 0 ? QStringList{QStringLiteral("入力した内容を保存せずに閉じますか？")} : QStringList());
    QCOMPARE(bool(form && form->isLoaded()), !closes);
    QCOMPARE(window.isEnabled(), closes);
    if (!closes && change == "margin") QCOMPARE(f.Text2->text(), shownMargin + QStringLiteral("5"));
}

}  // namespace testsupport
