/*
 * Walks `relative` one component at a time, looking each up in the folder found for the one
 * before, so a parent's spelling is settled before its children are searched; the first failure
 * ends the walk.
 */
#include "platform/mdb/casepath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace mdb {

QString resolveCaseInsensitive(const QString& base, const QString& relative) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = relative.split(separators);
    QString path = base;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    for (const QString& part : parts) {
        // An empty `relative` splits into one empty part, so it is refused too, as is a leading
        // separator.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        const QDir dir(path);
        QString found;
        if (QFileInfo::exists(dir.filePath(part))) {
            found = part;
        } else {
            // Reached when the exact spelling isn't there; a missing folder lists nothing, which
            // leads to the empty result.
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        if (found.isEmpty()) return {};
        path = dir.filePath(found);
    }
    return path;
}

}  // namespace mdb
