// varlo3-jetread: the previous version's reader, a program of its own beside the
// program (platform/mdb/jetfile.cpp starts it). Arguments: the file and its page
// count; the tables go to descriptor 3 in the form of jetstream.h.
#include <cstdlib>

#include "platform/mdb/jetstream.h"

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    char* end = nullptr;
    const long long pages = std::strtoll(argv[2], &end, 10);
    if (!end || *end != '\0' || pages <= 0) return 64;
    mdb::jetstream::readAllTables(argv[1], pages, mdb::jetstream::kPipeDescriptor);
}
