// varlo_makedb [--keep-existing] <program-folder> <out.mdb> <statements.sql>...
// varlo_makedb <program-folder>
//
// Makes a database file from statement files run in order (see db/script.h), with
// the database password of the program folder's settings file. With --keep-existing an
// existing output file is left untouched (the user's catalogue is never rebuilt);
// otherwise the file is rebuilt in a temporary file and moved into place. Given the
// program folder alone, it only makes the settings file there when it has none.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/script.h"


int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool keepExisting = false;
    if (!args.isEmpty() && args.first() == QLatin1String("--keep-existing")) {
        keepExisting = true;
        args.removeFirst();
    }
    if (args.size() != 1 && args.size() < 3) {
        std::fprintf(stderr, "usage: varlo_makedb [--keep-existing] <program-folder> <out.mdb> <sql>...\n"
                             "       varlo_makedb <program-folder>\n");
        return 2;
    }
    core::setProgramFolder(args[0]);
    core::ensureSettingsFile();
    if (args.size() == 1) {
        if (QFileInfo::exists(core::settingsFilePath())) return 0;
        std::fprintf(stderr, "cannot make %s\n", qPrintable(core::settingsFilePath()));
        return 1;
    }
    const QString out = args[1];
    if (keepExisting && QFileInfo::exists(out)) return 0;
    const QString tmp = out + QStringLiteral(".building");
    QFile::remove(tmp);
    try {
        db::Connection cn;
        cn.create(tmp, core::databasePassword());
        for (int i = 2; i < args.size(); ++i) {
            for (const QString& st : db::scriptFileStatements(args[i])) {
                try {
                    cn.execute(st);
                } catch (const db::Error& e) {
                    std::fprintf(stderr, "%s: %s\n  in: %s\n", qPrintable(args[i]),
                                 qPrintable(e.description()), qPrintable(st));
                    return 1;
                }
            }
        }
        cn.close();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        QFile::remove(tmp);
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot move %s into place\n", qPrintable(out));
        return 1;
    }
    return 0;
}
