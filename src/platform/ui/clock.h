#pragma once
// The windows layer's clock: what it measures between events (a burst of clicks on a
// button that starts another program, how late the window manager answers after a
// window opened or closed) and the delayed looks it takes again.
//
// It is monotonic: setting the computer's date or time never moves it. A test replaces
// it by a clock of its own that stands still until the test moves it, so that "late"
// is whatever the test says, never how fast the machine is:
//
//   ui::testing::useTestClock();
//   editor.Command1->click();             // closes the editor; looks again in 600 ms
//   ui::testing::advanceClock(600);       // the look is due ...
//   QCoreApplication::processEvents();    // ... and runs now
#include <QDate>
#include <QObject>
#include <QtGlobal>
#include <functional>

namespace ui {

// Milliseconds on the monotonic clock (from an arbitrary start; only differences mean
// anything).
qint64 clockMs();

// Runs fn once, ms milliseconds of the clock from now, from the event loop; not at all
// when context is destroyed first.
void afterMs(int ms, const QObject* context, std::function<void()> fn);

// Today's date on the computer's calendar, as the windows read it where a typed value
// depends on it (the century of a year typed with two digits). A test sets its own.
QDate today();

namespace testing {
// From now on the clock stands still at the time it shows, and moves only by
// advanceClock(). reset() (testing.h) goes back to the real clock, which then goes on
// from the time the test's clock reached, so the clock never goes back.
void useTestClock();
bool testClockInUse();
// Moves the test's clock on; every afterMs() call that falls due is posted, to run
// when the test next processes events. (Without the test's clock: nothing.)
void advanceClock(qint64 ms);
// Also goes back to the computer's date (today()).
void useRealClock();
// From now on today() is `day` (an invalid date: the computer's again), until
// useRealClock() or reset().
void setToday(const QDate& day);
}  // namespace testing

}  // namespace ui
