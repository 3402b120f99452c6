// Feeds arbitrary bytes to the message-catalogue parser as a ".msg" file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MessageCatalogue.h"

#include "fuzz_scratch_folder.h"

namespace {
// The catalogue folder of the process, removed at exit.
const std::string& folder() {
    static const fuzz_scratch::Folder dir("msg");
    static const bool made = [] {
        // The first use requires the base domain.
        const char base[] = "@domain \"base\"\nOK \"OK\"\n";
        fuzz_scratch::put(dir.path + "/kuvra.msg", reinterpret_cast<const std::uint8_t*>(base), std::strlen(base));
        return true;
    }();
    (void)made;
    return dir.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch::put(folder() + "/x.msg", data, size);
    // Bad lines are reported on stdout; keep the run quiet.
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    message_catalogue_reset(folder().c_str());
    delete message_lookup("x/k");
    delete message_lookup("base/OK");
    return 0;
}
