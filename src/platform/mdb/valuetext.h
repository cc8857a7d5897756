#pragma once
#include <QString>
#include <cstdint>

namespace mdb {

// The text forms in which the previous version's values reach the conversion
// (what joining a value to an empty text gave there).

// Jet 4 text bytes: UTF-16LE, or "compressed" (FF FE, then runs that a 0x00 byte
// switches between one-byte Latin-1 and UTF-16LE).
QString jetText(const unsigned char* bytes, qsizetype size);

// A Jet date/time (days since 1899/12/30; before it, the time is the fraction's
// absolute value): "yyyy/MM/dd" at midnight, "yyyy/MM/dd H:mm:ss" otherwise, and
// "H:mm:ss" alone on day 0 (a bare time). A null QString outside 100/01/01 to
// 9999/12/31 or for a value that is no number.
QString dateTimeText(double value);

// A currency value (ten-thousandths) as a plain decimal without trailing zeros or
// thousands separators: "1234.5", "-3", "0.0001".
QString moneyText(std::int64_t tenThousandths);

}  // namespace mdb
