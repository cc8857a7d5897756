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
    ExitOutOfMemory = 5,  // the reading needed more than the reader's memory limit,
                          // whoever asked (C++, glib, which aborts when refused, or
                          // libmdb's own malloc, whose refusal it reports as the file's)
    ExitCpuTime = 6,      // the reading used up its time (the limit it was given)
    ExitUsage = 64,       // arguments not as the program passes them
    ExitLoader = 127
};

// How long the reading of a file of `pageCount` pages may take, in seconds: 10 minutes
// for libmdb's start and the catalogue, and a minute more for every 6,000 pages (10 ms
// a page: a sound file is read far faster, even from a slow share). The program
// computes it once and gives it to the reader: the program stops a reading that
// outlasts it by the clock, the reader limits its own processor time to it (for when
// the program is gone and a libmdb caught in a loop never writes to notice), and
// either stop says the same.
inline qint64 readingTimeLimitSeconds(qint64 pageCount) { return 60 * (10 + pageCount / 6000); }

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

// The reader's work: opens `path` (of `pageCount` pages) with libmdb within
// `timeLimitSeconds` of processor time, reads every user table and streams them to
// `fd`, then ends the process with one of Exit.
[[noreturn]] void readAllTables(const char* path, qint64 pageCount, qint64 timeLimitSeconds, int fd);

// Marks that the C library refused an allocation (the reader's own allocation
// functions call it, jetread/allocation.cpp): a reading that then ends, by a fault, an
// abort, libmdb's report of a failure or even whole, ran out of its memory limit,
// however the allocation was asked for.
void noteRefusedAllocation() noexcept;

}  // namespace mdb::jetstream
