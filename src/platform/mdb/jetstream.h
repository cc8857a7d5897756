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

// The descriptor the reader finds its pipe at (the standard ones lead nowhere).
inline constexpr int kPipeDescriptor = 3;

// The reader's work: opens `path` (of `pageCount` pages) with libmdb, reads every
// user table and streams them to `fd`, then ends the process (0 after a whole file
// or a damage report, 2 when libmdb cannot open it, 3 when the pipe is gone).
[[noreturn]] void readAllTables(const char* path, qint64 pageCount, int fd);

}  // namespace mdb::jetstream
