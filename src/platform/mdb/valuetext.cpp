/*
 * Turns values as Jet stores them into text. The three functions are independent and keep no
 * state.
 */
#include "platform/mdb/valuetext.h"

#include <QDate>
#include <cmath>

namespace mdb {

QString jetText(const unsigned char* p, qsizetype n) {
    QString s;
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool oneByte = true;
        for (qsizetype i = 2; i < n;) {
            if (p[i] == 0) {
                // The switch byte is looked for only where a character starts: FF FE 41 00 42 30
                // 00 43 gives A, U+3042, C. A character cut off at the end is dropped.
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                s.append(QChar(p[i++]));
            } else {
                if (i + 1 >= n) break;
                s.append(QChar(static_cast<char16_t>(p[i] | (p[i + 1] << 8))));
                i += 2;
            }
        }
        return s;
    }
    s.reserve(n / 2);
    for (qsizetype i = 0; i + 1 < n; i += 2)
        s.append(QChar(static_cast<char16_t>(p[i] | (p[i + 1] << 8))));
    return s;
}

QString dateTimeText(double v) {
    // 100/01/01 is day -657434, 9999/12/31 day 2958465.
    if (!std::isfinite(v) || v <= -657435.0 || v >= 2958466.0) return {};
    // For -1.25 this gives day -1 and 21600 seconds, so 1899/12/29 6:00:00.
    std::int64_t day = static_cast<std::int64_t>(v);  // toward zero
    std::int64_t secs = std::llround(std::fabs(v - static_cast<double>(day)) * 86400.0);
    // Rounding can reach a full day: 1.999999 becomes day 2 at midnight, not 24:00:00.
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(secs / 3600)
                             .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(secs % 60, 2, 10, QLatin1Char('0'));
    if (day == 0) return time;
    const QDate d = QDate(1899, 12, 30).addDays(day);
    // Checked again because that carry can pass the last day: 2958465.999999 lands in year 10000.
    if (!d.isValid() || d.year() < 100 || d.year() > 9999) return {};
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(d.year(), 4, 10, QLatin1Char('0'))
                             .arg(d.month(), 2, 10, QLatin1Char('0'))
                             .arg(d.day(), 2, 10, QLatin1Char('0'));
    return secs == 0 ? date : date + QLatin1Char(' ') + time;
}

QString moneyText(std::int64_t v) {
    const bool negative = v < 0;
    // Negated as unsigned, since the lowest 64-bit value has no positive counterpart.
    const auto a = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    QString s = QString::number(a / 10000);
    // Padding keeps the leading zeros: 10500 leaves 500, which must read "0500" to give 1.05 and
    // not 1.5.
    QString frac = QStringLiteral("%1").arg(static_cast<qulonglong>(a % 10000), 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    if (!frac.isEmpty()) s += QLatin1Char('.') + frac;
    return negative ? QLatin1Char('-') + s : s;
}

}  // namespace mdb
