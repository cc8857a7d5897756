// The reader's allocation functions: the C library's own, with a mark when it refuses
// one. libmdb allocates mostly through glib, which ends the process when an allocation is
// refused (a breakpoint trap or an abort) and never lets the caller know, and some with
// malloc itself, whose refusal it reports as a failure of the file or does not look at;
// C++ throws. Under the reader's memory limit all are the same end, and the mark lets the
// reader tell it (jetchild.cpp) from a fault or damage on the file's account or a broken
// installation.
//
// These four are the set the C library lets a program replace; libmdb, glib, Qt and the
// C++ library all reach them, so every refusal passes here.
#include <cstddef>

#include "platform/mdb/jetstream.h"

// AddressSanitizer brings its own allocation functions, which must stay; a build with it
// runs the reader without its memory limit anyway.
#if !defined(__SANITIZE_ADDRESS__)

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;

namespace {
void* marked(void* p, bool asked) {
    if (!p && asked) mdb::jetstream::noteRefusedAllocation();
    return p;
}
}  // namespace

void* malloc(std::size_t size) noexcept { return marked(__libc_malloc(size), size != 0); }
void* calloc(std::size_t count, std::size_t size) noexcept {
    return marked(__libc_calloc(count, size), count != 0 && size != 0);
}
// (realloc to size 0 frees, and gives nothing back by right.)
void* realloc(void* p, std::size_t size) noexcept { return marked(__libc_realloc(p, size), size != 0); }
void free(void* p) noexcept { __libc_free(p); }
}

#endif
