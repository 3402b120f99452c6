/*
 * Decides whether the running user may edit palettes by looking up the account's login name in a
 * white-space separated list. The first call to is_colour_stylist() picks the path, reads the file
 * and keeps the answer; later calls return it without touching the disk. One mutex guards both the
 * answer and the path override.
 */
#include "ColourStylists.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "FileUtils.h"

namespace {

// White space as the C locale has it; NUL is not, so a word holding one
// matches no login.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::mutex& answer_lock() {
    static std::mutex m;
    return m;
}

std::optional<bool>& kept_answer() {
    static std::optional<bool> answer;
    return answer;
}

std::string& list_path() {
    static std::string path;
    return path;
}

}  // namespace

bool stylist_list_holds(std::string_view list, std::string_view login) {
    std::size_t i = 0;
    const std::size_t n = list.size();
    while (i < n) {
        while (i < n && is_blank(list[i])) ++i;
        const std::size_t start = i;
        while (i < n && !is_blank(list[i])) ++i;
        // The length check matters for a list ending in white space: the last pass over "bob "
        // finds an empty word, which would otherwise equal an empty login.
        if (i > start && list.substr(start, i - start) == login) return true;
    }
    return false;
}

bool file_grants_stylist(const std::string& path, std::string_view login) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return stylist_list_holds(text, login);
}

std::string real_login_name() {
    // The real user, not the effective one nor an environment variable.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when there is no fixed limit, so a default size is used.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // ERANGE means the entry did not fit. The buffer doubles until it reaches 1 MiB: from 16384
    // that is six doublings at most.
    while (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_name == nullptr) return std::string();
    // pw_name points into the local buffer, so it has to be copied before returning.
    return std::string(found->pw_name);
}

bool is_colour_stylist() {
    // Held while the file is read, so that simultaneous first calls compute the answer once.
    std::lock_guard hold(answer_lock());
    std::optional<bool>& answer = kept_answer();
    if (!answer) {
        std::string path = list_path();
        if (path.empty()) {
            const char* data = data_directory();
            path = std::string(data != nullptr ? data : "") + "/color_stylists";
        }
        answer = file_grants_stylist(path, real_login_name());
    }
    return *answer;
}

void reset_colour_stylist_for_tests(const std::string& path) {
    std::lock_guard hold(answer_lock());
    kept_answer().reset();
    list_path() = path;
}
