#pragma once
#include <QString>

namespace common {

// The title of every message and input box of the program.
inline QString programTitle() { return QStringLiteral("ヴァルロ３"); }

}  // namespace common
