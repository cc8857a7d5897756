#pragma once
// Another user of a data file while a test prints from it: this test program started
// again as a process of its own (otheruser.cpp), which opens the file and saves what it
// is told, so that the print meets another process's locks and commits as it meets
// another computer's. It says what it does, line by line, and the test waits for those
// lines, never for a time.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace printtest {

class OtherUser {
public:
    // Starts the other user on the data file and waits until it has the file open.
    OtherUser(const QString& path, const QString& password);
    // Ends it: it finishes what it was told first.
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Whether it opened the file; what it has said so far.
    bool ready() const { return ready_; }
    const QByteArray& told() const { return told_; }
    // Tells it to run these statements in one transaction. It says "waiting" when its
    // commit first waits for the file's lock (another user reading: nobody may start a
    // read then until it has committed), and "done" once it has committed.
    void save(const QStringList& statements);
    // Waits until it has said `line` (true) or has ended.
    bool heard(const QByteArray& line);

private:
    QProcess process_;
    QByteArray told_;
    bool ready_ = false;
};

}  // namespace printtest
