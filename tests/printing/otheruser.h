#pragma once
// Another user of a data file while a test prints from it: this test program started
// again as a process of its own (otheruser.cpp), which opens the file and saves what it
// is told, so that the print meets another process's locks and commits as it meets
// another computer's. It says what it does, line by line, and the test waits for those
// lines, never for a time. And what such a print listed, page by page.
#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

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
    // Waits until it has said `line` (true), `times` times in all, or has ended.
    bool heard(const QByteArray& line, int times = 1);
    // Waits until what it has said so far is `enough` (true), or it has ended.
    bool heardEnough(const std::function<bool(const QByteArray& told)>& enough);
    // Has it save `statements` during the next print: once the print has read which rows
    // it lists, at its first read of their values (the save's commit waits for that
    // read, and the print's next read waits for the commit); or, `laidOut`, once the
    // pages are laid out, through `beforeSaving`, which the test's preview runs before it
    // writes the pages. `asked` turns true when it was told.
    void saveDuringPrint(const QStringList& statements, bool laidOut, std::function<void()>& beforeSaving,
                         bool& asked);
    // Has it save `statements` once the next print has prepared its work rows, before
    // the print reads anything else, and waits for the save's commit: the rows prepared
    // and the rows then read from the file are of two moments. Once however often the
    // print prepares; `asked` turns true when it was told.
    void saveAfterPreparation(const QStringList& statements, bool& asked);

private:
    QProcess process_;
    QByteArray told_;
    bool ready_ = false;
};

// The words of each page of a PDF's text (each page ends with a form feed) that
// `shown` matches, in reading order.
QList<QStringList> listedByPage(const QString& text, const QRegularExpression& shown);
// What is wrong with the pages listed: each says which of how many it is ("p / P"), and
// every row listed (a word starting with `row`) is followed by its child (the word
// `child` with the row's number). Empty when nothing is.
QString pagesWrong(const QList<QStringList>& pages, const QString& row, const QString& child);

}  // namespace printtest
