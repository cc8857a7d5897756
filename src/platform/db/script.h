#pragma once
#include <QString>
#include <QStringList>

namespace db {

// The statements of a script such as the schema files: a statement ends with ";"
// at the end of a line; blank lines and lines starting with "--" are skipped.
QStringList scriptStatements(const QString& text);
// The same, read from a UTF-8 file; throws db::Error (FileMissing) when it cannot be read.
QStringList scriptFileStatements(const QString& path);

}  // namespace db
