/*
 * Answers where the program's files lie: the folder set by override if there is one, else the
 * application's directory, else the current directory while no QCoreApplication exists.
 */
#include "platform/core/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace core {
namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    // An empty folder removes the override.
    folderOverride() = f;
}

QString programPath(const QString& relative) {
    QString rel = relative;
    // "\Varlo\a" ends up as "Varlo/a" below the program folder.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
    return programFolder() + QLatin1Char('/') + rel;
}

}  // namespace core
