#pragma once
// Reading the previous version's data files (Jet 4.0 databases), read only.
//
// The conversion reads whole tables and looks at their values as texts, the way
// the previous version joined each value to an empty text. A Reader serves
// tables by name; a Row serves its values by column name. Table and column names
// match through db::fold (width, case and kana), as the previous version's
// database matched them. Failures throw db::Error with a Japanese description.
//
//   auto file = mdb::openPreviousVersionFile(path);      // password from the settings
//   for (const mdb::Row& r : file->rows(u"ユーザー"))
//       add(r.text(u"ﾕｰｻﾞｰID"), r.text(u"表示名"));       // Null reads as ""
//
// Tests use an in-memory reader (tests/support/fakemdbreader.h) in place of a file.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <sys/types.h>
#include <memory>
#include <optional>

namespace mdb {

// The texts of one row. A value is a null QString for Null (a Jet text of length
// zero also reads as Null: the conversion treats both alike).
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QHash<QString, int>> index, QList<QString> values)
        : index_(std::move(index)), values_(std::move(values)) {}

    bool hasColumn(QStringView column) const;
    // The value's text, "" for Null; a column the table lacks throws db::Error.
    QString text(QStringView column) const;
    bool isNull(QStringView column) const;
    const QList<QString>& values() const { return values_; }

private:
    int position(QStringView column) const;
    std::shared_ptr<const QHash<QString, int>> index_;  // folded name -> position
    QList<QString> values_;
};

class Reader {
public:
    virtual ~Reader() = default;
    // The user tables, with their names as stored.
    virtual QStringList tables() const = 0;
    // A table's columns in their stored order; an unknown table throws db::Error.
    virtual QStringList columns(QStringView table) const = 0;
    // Every row of a table in stored order (no sort: callers order what they need).
    virtual QList<Row> rows(QStringView table) const = 0;

    bool hasTable(QStringView table) const;
};

// A reader over tables held in memory: the file reader fills one from the file,
// tests fill one by hand.
class MemoryReader : public Reader {
public:
    // Rows are lists of texts in column order; a null QString is Null.
    // A table of the same folded name is replaced.
    void addTable(const QString& name, const QStringList& columns, const QList<QStringList>& rows);

    QStringList tables() const override;
    QStringList columns(QStringView table) const override;
    QList<Row> rows(QStringView table) const override;

private:
    struct Table {
        QString name;
        QStringList columns;
        QList<Row> rows;
    };
    const Table& table(QStringView name) const;
    QList<Table> tables_;
    QHash<QString, int> byName_;  // folded name -> index in tables_
};

// Opens a Jet 4.0 file and reads it whole. `password` is the database password
// the file must carry: a file protected by another password is refused; a file
// without one opens. A missing, damaged or foreign file is refused with a clear
// message; the reading runs apart from the program and is stopped when it makes
// no progress, so a damaged file never hangs or brings the program down.
std::unique_ptr<Reader> openFile(const QString& path, const QString& password);
// The same with the previous version's database password from the settings file.
std::unique_ptr<Reader> openPreviousVersionFile(const QString& path);
// True when the file begins as every Jet database does, whatever its version or state:
// a file that does not is none of the previous version's files, not a damaged one.
// Throws db::Error as openFile does for a file that is missing or may not be read.
// While fake files are set (testing), every file counts as one.
bool isJetFile(const QString& path);

// Seam for tests of the conversion: files served from memory in place of the
// disk. While a lookup is set, openFile asks it for the path
// (nullopt: the file is missing) and check the password as for a real file.
namespace testing {
struct FakeFile {
    QString password;  // the database password the fake file carries ("" none)
    std::shared_ptr<const Reader> reader;
};
using FakeFiles = std::function<std::optional<FakeFile>(const QString& path)>;
void setFakeFiles(FakeFiles lookup);  // an empty function returns to real files
// How long the reading of a real file may go without progress before it is
// stopped: as damaged while the reader's stream is open, as a reader that does not
// end once it has closed it. Returns the previous limit.
int setQuietLimit(int milliseconds);
// How long the whole reading of a real file may take, in seconds (0: its own limit,
// from the file's size); the reader is given the same limit. Returns the previous
// setting.
int setTimeLimit(int seconds);
// How much of the reader's stream the program keeps before it stops the reader
// (0: its own bound, from the file's size); returns the previous setting.
qint64 setKeptLimit(qint64 bytes);
// The last reading of a real file: the stream's bytes received, the most the
// program kept of them at once (bytes not yet taken and the texts taken), and the
// bound it stops the reader at.
struct ReadingCounts {
    qint64 received = 0;
    qint64 peakKept = 0;
    qint64 keptLimit = 0;
};
ReadingCounts lastReading();
// The reader program that reads a real file (varlo3-jetread beside the running
// program unless set: tests run from another folder); empty: that one again.
// Returns the previous setting.
QString setReaderProgram(const QString& program);
// Runs in the program once the reader has been started (its exec done), with its
// process id (tests: its descriptor table); an empty function removes it.
void setReaderStartedHook(std::function<void(pid_t)> hook);
// Runs in the program each time it has taken a piece of the reader's stream, with the
// bytes received so far (tests: a reading cut off by an exception); an empty function
// removes it.
void setStreamHook(std::function<void(qint64)> hook);
}  // namespace testing

}  // namespace mdb
