// VARLO_BENCH_LOCKS=<ms>: every hold of a data file's lock by this process longer
// than <ms> is printed when it ends, with when it began (on the clock the saver
// reports its waits on) and where it was taken, so that a save's long wait can be
// put beside the step of the print that kept it waiting. A thin file layer over
// SQLite's own; the print's connections open their files through it.
#include "locktrace.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <string>
#include <vector>

namespace bench {
namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The default file layer as it was before traceLocks registered this one; null while tracing is
// off.
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs traceVfs;
double thresholdMs = 0;
// Keeps the lines of one hold together when several threads release locks at once.
std::mutex printing;

// SQLite sees only the base, which must stay the first member because the methods cast its pointer
// back to the whole struct. The fields since, frames and stack mean something only while level is
// above SQLITE_LOCK_NONE.
struct TracedFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
    int level;
    double since;
    int frames;
    void* stack[24];
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<TracedFile*>(f)->real; }

void printHold(TracedFile* t, double until) {
    const double held = until - t->since;
    if (held < thresholdMs) return;
    std::lock_guard<std::mutex> lock(printing);
    std::fprintf(stderr, "lock held %.1f ms from %.1f (level %d), taken at:\n", held, t->since, t->level);
    // Frame 0 is xLock itself, so the list starts at its caller.
    for (int i = 1; i < t->frames; ++i) {
        Dl_info info{};
        if (dladdr(t->stack[i], &info) && info.dli_fname) {
            const auto offset = static_cast<char*>(t->stack[i]) - static_cast<char*>(info.dli_fbase);
            // A return address points just after its call; one byte less falls inside the call, so
            // a symbol lookup gives the calling line. A return at offset 0x1235 prints as 0x1234.
            std::fprintf(stderr, "  %s+0x%lx\n", info.dli_fname, static_cast<long>(offset) - 1);
        }
    }
}

int xClose(sqlite3_file* f) {
    auto* t = reinterpret_cast<TracedFile*>(f);
    const int rc = t->real->pMethods ? t->real->pMethods->xClose(t->real) : SQLITE_OK;
    return rc;
}
// The forwarding methods hand on the real file, never the wrapper, since the default layer reads
// its own fields behind that pointer. Only xLock and xUnlock time anything; locks on the shared
// memory pass through untimed.
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
int xSync(sqlite3_file* f, int fl) { return real(f)->pMethods->xSync(real(f), fl); }
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int xLock(sqlite3_file* f, int level) {
    auto* t = reinterpret_cast<TracedFile*>(f);
    const int rc = t->real->pMethods->xLock(t->real, level);
    // The clock starts once the lock is granted, so waiting or a refused attempt does not count as
    // holding.
    if (rc == SQLITE_OK && t->mainDb) {
        // A rise from shared to reserved to exclusive is one hold, keeping the time and stack of
        // the first step.
        if (t->level == SQLITE_LOCK_NONE) {
            t->since = nowMs();
            t->frames = backtrace(t->stack, 24);
        }
        if (level > t->level) t->level = level;
    }
    return rc;
}
int xUnlock(sqlite3_file* f, int level) {
    auto* t = reinterpret_cast<TracedFile*>(f);
    const int rc = t->real->pMethods->xUnlock(t->real, level);
    if (t->mainDb && level == SQLITE_LOCK_NONE && t->level != SQLITE_LOCK_NONE) {
        // The real unlock has already happened, so the printing does not lengthen the hold.
        printHold(t, nowMs());
        t->level = SQLITE_LOCK_NONE;
    } else if (t->mainDb && level < t->level) {
        // Going down to shared continues the hold, and the level printed later is the one held
        // just before the full release.
        t->level = level;
    }
    return rc;
}
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Entries go by position. Version 3 promises the shared memory and fetch methods, so the real file
// must have them too.
sqlite3_io_methods methods = {3,          xClose,      xRead,          xWrite,       xTruncate,
                              xSync,      xFileSize,   xLock,          xUnlock,      xCheckReservedLock,
                              xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                              xShmBarrier, xShmUnmap,  xFetch,         xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* t = reinterpret_cast<TracedFile*>(f);
    std::memset(t, 0, sizeof *t);
    // The real file lives in the same allocation, right after the wrapper, in the room szOsFile
    // reserves.
    t->real = reinterpret_cast<sqlite3_file*>(t + 1);
    const int rc = realVfs->xOpen(realVfs, name, t->real, flags, outFlags);
    // SQLite calls xClose after a failed open too if methods are set, so the wrapper has them
    // exactly when the real file does.
    if (t->real->pMethods) {
        t->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        t->base.pMethods = &methods;
    }
    return rc;
}

}  // namespace

void traceLocks() {
    const char* ms = std::getenv("VARLO_BENCH_LOCKS");
    if (!ms || !*ms) return;
    thresholdMs = std::atof(ms);
    // Looked up before registering: a second call would find this layer as the default and xOpen
    // would call itself without end.
    realVfs = sqlite3_vfs_find(nullptr);
    traceVfs = *realVfs;
    traceVfs.zName = "varlo-bench-locks";
    traceVfs.szOsFile = static_cast<int>(sizeof(TracedFile)) + realVfs->szOsFile;
    traceVfs.xOpen = xOpen;
    // The 1 makes this the default layer, so connections that name no layer use it.
    sqlite3_vfs_register(&traceVfs, 1);
    std::fprintf(stderr, "tracing lock holds over %.0f ms\n", thresholdMs);
}

}  // namespace bench
