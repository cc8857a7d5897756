#include "printing/otheruser.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "platform/db/connection.h"
#include "platform/db/error.h"

namespace printtest {
namespace {

constexpr const char* kPathVariable = "VARLO_PRINT_OTHER_USER";
constexpr const char* kPasswordVariable = "VARLO_PRINT_OTHER_USER_PASSWORD";

void say(const char* line) {
    if (::write(STDOUT_FILENO, line, std::strlen(line)) < 0) std::_Exit(4);
}

int waitForTheLock(void* said, int tries) {
    auto* waiting = static_cast<bool*>(said);
    if (!*waiting) {
        *waiting = true;
        say("waiting\n");
    }
    ::usleep(500);
    return tries < 1000000 ? 1 : 0;
}

// The other user's process: each line read is a save, its statements separated by tabs.
const int otherUserExit = [] {
    const char* path = std::getenv(kPathVariable);
    if (!path) return 0;
    try {
        db::Connection cn;
        cn.open(QString::fromUtf8(path), qEnvironmentVariable(kPasswordVariable));
        bool waiting = false;
        sqlite3_busy_handler(cn.handle(), waitForTheLock, &waiting);
        say("ready\n");
        std::string line;
        while (std::getline(std::cin, line)) {
            waiting = false;
            cn.beginTrans();
            for (const QString& statement : QString::fromStdString(line).split(QLatin1Char('\t'), Qt::SkipEmptyParts))
                cn.execute(statement);
            cn.commitTrans();
            say("done\n");
        }
    } catch (const db::Error& e) {
        say(qPrintable(e.description() + QLatin1Char('\n')));
        std::_Exit(1);
    }
    std::_Exit(0);
}();

}  // namespace

OtherUser::OtherUser(const QString& path, const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPathVariable), path);
    env.insert(QString::fromLatin1(kPasswordVariable), password);
    process_.setProcessEnvironment(env);
    process_.start(QCoreApplication::applicationFilePath(), {});
    ready_ = process_.waitForStarted() && heard("ready");
}

OtherUser::~OtherUser() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished(30000);
}

void OtherUser::save(const QStringList& statements) {
    process_.write(statements.join(QLatin1Char('\t')).toUtf8() + '\n');
}

bool OtherUser::heard(const QByteArray& line) {
    while (!told_.contains(line + '\n')) {
        if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(120000)) return told_.contains(line + '\n');
        told_ += process_.readAllStandardOutput();
    }
    return true;
}

}  // namespace printtest
