#pragma once
// Reading PDF files as Qt's PDF writer makes them, and as joinPdfParts joins them:
// objects "N 0 obj" ... "endobj" one after the other, found through the one
// cross-reference table at the end; streams with their /Length, at most compressed with
// the one filter Qt uses (FlateDecode). Anything else (a file with updates appended to
// it, another filter) is refused. An object is read where the table says it begins and
// ends where its own syntax says (a stream's data as long as its /Length): an entry of
// the table that is wrong is no boundary for any other object.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

namespace report::detail::pdf {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// PDF's white space: NUL is one as well, wherever a blank may stand (between the numbers
// of a reference too), as every reader takes it.
inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isRegular(char c);

// The number in `s` at `pos` (after blanks); -1 when there is none, or it is beyond
// 2^48. Moves pos past it.
qint64 numberAt(const QByteArray& s, qsizetype& pos);
// Where the value of `key` begins in a dictionary (a key of which `key` is only the
// start, such as /Length1 for /Length, does not count); -1 when there is no such key.
qsizetype valueOf(const QByteArray& dict, const char* key);
// The object number of the reference "N 0 R" that follows `key` in a dictionary; -1
// when there is none.
int referenceAfter(const QByteArray& dict, const char* key);
// The name that follows `key` in a dictionary ("/BaseFont /IPAPGothic": "IPAPGothic");
// empty when there is none.
QByteArray nameAfter(const QByteArray& dict, const char* key);
// The part of an object that is text: all of it, or what comes before its keyword
// "stream" (outside strings and comments).
qsizetype textEnd(const QByteArray& obj);

// Calls f(start, end, number) for every reference "N 0 R" in the text, read as PDF reads
// it: its three tokens apart by any white space and comments, none of them inside a
// string (a title's bytes, say) or a comment. start..end: N as written (with a sign,
// which PDF allows); number: its value, -1 when it is beyond any file's (2^48).
void forEachReference(const QByteArray& s, const std::function<void(qsizetype start, qsizetype end, qint64 number)>& f);

// The objects of a PDF file.
class File {
public:
    // Reads the cross-reference table of the PDF in `device` (open for reading). False,
    // with the reason in `error` (after `name`), when it is not such a file.
    bool read(QIODevice& device, const QString& name, QString* error);

    qint64 size = 0;
    qint64 xrefAt = 0;     // the cross-reference table
    qint64 headerEnd = 0;  // where the first object starts
    std::vector<qint64> offsets;  // by object number; -1 for a free entry
    int root = -1, info = -1;     // info: -1 when the trailer names none
    // The objects in the order of their offsets.
    struct Span {
        qint64 at;
        int number;
    };
    std::vector<Span> spans;

    // Whether the file's table has an object numbered `number` in use.
    bool holds(qint64 number) const {
        return number > 0 && static_cast<std::size_t>(number) < offsets.size() && offsets[static_cast<std::size_t>(number)] >= 0;
    }
    // The object numbered `number`, from "N 0 obj" where the file's table says it begins
    // to its "endobj" and the blanks after it, or its first `most` bytes. Empty when the
    // file has no such object, or it is not whole there: no "N 0 obj", no "endobj" where
    // its syntax ends, a stream's data not as long as its /Length says (a number, or an
    // object holding one), or not ending before the table.
    QByteArray object(int number, qint64 most = -1) const;
    // The data of the stream that is object `number`, decoded. False when it is no
    // stream, is not whole, or its data cannot be decoded.
    bool stream(int number, QByteArray& data) const;
    // Why the last object asked for of object() or stream() was not whole
    // ("object 9 not where its table says").
    const QString& fault() const { return fault_; }

private:
    struct Whole {
        QByteArray bytes;        // from "N 0 obj" on: all of it, or its first `most` bytes
        qsizetype dictEnd = -1;  // a stream's: where "stream" begins; -1 for no stream
        qsizetype dataAt = -1;
        qint64 dataLength = -1;
    };
    // Object `number` read whole; false when it is not (a stream too, when `streams`).
    bool whole(int number, qint64 most, bool streams, Whole& out) const;
    // The length held by object `number` ("N 0 obj 152 endobj"); -1 when it holds none.
    qint64 lengthIn(int number) const;

    QIODevice* device_ = nullptr;
    mutable QString fault_;
    std::vector<qint64> hint_;  // by object number: how far the next table entry's offset is
};

}  // namespace report::detail::pdf
