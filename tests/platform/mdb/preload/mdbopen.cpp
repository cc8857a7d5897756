// Loaded into the real reader by the reader's tests (LD_PRELOAD) in place of libmdb's
// mdb_open, it does what VARLO_TEST_MDB_OPEN says, as libmdb may on a file whose
// reading needs more memory than the reader's limit leaves, or on a broken one:
//   glib   asks glib's allocator for all of the limit (glib ends the process when refused)
//   c++    asks C++ for as much (std::bad_alloc)
//   abort  aborts, asking for no memory
//   trap   ends through glib's fatal error, asking for no memory
// Anything else: libmdb's refusal of the file.
#include <glib.h>
#include <sys/resource.h>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

extern "C" {
#include <mdbtools.h>
}

namespace {
void* volatile kept;  // (so that no allocation is left out as unused)
}

extern "C" MdbHandle* mdb_open(const char*, MdbFileFlags) {
    rlimit data{};
    ::getrlimit(RLIMIT_DATA, &data);
    const std::size_t all = data.rlim_cur == RLIM_INFINITY ? SIZE_MAX / 4 : std::size_t(data.rlim_cur);
    const char* given = std::getenv("VARLO_TEST_MDB_OPEN");
    const std::string how = given ? given : "";
    if (how == "glib") kept = g_malloc(all);
    else if (how == "c++") kept = ::operator new(all);
    else if (how == "abort") std::abort();
    else if (how == "trap") g_error("a fatal error that asked for no memory");
    return nullptr;
}
