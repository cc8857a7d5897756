/*
 * Converts a tagged variant to the type a caller asks for, and formats dates as text. Number text
 * goes through parseNumber, which keeps integers exact, and reals wanted as integers go through
 * roundToInt; date text goes through parseDateTime and fromParts. The parsers report failure by
 * what they return, and the conversion methods turn that into a thrown mismatch. Null throws in
 * the number and date conversions but gives an empty string as text. nowStamp remembers its last
 * result between calls.
 */
#include "platform/db/value.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/db/error.h"

namespace db {
namespace {

[[noreturn]] void mismatch() { throw Error(ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。")); }
[[noreturn]] void invalidNull() {
    throw Error(ErrorKind::TypeMismatch, QStringLiteral("Null の使い方が正しくありません。"));
}

// Whole numbers round half to even, as the original program's conversions do.
std::int64_t roundToInt(double d) {
    // NaN has to be refused here: it would pass both range comparisons below.
    if (!std::isfinite(d)) mismatch();
    const double r = std::nearbyint(d);
    // The bounds are -2^63, which fits, and 2^63, which doesn't, hence < against >=. Casting a
    // double outside them is undefined.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) mismatch();
    return static_cast<std::int64_t>(r);
}

// On success `out` is set either way but `wholeValue` only when `whole` is true; on failure none
// of them is touched. An integer too large for 64 bits, such as "9223372036854775808", falls
// through to the double path.
bool parseNumber(const QString& text, double& out, bool& whole, std::int64_t& wholeValue) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const qlonglong ll = t.toLongLong(&ok, 10);
    if (ok) {
        whole = true;
        wholeValue = ll;
        out = static_cast<double>(ll);
        return true;
    }
    // Plain decimal notation only: no hexadecimal, no "inf" or "nan".
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E') &&
            c != QLatin1Char(','))
            return false;
    // Commas are dropped wherever they stand: "1,234.5" reads as 1234.5, and "1,234" comes back as
    // a real, not as whole.
    QString plain = t;
    plain.remove(QLatin1Char(','));
    const double d = QLocale::c().toDouble(plain, &ok);
    if (!ok) return false;
    whole = false;
    out = d;
    return true;
}

QDateTime fromParts(int y, int mo, int d, int h, int mi, int s) {
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

// "yyyy/MM/dd[ H:mm[:ss]]" (also with "-" between the date's parts, the stored form).
QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    int nums[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    int i = 0;
    const int n = t.size();
    QChar dateSep;
    while (i < n && count < 6) {
        int start = i;
        int v = 0;
        // Five digits at most keep `v` below 100000, so it can't overflow; a sixth digit is then
        // taken for a separator and refused.
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9' && i - start < 5) {
            v = v * 10 + (t[i].unicode() - '0');
            ++i;
        }
        if (i == start) return {};
        nums[count++] = v;
        if (i == n) break;
        const QChar sep = t[i];
        if (count < 3) {
            if (sep != QLatin1Char('/') && sep != QLatin1Char('-')) return {};
            if (!dateSep.isNull() && sep != dateSep) return {};
            dateSep = sep;
        } else if (count == 3) {
            if (sep != QLatin1Char(' ')) return {};
            while (i + 1 < n && t[i + 1] == QLatin1Char(' ')) ++i;
        } else {
            if (sep != QLatin1Char(':')) return {};
        }
        ++i;
        if (i == n) return {};
    }
    if (i != n) return {};
    // Accepted are a date alone, a date with hour and minute, or all six numbers; an hour without
    // minutes ("2024/5/1 9") is refused.
    if (count != 3 && count != 5 && count != 6) return {};
    return fromParts(nums[0], nums[1], nums[2], nums[3], nums[4], nums[5]);
}

}  // namespace

std::int64_t Value::toInt() const {
    switch (type()) {
    case Type::Null: invalidNull();
    case Type::Integer: return std::get<std::int64_t>(v_);
    case Type::Real: return roundToInt(std::get<double>(v_));
    case Type::Text: {
        double d = 0;
        bool whole = false;
        std::int64_t w = 0;
        if (!parseNumber(std::get<QString>(v_), d, whole, w)) mismatch();
        // Whole text bypasses the double, so "9007199254740993", beyond 2^53, keeps its last
        // digit.
        return whole ? w : roundToInt(d);
    }
    case Type::DateTime: mismatch();
    }
    mismatch();
}

double Value::toDouble() const {
    switch (type()) {
    case Type::Null: invalidNull();
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::Text: {
        double d = 0;
        bool whole = false;
        std::int64_t w = 0;
        if (!parseNumber(std::get<QString>(v_), d, whole, w)) mismatch();
        return d;
    }
    case Type::DateTime: mismatch();
    }
    mismatch();
}

QString Value::toString() const {
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(std::get<std::int64_t>(v_));
    case Type::Real: {
        const double d = std::get<double>(v_);
        // 3.0 gives "3". The limit keeps the cast in range and agrees with the 15 digits below,
        // where 1e15 comes out as "1E+15".
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15).toUpper();
    }
    case Type::Text: return std::get<QString>(v_);
    case Type::DateTime: return stampText(std::get<QDateTime>(v_));
    }
    return {};
}

QDateTime Value::toDateTime() const {
    switch (type()) {
    case Type::DateTime: return std::get<QDateTime>(v_);
    case Type::Text: {
        const QDateTime t = parseDateTime(std::get<QString>(v_));
        if (!t.isValid()) mismatch();
        return t;
    }
    case Type::Null: invalidNull();
    default: mismatch();
    }
}

QString stampText(const QDateTime& t) {
    if (!t.isValid()) return {};
    const QLocale c = QLocale::c();
    // Midnight must be exact: half a second past it still shows "0:00:00".
    if (t.time() == QTime(0, 0)) return c.toString(t.date(), QStringLiteral("yyyy/MM/dd"));
    return c.toString(t, QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QDateTime nowStamp() {
    // Precise to the millisecond, and never the same twice in one process, so
    // that two saves of one row always leave different stamps.
    static QDateTime last;
    QDateTime now = QDateTime::currentDateTime();
    // A second call within the same millisecond, or after the clock was set back, gets the last
    // stamp plus 1 ms.
    if (last.isValid() && now <= last) now = last.addMSecs(1);
    last = now;
    return now;
}

QString weekdayText(const QDate& d) {
    static const char16_t names[] = u"日月火水木金土";
    if (!d.isValid()) return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; the remainder moves Sunday to index 0,
    // where 日 stands.
    return QString(QChar(names[d.dayOfWeek() % 7]));
}

QString dateText(const QDate& d) {
    if (!d.isValid()) return {};
    return QLocale::c().toString(d, QStringLiteral("yyyy/MM/dd")) + QLatin1Char('(') + weekdayText(d) +
           QLatin1Char(')');
}

}  // namespace db
