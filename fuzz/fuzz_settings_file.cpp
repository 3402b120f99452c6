// Reads arbitrary bytes as the settings file. Whatever the text, the reader must
// finish, and every typed reader must answer for every key the file names: an
// int, a real, a string, a flag, and a colour whose parts lie in 0..1.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "QORColour.h"
#include "Settings.h"

namespace {
std::string g_folder;

void remove_folder() {
    std::remove((g_folder + "/Settings.cfg").c_str());
    ::rmdir((g_folder + "/kaldra").c_str());
    ::rmdir(g_folder.c_str());
}

// A preferences folder of the run's own, so that no settings file of the
// machine is read; the input is written beside it and removed at exit.
const std::string& folder() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        g_folder = pattern;
        ::setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
        std::atexit(remove_folder);
        return true;
    }();
    (void)made;
    return g_folder;
}

bool in_unit_range(float v) { return v >= 0.0f && v <= 1.0f; }

// The key after the task part of a line, as the reader takes it.
std::string key_of(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view entry = line.substr(0, eq);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    const std::size_t dot = entry.find('.');
    if (dot == std::string_view::npos) return {};
    return std::string(entry.substr(dot + 1));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16) || folder().empty()) return 0;
    // Bad lines are reported on the error stream: keep the fuzzer's output readable.
    static const bool quiet = (std::cerr.rdbuf(nullptr), true);
    (void)quiet;
    const std::string path = folder() + "/Settings.cfg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    defaults_reset();
    set_task_name("Kaldra");
    const int bad = defaults_read_file(path.c_str());
    if (bad < 0) __builtin_trap();  // the file is there and readable

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QORColour fallback(0.25, 0.5, 0.75, 1.0, false);
    std::size_t start = 0;
    for (int lines = 0; start < text.size() && lines < 64; ++lines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string key = key_of(text.substr(start, end - start));
        start = end + 1;
        if (key.empty() || key.find('\0') != std::string::npos) continue;
        const QORString k(key.c_str());
        (void)defaults_int(k, 7);
        (void)defaults_double(k, 0.5);
        (void)defaults_bool(k, true);
        (void)defaults_string(k, "fallback");
        const QORColour c = defaults_colour(k, fallback);
        if (!in_unit_range(c.red()) || !in_unit_range(c.green()) || !in_unit_range(c.blue()) ||
            !in_unit_range(c.alpha()))
            __builtin_trap();
    }
    return 0;
}
