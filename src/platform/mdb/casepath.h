#pragma once
#include <QString>

namespace mdb {

// Finds `relative` under `base` the way the Windows disk the previous version
// lived on did: each component of `relative` ("varlt\店A.mdb", "Care/x.mdb";
// both separators count) matches an entry of its folder regardless of letter
// case. An entry spelt exactly as asked wins; among other matches the first in
// name order. `base` itself is taken as it is. Returns the full path found, or an
// empty text when a component is missing. Empty, "." and ".." components are
// refused (empty result), so the path never leaves `base`.
QString resolveCaseInsensitive(const QString& base, const QString& relative);

}  // namespace mdb
