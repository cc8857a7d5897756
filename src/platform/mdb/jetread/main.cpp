// varlo3-jetread: the previous version's reader, a program of its own beside the
// program (platform/mdb/jetfile.cpp starts it). Arguments: the file and its page
// count; the tables go to descriptor 3 in the form of jetstream.h.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/mdb/jetstream.h"

int main(int argc, char** argv) {
    // The standard error was the loader's channel to the parent (a missing library);
    // from here on it leads nowhere, so libmdb's complaints never reach the parent.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) ::close(STDERR_FILENO);
    if (null > STDERR_FILENO) ::close(null);
    if (argc != 3) return mdb::jetstream::ExitUsage;
    char* end = nullptr;
    const long long pages = std::strtoll(argv[2], &end, 10);
    if (!end || *end != '\0' || pages <= 0) return mdb::jetstream::ExitUsage;
    mdb::jetstream::readAllTables(argv[1], pages, mdb::jetstream::kPipeDescriptor);
}
