#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace db {

// A field value as the program sees it: Null, a whole number, a real, text or a
// date/time. Text conversions follow what the program's code relies on:
//  - Null converts to "" (and is told apart by isNull()),
//  - whole numbers as plain decimals, reals without a trailing ".0",
//  - a date/time as "yyyy/MM/dd H:mm:ss", or "yyyy/MM/dd" alone at midnight
//    (never a "-": list keys are split on "-").
class Value {
public:
    enum class Type { Null, Integer, Real, Text, DateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(bool v) : v_(static_cast<std::int64_t>(v ? -1 : 0)) {}  // Jet's True is -1
    Value(const QString& v) : v_(v) {}
    Value(const char* v) : v_(QString::fromUtf8(v)) {}
    Value(const QDateTime& v) : v_(v) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }

    // Conversions. toInt/toDouble accept numbers and number text (leading and
    // trailing blanks allowed); anything else throws db::Error (type mismatch).
    std::int64_t toInt() const;
    double toDouble() const;
    QString toString() const;
    // Date/time values, or text in "yyyy/MM/dd[ H:mm[:ss]]" form; else type mismatch.
    QDateTime toDateTime() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }
    bool operator!=(const Value& o) const { return !(*this == o); }

    const std::variant<std::monostate, std::int64_t, double, QString, QDateTime>& raw() const {
        return v_;
    }

private:
    std::variant<std::monostate, std::int64_t, double, QString, QDateTime> v_;
};

// The text form of a change stamp: "yyyy/MM/dd H:mm:ss", the date alone at midnight.
QString stampText(const QDateTime& t);
// Now, as a change stamp: to the millisecond, later than any stamp this process
// gave before. Its text form (stampText) still shows the second.
QDateTime nowStamp();
// A calendar date as the program stores it: "yyyy/mm/dd(aaa)" with the Japanese
// weekday 日月火水木金土, whatever the machine's locale.
QString dateText(const QDate& d);
// The single Japanese weekday character of a date.
QString weekdayText(const QDate& d);

}  // namespace db
