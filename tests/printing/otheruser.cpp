/*
 * One executable plays both sides here. A static initializer runs before main; when the path
 * variable is set, it opens the data file, runs each line of standard input as a transaction and
 * exits without reaching the tests. OtherUser starts that child, writes saves to its input and
 * gathers its output in told_, which the waits search. The hooks fix the moment of a save within a
 * print, and the last two functions check the page text.
 */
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
#include "platform/db/recordset.h"
#include "printing/printrun.h"

namespace printtest {
namespace {

constexpr const char* kPathVariable = "VARLO_PRINT_OTHER_USER";
constexpr const char* kPasswordVariable = "VARLO_PRINT_OTHER_USER_PASSWORD";

// Written straight to the descriptor: std::_Exit flushes no stream buffers, and the parent waits
// for each line.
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
    // SQLite passes the number of earlier calls for this wait, and 0 makes it give up: 1,000,000
    // sleeps of 500 µs are at least 500 seconds.
    return tries < 1000000 ? 1 : 0;
}

// The other user's process: each line read is a save, its statements separated by tabs.
const int otherUserExit = [] {
    const char* path = std::getenv(kPathVariable);
    // The ordinary test process has no such variable and goes on to main.
    if (!path) return 0;
    try {
        db::Connection cn;
        cn.open(QString::fromUtf8(path), qEnvironmentVariable(kPasswordVariable));
        bool waiting = false;
        sqlite3_busy_handler(cn.handle(), waitForTheLock, &waiting);
        say("ready\n");
        std::string line;
        while (std::getline(std::cin, line)) {
            // Reset for each save, so that each can say "waiting" once.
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
    // The child's getline then meets the end of input, after the lines already sent, and its loop
    // ends.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished(30000);
}

void OtherUser::save(const QStringList& statements) {
    // A tab or line break inside a statement would split it on the child's side.
    process_.write(statements.join(QLatin1Char('\t')).toUtf8() + '\n');
}

bool OtherUser::heard(const QByteArray& line, int times) {
    // Counts from the child's start: after a second save, heard("done") is already met by the
    // first, so waiting for the second takes times = 2.
    return heardEnough([&](const QByteArray& told) { return told.count(line + '\n') >= times; });
}

bool OtherUser::heardEnough(const std::function<bool(const QByteArray& told)>& enough) {
    while (!enough(told_)) {
        // Also gives up after 120 seconds without output.
        if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(120000)) return enough(told_);
        told_ += process_.readAllStandardOutput();
    }
    return true;
}

void OtherUser::saveDuringPrint(const QStringList& statements, bool laidOut, std::function<void()>& beforeSaving,
                                bool& asked) {
    asked = false;
    if (laidOut) {
        beforeSaving = [this, statements, &asked] {
            asked = true;
            save(statements);
            heard("done");
        };
        return;
    }
    printing::testing::setAfterPreparation([this, statements, &asked] {
        db::testing::setBlockRowHook([this, statements, &asked] {
            if (asked) return;
            asked = true;
            save(statements);
            // Waiting for "done" here would stall: the commit needs this print's read to end, and
            // the read is held inside this hook.
            heard("waiting");
        });
    });
}

void OtherUser::saveAfterPreparation(const QStringList& statements, bool& asked) {
    asked = false;
    printing::testing::setAfterPreparation([this, statements, &asked] {
        if (asked) return;
        asked = true;
        save(statements);
        heard("done");
    });
}

QList<QStringList> listedByPage(const QString& text, const QRegularExpression& shown) {
    QList<QStringList> pages;
    const QStringList texts = text.split(QLatin1Char('\f'));
    // The piece after the last form feed is no page: "a\fb\f" splits into three and gives two
    // pages.
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        QStringList page;
        for (auto it = shown.globalMatch(texts[i]); it.hasNext();) page << it.next().captured();
        pages << page;
    }
    return pages;
}

QString pagesWrong(const QList<QStringList>& pages, const QString& row, const QString& child) {
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString mark = QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size());
        if (!pages[i].contains(mark)) return QStringLiteral("no %1 on: ").arg(mark) + pages[i].join(QLatin1Char(' '));
        // With row "R" and child "C", "R12" must be followed by "C12"; value() gives an empty
        // string past the end, so a row listed last on its page is reported too.
        for (qsizetype k = 0; k < pages[i].size(); ++k)
            if (pages[i][k].startsWith(row) && pages[i].value(k + 1) != child + pages[i][k].mid(row.size()))
                return pages[i][k] + QStringLiteral(" without its ") + child + QStringLiteral(" on: ") +
                       pages[i].join(QLatin1Char(' '));
    }
    return {};
}

}  // namespace printtest
