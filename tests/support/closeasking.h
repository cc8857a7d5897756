#pragma once
// A window that holds the person's input is closed by Escape or by its × (the close box,
// as the window manager's close and Alt+F4 reach it): both ask the same question before
// typed input is dropped, いいえ keeps the window with the input, and a window nobody typed
// in closes without a question. Each side's test runs the rows on its own windows.
#include <QPointer>
#include <QtTest>

#include "common/recordeditor.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"

namespace testsupport {

// Rows for each of `windows`: the way it is closed ("Escape", "×"), whether the person
// typed in it, the answer to the question (0: no question is expected) and whether it
// closes.
inline void closeAskingData(const QStringList& windows) {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    for (const QString& window : windows)
        for (const QString way : {QStringLiteral("Escape"), QStringLiteral("×")}) {
            const QString name = window + QStringLiteral(", ") + way;
            QTest::newRow(qPrintable(name + QStringLiteral(", nothing typed"))) << window << way << false << 0 << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", typed, はい"))) << window << way << true << int(ui::Yes)
                                                                              << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", typed, いいえ"))) << window << way << true << int(ui::No)
                                                                                << false;
        }
}

// Types into `field` of `f` as the row says, then closes `f` the row's way with the row's
// answer queued, and checks what the person sees: the question asked or not, the window
// gone or kept with the typed text, and `opener` usable again once the window is gone.
inline void closeAsTheRowSays(ui::Form& f, QWidget* field, QWidget& opener) {
    QFETCH(QString, way);
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QPointer<ui::Form> form(&f);
    field->setFocus();
    const QString before = common::fieldText(field);
    if (typed) QTest::keyClicks(field, QStringLiteral("5"));
    const QString shown = common::fieldText(field);
    QCOMPARE(shown == before, !typed);
    ui::testing::reset();
    if (answer != 0) ui::testing::setNextAnswers({answer});
    if (way == QStringLiteral("Escape")) QTest::keyClick(field, Qt::Key_Escape);
    else f.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList asked;
    for (const auto& m : ui::testing::messages()) asked << m.prompt;
    QCOMPARE(asked, answer != 0 ? QStringList{QStringLiteral("入力した内容を保存せずに閉じますか？")} : QStringList());
    if (answer != 0) QCOMPARE(ui::testing::messages().front().style, ui::YesNo + ui::Question + ui::DefaultButton2);
    QCOMPARE(bool(form && form->isLoaded() && form->isVisible()), !closes);
    if (!closes) QCOMPARE(common::fieldText(field), shown);
    if (closes) QVERIFY(opener.isEnabled());
}

}  // namespace testsupport
