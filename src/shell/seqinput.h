#pragma once
#include <QByteArray>
#include <QStringList>

namespace shell {

// Items of a text file read in the runtime's sequential-input manner: an item
// ends at a comma or a line end, blanks before an item are skipped, and an item
// in double quotes may hold commas (what follows its closing quote up to the
// next separator is dropped). The bytes are in the system's ANSI code page.
QStringList sequentialItems(const QByteArray& cp932Bytes);

}  // namespace shell
