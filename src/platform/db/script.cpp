/*
 * Turns script text into a list of statements, gathering trimmed lines until one closes the
 * statement; the file variant reads the whole file and passes its text on.
 */
#include "platform/db/script.h"

#include <QFile>

#include "platform/db/error.h"

namespace db {

QStringList scriptStatements(const QString& text) {
    QStringList out;
    QString current;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
        if (!current.isEmpty()) current += QLatin1Char(' ');
        current += line;
        // Only the line's last character counts: "a; b;" gives one statement, "a; b", and "a; --
        // x" leaves the statement open.
        if (line.endsWith(QLatin1Char(';'))) {
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // A last statement with no closing ";" is still returned.
    if (!current.trimmed().isEmpty()) out << current;
    return out;
}

QStringList scriptFileStatements(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(ErrorKind::FileMissing, QStringLiteral("ファイル '%1' を読めません。").arg(path));
    return scriptStatements(QString::fromUtf8(f.readAll()));
}

}  // namespace db
