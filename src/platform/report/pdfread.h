#pragma once
// Reading PDF files as Qt's PDF writer makes them, and as joinPdfParts joins them:
// objects "N 0 obj" one after the other, each up to the next, found through the one
// cross-reference table at the end; streams with their /Length, at most compressed with
// the one filter Qt uses (FlateDecode). Anything else (a file with updates appended to
// it, another filter) is refused.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

namespace report::detail::pdf {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }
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
// The part of an object that is text: all of it, or its dictionary before "stream".
qsizetype textEnd(const QByteArray& obj);

// Calls f(start, end, number) for every reference "N 0 R" in the text (start..end: the
// digits of N).
template <typename F>
void forEachReference(const QByteArray& s, F f) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isDigit(s[i]) || (i > 0 && (isRegular(s[i - 1]) || s[i - 1] == '/'))) continue;
        qsizetype pos = i;
        const qint64 n = numberAt(s, pos);
        const qsizetype end = pos;
        const qint64 g = numberAt(s, pos);
        while (pos < s.size() && isSpace(s[pos])) ++pos;
        if (g == 0 && pos < s.size() && s[pos] == 'R' && (pos + 1 == s.size() || !isRegular(s[pos + 1]))) {
            f(i, end, static_cast<int>(n));
            i = pos;
        } else {
            i = end - 1;
        }
    }
}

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
    int root = -1, info = -1;
    // The objects in file order: offset, number, end.
    struct Span {
        qint64 at, end;
        int number;
    };
    std::vector<Span> spans;

    // Whether the file holds an object numbered `number`.
    bool holds(int number) const {
        return number > 0 && static_cast<std::size_t>(number) < offsets.size() && offsets[static_cast<std::size_t>(number)] >= 0;
    }
    // The object numbered `number`, from "N 0 obj" up to the next object, or its first
    // `most` bytes (empty when the file has no such object, or it is not where the
    // file's table says).
    QByteArray object(int number, qint64 most = -1) const;
    // The data of the stream that is object `number`, decoded. False when it is no
    // stream, or its data cannot be read or decoded.
    bool stream(int number, QByteArray& data) const;

private:
    QIODevice* device_ = nullptr;
    std::vector<std::size_t> spanOf_;  // by object number: its span
};

}  // namespace report::detail::pdf
