#pragma once
// The widest values people really keep, for laying out windows that must show them
// whole: a company with its branch, a long personal name, an e-mail and a web
// address, a product with its size and a model number.
#include <QString>

namespace common::widest {
inline QString company() { return QStringLiteral("株式会社山田商事 東京本社営業部"); }
inline QString person() { return QStringLiteral("勅使河原 三郎左衛門"); }
inline QString mail() { return QStringLiteral("sales-department.tokyo@yamada-shoji-holdings.co.jp"); }
inline QString url() { return QStringLiteral("https://www.yamada-shoji-holdings.co.jp/support/"); }
inline QString product() { return QStringLiteral("液晶パネル 15.6型 フルHD"); }
inline QString model() { return QStringLiteral("LCD-156FHD-N01"); }
}  // namespace common::widest
