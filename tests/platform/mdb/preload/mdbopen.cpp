// Loaded into the real reader by the reader's tests (LD_PRELOAD) in place of libmdb's
// mdb_open and mdb_read_catalog, it does what VARLO_TEST_MDB_OPEN says, as libmdb may
// on a file whose reading needs more memory than the reader's limit leaves, or on a
// broken one:
//   glib     asks glib's allocator for all of the limit (glib ends the process when refused)
//   c++      asks C++ for as much (std::bad_alloc)
//   malloc   asks the C library's malloc for as much and gives no handle, as libmdb's open
//            does when the allocation of its stream is refused
//   catalog  opens the file; reading the catalogue asks malloc for as much and gives no
//            catalogue, as libmdb does when it cannot read its system table
//   ignored  opens the file; reading the catalogue asks malloc for as much and carries on
//            without it, as libmdb does with the buffers it binds the names to
//   abort    aborts, asking for no memory
//   trap     ends through glib's fatal error, asking for no memory
// Anything else: libmdb's refusal of the file.
#include <dlfcn.h>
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

std::string how() {
    const char* given = std::getenv("VARLO_TEST_MDB_OPEN");
    return given ? given : "";
}

// All of the reader's data memory limit, which no allocation can have.
std::size_t all() {
    rlimit data{};
    ::getrlimit(RLIMIT_DATA, &data);
    return data.rlim_cur == RLIM_INFINITY ? SIZE_MAX / 4 : std::size_t(data.rlim_cur);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" MdbHandle* mdb_open(const char* path, MdbFileFlags flags) {
    const std::string way = how();
    if (way == "catalog" || way == "ignored")
        return real<MdbHandle* (*)(const char*, MdbFileFlags)>("mdb_open")(path, flags);
    if (way == "glib") kept = g_malloc(all());
    else if (way == "c++") kept = ::operator new(all());
    else if (way == "malloc") kept = std::malloc(all());
    else if (way == "abort") std::abort();
    else if (way == "trap") g_error("a fatal error that asked for no memory");
    return nullptr;
}

extern "C" GPtrArray* mdb_read_catalog(MdbHandle* mdb, int type) {
    const std::string way = how();
    if (way == "catalog" || way == "ignored") {
        kept = std::malloc(all());
        if (way == "catalog" && !kept) return nullptr;
    }
    return real<GPtrArray* (*)(MdbHandle*, int)>("mdb_read_catalog")(mdb, type);
}
