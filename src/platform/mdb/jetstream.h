#pragma once
// The stream the previous version's reader (a program of its own, varlo3-jetread)
// sends its parent through its pipe, and the reader's own work.
#include <QtGlobal>

namespace mdb::jetstream {

// Jet 4.0 pages.
inline constexpr int kPageSize = 4096;

// A record is a tag byte, then numbers (qint32, little-endian) and texts (byte
// length, or -1 for Null, then UTF-16).
enum Tag : char { TableTag = 'T', RowTag = 'R', EndTag = 'E', FailTag = 'X' };

// The descriptor the reader finds its pipe at. Its standard input and output lead to
// /dev/null; its standard error is a pipe of its own that only the loader writes to
// (a library it cannot find), which the reader leads to /dev/null before it starts.
inline constexpr int kPipeDescriptor = 3;

// How the reader ends. The loader ends it with 127 when a library is missing.
enum Exit : int {
    ExitDone = 0,         // the stream is sent, ending in EndTag or FailTag
    ExitCannotOpen = 2,   // libmdb does not take the file for a Jet database
    ExitPipeGone = 3,     // the parent went away
    ExitBrokeDown = 4,    // a fault (a bad address, an abort) while reading the file
    ExitOutOfMemory = 5,  // the reading needed more than the reader's memory limit
    ExitCpuTime = 6,      // the reading used up its processor time (kCpuSeconds)
    ExitUsage = 64,       // arguments not as the program passes them
    ExitLoader = 127
};

// The processor time the reader may use.
inline constexpr int kCpuSeconds = 600;

// The reader's memory limit (its data segment and every private mapping it writes)
// for a file of `pageCount` pages. libmdb reads page by page and keeps little of
// the file; what grows is one value: the largest memo, whose bytes (at most the
// file, and Jet keeps at most 1 GiB in one) are held raw, as text (up to twice the
// bytes) and in the row's send buffer (the same again), each growing by doubling.
// Eight times that value and 128 MiB for the program, Qt and libmdb themselves.
inline qint64 readerMemoryLimit(qint64 pageCount) {
    const qint64 largestValue = qMin<qint64>(pageCount * kPageSize, qint64(1) << 30);
    return (qint64(128) << 20) + 8 * largestValue;
}

// The reader's work: opens `path` (of `pageCount` pages) with libmdb, reads every
// user table and streams them to `fd`, then ends the process with one of Exit.
[[noreturn]] void readAllTables(const char* path, qint64 pageCount, int fd);

}  // namespace mdb::jetstream
