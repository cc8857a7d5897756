#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// The system's ANSI code page of the machines the program's files come from:
// CP932 (Shift_JIS with its Windows extensions). menu.ini and the CSV files of
// the conversion are in it. A character the code page cannot hold becomes one
// replacement byte, as the Windows conversion does.
QByteArray toCp932(const QString& text);
QString fromCp932(const QByteArray& bytes);

}  // namespace core
