// Reads arbitrary bytes as the path-replacement table ("Network.cfg") and runs
// paths through it and through the default converter. Whatever the text, reading
// and every conversion must finish, and a replaced path must end with the rest
// of the path that matched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "AlertHandler.h"
#include "PathConverter.h"
#include "QORMessage.h"

namespace {
std::string g_folder;

void remove_folder() {
    std::remove((g_folder + "/Network.cfg").c_str());
    ::rmdir(g_folder.c_str());
}

const std::string& folder() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        g_folder = pattern;
        std::atexit(remove_folder);
        return true;
    }();
    (void)made;
    return g_folder;
}

// Alerts (a missing replacement folder) are answered here rather than shown.
class SilentAlerts : public AlertHandler {
public:
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return 1;
    }
};

bool ends_with(const QORString& s, const char* tail) {
    const std::string a = s.c_str() != nullptr ? s.c_str() : "";
    const std::string b = tail;
    return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16) || folder().empty()) return 0;
    static SilentAlerts silent;
    static const bool setup = [] {
        current_alert_handler() = &silent;
        install_path_converter(new DefaultPathConverter);  // never a plug-in
        std::cerr.rdbuf(nullptr);  // overlong lines are reported there
        return true;
    }();
    (void)setup;
    const std::string path = folder() + "/Network.cfg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    set_network_table_file(path.c_str());

    const char* const paths[] = {
        "/proj/scene/a.tif", "\\\\studio\\share\\a\\b.tif", "\\\\unconverted\\x\\y", "C:\\proj\\a", "/", "x",
    };
    const int rows = network_replacement_count();
    for (int i = 0; i < rows && i < 32; ++i) {
        const NetworkReplacement row = network_replacement(i);
        // A path that the row's own pattern may match, with a rest to keep.
        const QORString probe = row.pattern + "rest/f";
        // The first row that matches decides, and the rest of the path stays.
        for (int j = 0; j <= i; ++j) {
            const int at = match_network_pattern(network_replacement(j).pattern, probe);
            if (at < 0) continue;
            if (at > probe.length() || !ends_with(replace_network_path(probe), probe.c_str() + at)) __builtin_trap();
            break;
        }
        (void)path_to_universal(probe, false);
        (void)path_to_local(probe);
        (void)path_from_foreign(probe);
    }
    for (const char* p : paths) {
        (void)replace_network_path(p);
        (void)path_to_universal(p, true);
        (void)path_to_local(p);
        (void)path_from_foreign(p);
        (void)path_is_universal(p);
    }
    return 0;
}
