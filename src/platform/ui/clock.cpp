/*
 * Reads the time and schedules delayed calls from one shared state, which holds the real elapsed
 * timer plus an offset or, while a test's clock is in use, a frozen time. On the real clock a
 * delayed call becomes a single-shot QTimer. On a test's clock it waits in a list until
 * advanceClock() reaches its due time and posts it to the event loop. Calls handed to QTimer
 * before the switch stay on real time.
 */
#include "platform/ui/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

namespace ui {

namespace {
// A delayed call waiting for the test's clock.
struct Pending {
    qint64 due = 0;
    quint64 order = 0;
    // Tells a call made without a context from one whose context was destroyed: the QPointer is
    // null in both.
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> fn;
};

struct ClockState {
    QElapsedTimer real;
    qint64 offset = 0;            // how far a test's clock had moved past the real one
    std::optional<qint64> test;   // the test's clock, while one is in use
    std::vector<Pending> pending;
    quint64 order = 0;
    QDate today;                  // a test's date, while one is set
};

ClockState& state() {
    static ClockState s;
    if (!s.real.isValid()) s.real.start();
    return s;
}

void post(const QObject* context, std::function<void()> fn) {
    if (context) QTimer::singleShot(0, context, std::move(fn));
    else QTimer::singleShot(0, std::move(fn));
}
}  // namespace

qint64 clockMs() {
    ClockState& s = state();
    return s.test ? *s.test : s.real.elapsed() + s.offset;
}

void afterMs(int ms, const QObject* context, std::function<void()> fn) {
    ClockState& s = state();
    if (!s.test) {
        if (context) QTimer::singleShot(std::max(ms, 0), context, std::move(fn));
        else QTimer::singleShot(std::max(ms, 0), std::move(fn));
        return;
    }
    // A call with no wait needs no advanceClock(), but still runs only from the event loop.
    if (ms <= 0) {
        post(context, std::move(fn));
        return;
    }
    s.pending.push_back(Pending{*s.test + ms, ++s.order, context != nullptr, const_cast<QObject*>(context), std::move(fn)});
}

QDate today() {
    const ClockState& s = state();
    return s.today.isValid() ? s.today : QDate::currentDate();
}

namespace testing {

void useTestClock() {
    ClockState& s = state();
    if (!s.test) s.test = clockMs();
}

bool testClockInUse() { return state().test.has_value(); }

void advanceClock(qint64 ms) {
    ClockState& s = state();
    if (!s.test || ms < 0) return;
    *s.test += ms;
    std::vector<Pending> due;
    auto notDue = std::stable_partition(s.pending.begin(), s.pending.end(),
                                        [now = *s.test](const Pending& p) { return p.due > now; });
    std::move(notDue, s.pending.end(), std::back_inserter(due));
    s.pending.erase(notDue, s.pending.end());
    // Calls due at the same time are posted in the order they were asked for.
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Pending& p : due) {
        if (p.hasContext && !p.context) continue;  // its object is gone, as a timer's would be
        post(p.context.data(), std::move(p.fn));
    }
}

void setToday(const QDate& day) { state().today = day; }

void useRealClock() {
    ClockState& s = state();
    s.today = QDate();
    if (!s.test) return;
    // With 200 ms really elapsed and the test's clock at 800, the offset becomes 600 and the clock
    // reads 800. If the real clock has overtaken the test's, the old offset stays and the time
    // jumps forward.
    s.offset = std::max(s.offset, *s.test - s.real.elapsed());
    s.test.reset();
    // Calls still waiting are dropped without running.
    s.pending.clear();
}

}  // namespace testing

}  // namespace ui
