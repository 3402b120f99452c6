// Feeds arbitrary bytes to the message-catalogue parser as a ".msg" file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "MessageCatalogue.h"

namespace {
std::string make_folder() {
    char pattern[] = "/tmp/fuzz_msg_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) std::abort();
    std::string folder = dir;
    // The first use requires the base domain.
    FILE* f = std::fopen((folder + "/kuvra.msg").c_str(), "w");
    if (!f) std::abort();
    std::fputs("@domain \"base\"\nOK \"OK\"\n", f);
    std::fclose(f);
    return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = make_folder();
    const std::string path = folder + "/x.msg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // Bad lines are reported on stdout; keep the run quiet.
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    message_catalogue_reset(folder.c_str());
    delete message_lookup("x/k");
    delete message_lookup("base/OK");
    return 0;
}
