// varlo3-jetread: the previous version's reader, a program of its own beside the
// program (platform/mdb/jetfile.cpp starts it). Arguments: the file, its page count
// and the reading's time limit in seconds; the tables go to descriptor 3 in the form
// of jetstream.h.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/mdb/jetstream.h"

namespace {
// A whole positive number, or 0.
long long positive(const char* text) {
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    return end && end != text && *end == '\0' && n > 0 ? n : 0;
}
}  // namespace

int main(int argc, char** argv) {
    // The standard error was the loader's channel to the parent (a missing library);
    // from here on it leads nowhere, so libmdb's complaints never reach the parent.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) ::close(STDERR_FILENO);
    if (null > STDERR_FILENO) ::close(null);
    if (argc != 4) return mdb::jetstream::ExitUsage;
    const long long pages = positive(argv[2]), seconds = positive(argv[3]);
    if (pages == 0 || seconds == 0) return mdb::jetstream::ExitUsage;
    mdb::jetstream::readAllTables(argv[1], pages, seconds, mdb::jetstream::kPipeDescriptor);
}
