#pragma once
// Dates and times typed into a schedule editor's boxes as a person types them: each
// side's test runs every row on its own editor (the boxes are the shared date and
// time controls) and checks what the schedule row holds.
#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <functional>

#include "common/scheduleeditor.h"
#include "platform/ui/clock.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"

namespace testsupport {

// The day the rows are typed on: a year typed with two digits is the one nearest it.
inline QDate typingDay() { return QDate(2026, 2, 15); }

// typed date and time; the refusal of each (the date or time as typed, empty when
// accepted); what the row then holds; the message of a refused date when it is not
// that the date does not exist. A refused date is corrected to "2026/02/28", a
// refused time to "23:59", before the save.
inline void typedDatesData() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("dateRefused");
    QTest::addColumn<QString>("timeRefused");
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<QString>("storedTime");
    QTest::addColumn<QString>("dateMessage");
    QTest::newRow("2026/02/15 0930") << "2026/02/15" << "0930" << "" << "" << "2026/02/15(日)" << "09:30" << "";
    QTest::newRow("2026-2-5 9:5") << "2026-2-5" << "9:5" << "" << "" << "2026/02/05(木)" << "09:05" << "";
    QTest::newRow("20260215 24:00") << "20260215" << "24:00" << "" << "24:00" << "2026/02/15(日)" << "23:59" << "";
    QTest::newRow("2026/2/29") << "2026/2/29" << "0930" << "2026/02/29" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("2025/02/29") << "2025/02/29" << "0930" << "2025/02/29" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("2026/02/30") << "2026/02/30" << "0930" << "2026/02/30" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("20260230") << "20260230" << "0930" << "2026/02/30" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("2026/13/01") << "2026/13/01" << "0930" << "2026/13/01" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("2026/12/31 12:00") << "2026/12/31" << "12:00" << "" << "" << "2026/12/31(木)" << "12:00" << "";
    QTest::newRow("2024/02/29 leap") << "2024/02/29" << "2359" << "" << "" << "2024/02/29(木)" << "23:59" << "";
    QTest::newRow("2026.3.4 7:30") << "2026.3.4" << "7:30" << "" << "" << "2026/03/04(水)" << "07:30" << "";
    // A last section whose first digit cannot start a two-digit value takes the second
    // one too: a value out of range is refused, never taken as its last digit.
    QTest::newRow("2026/02/45") << "2026/02/45" << "0930" << "2026/02/45" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("2026/2/45") << "2026/2/45" << "0930" << "2026/02/45" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("23:60") << "2026/02/15" << "23:60" << "" << "23:60" << "2026/02/15(日)" << "23:59" << "";
    QTest::newRow("12:75") << "2026/02/15" << "12:75" << "" << "12:75" << "2026/02/15(日)" << "23:59" << "";
    QTest::newRow("9:60") << "2026/02/15" << "9:60" << "" << "09:60" << "2026/02/15(日)" << "23:59" << "";
    QTest::newRow("2026/02/4 9:7") << "2026/02/4" << "9:7" << "" << "" << "2026/02/04(水)" << "09:07" << "";
    // A year of one or two digits is the one nearest the day typed on.
    QTest::newRow("25/9/9") << "25/9/9" << "0930" << "" << "" << "2025/09/09(火)" << "09:30" << "";
    QTest::newRow("25:99") << "25:99" << "0930" << "" << "" << "2025/09/09(火)" << "09:30" << "";
    QTest::newRow("9/12/16") << "9/12/16" << "0930" << "" << "" << "2009/12/16(水)" << "09:30" << "";
    QTest::newRow("98/1/2") << "98/1/2" << "0930" << "" << "" << "1998/01/02(金)" << "09:30" << "";
    QTest::newRow("26/2/30") << "26/2/30" << "0930" << "2026/02/30" << "" << "2026/02/28(土)" << "09:30" << "";
    QTest::newRow("1000/12/14") << "1000/12/14" << "0930" << "1000/12/14" << "" << "2026/02/28(土)" << "09:30"
                                << "「1000/12/14」は入力できる範囲（1752/09/14 ～ 9999/12/31）の外の日付です。"
                                   "年は「2026」のように西暦4桁で入力して下さい。";
}

inline QString typedDateMessage(const QString& date) {
    return QStringLiteral("「%1」という日付はありません。正しい日付を入力して下さい。").arg(date);
}
inline QString typedTimeMessage(const QString& time) {
    return QStringLiteral("「%1」という時刻はありません。正しい時刻を入力して下さい。").arg(time);
}

namespace detail {
inline void typeKeys(QWidget* w, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
inline QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}
// Types into `box` and presses Enter. A refused value is named once, the box keeps
// the focus and what was typed, a save is refused the same way and writes nothing;
// then the correction is typed and Enter moves on.
inline void typeAndLeave(common::ScheduleEditor& f, QDateTimeEdit* box, const QString& typed, const QString& refusal,
                         const QString& shownDigits, const QString& correction, const std::function<int()>& rows) {
    box->setFocus();
    QCOMPARE(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()), true);
    typeKeys(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    const bool inBox = QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget());
    if (refusal.isEmpty()) {
        QCOMPARE(prompts(), QStringList());
        QVERIFY(!inBox);
        return;
    }
    QCOMPARE(prompts(), QStringList{refusal});
    QCOMPARE(ui::testing::messages().back().style, ui::Exclamation);
    QVERIFY(inBox);
    auto* line = box->findChild<QLineEdit*>();
    QVERIFY(line);
    QVERIFY2(line->text().startsWith(shownDigits), qPrintable(line->text()));
    const int before = rows();
    f.Command1->click();
    QCOMPARE(prompts(), (QStringList{refusal, refusal}));
    QCOMPARE(rows(), before);
    QVERIFY2(line->text().startsWith(shownDigits), qPrintable(line->text()));
    ui::testing::reset();
    typeKeys(box, correction);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(prompts(), QStringList());
}
}  // namespace detail

// One row of typedDatesData on an open schedule editor for a new entry; rows() counts
// the rows of 予定, stored(column) reads the new row.
inline void typeScheduleDates(common::ScheduleEditor& f, const std::function<int()>& rows,
                              const std::function<QString(const QString& column)>& stored) {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, dateRefused);
    QFETCH(QString, timeRefused);
    QFETCH(QString, storedDate);
    QFETCH(QString, storedTime);
    QFETCH(QString, dateMessage);
    ui::testing::setToday(typingDay());
    // What the box shows of a refused date or time: its digits as typed.
    const QString dateShown = dateRefused.isEmpty()
                                  ? QString()
                                  : dateRefused.left(4) + u'年' + dateRefused.mid(5, 2) + u'月' + dateRefused.mid(8, 2) + u'日';
    detail::typeAndLeave(f, f.DTPicker6, date,
                         dateRefused.isEmpty()   ? QString()
                         : dateMessage.isEmpty() ? typedDateMessage(dateRefused)
                                                 : dateMessage,
                         dateShown, QStringLiteral("2026/02/28"), rows);
    if (QTest::currentTestFailed()) return;
    detail::typeAndLeave(f, f.DTPicker7, time, timeRefused.isEmpty() ? QString() : typedTimeMessage(timeRefused),
                         timeRefused, QStringLiteral("23:59"), rows);
    if (QTest::currentTestFailed()) return;
    f.yotei1->setText(QStringLiteral("打合せ"));
    f.Command1->click();
    QCOMPARE(detail::prompts(), QStringList());
    QCOMPARE(rows(), 1);
    QCOMPARE(stored(QStringLiteral("日付")), storedDate);
    QCOMPARE(stored(QStringLiteral("時刻")), storedTime);
}

}  // namespace testsupport
