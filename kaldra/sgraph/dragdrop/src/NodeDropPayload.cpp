/*
 * Turns raw drop bytes into text and decides whether a macro path is a listed one. Both parsers
 * pass their bytes through bounded_text, and the node parser then splits the result. Parsing does
 * not judge the path: the caller does that with is_listed_macro_path and the list the installed
 * lister returns.
 */
#include "NodeDropPayload.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Built on first use, so a lister can be installed during static initialisation too.
MacroPathLister& lister() {
    static MacroPathLister l;
    return l;
}

// The text of the bytes: one NUL may end it, none may be inside it.
std::optional<std::string> bounded_text(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) return std::nullopt;
    // One NUL comes off before the length test, so 4096 characters plus a NUL pass; of two
    // trailing NULs the second is found by memchr and the text refused.
    if (data[size - 1] == 0) --size;
    if (size == 0 || size > kMaxNodeDropText) return std::nullopt;
    if (std::memchr(data, 0, size) != nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::optional<std::filesystem::path> canonical_form(const QORString& path) {
    if (path.is_empty()) return std::nullopt;
    std::error_code ec;
    // Parts that do not exist are allowed, and the error_code form reports a failed lookup without
    // throwing.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path.c_str()), ec);
    if (ec) return std::nullopt;
    return p.lexically_normal();
}

}  // namespace

std::string node_drag_format(const char* format_name) {
    std::string s = format_name != nullptr ? format_name : "";
    std::replace(s.begin(), s.end(), ' ', '-');
    return s;
}

std::optional<NodeDropText> parse_node_payload(const unsigned char* data, std::size_t size) {
    const std::optional<std::string> text = bounded_text(data, size);
    if (!text) return std::nullopt;
    // Only the first blank splits, so "A b c" gives class A and path "b c".
    const std::size_t blank = text->find(' ');
    NodeDropText out;
    out.class_name = QORString(text->substr(0, blank).c_str());
    if (blank != std::string::npos) out.macro_path = QORString(text->substr(blank + 1).c_str());
    // Reached with an empty name when the text starts with a blank.
    if (out.class_name.is_empty()) return std::nullopt;
    return out;
}

std::optional<QORString> parse_record_text(const unsigned char* data, std::size_t size) {
    const std::optional<std::string> text = bounded_text(data, size);
    if (!text) return std::nullopt;
    return QORString(text->c_str());
}

void set_macro_path_lister(MacroPathLister l) { lister() = std::move(l); }

std::vector<QORString> listed_macro_paths() { return lister() ? lister()() : std::vector<QORString>(); }

bool is_listed_macro_path(const QORString& path, const std::vector<QORString>& listed) {
    const std::optional<std::filesystem::path> p = canonical_form(path);
    if (!p) return false;
    for (const QORString& l : listed) {
        const std::optional<std::filesystem::path> q = canonical_form(l);
        // A listed path without a canonical form is passed over and the search goes on.
        if (q && *q == *p) return true;
    }
    return false;
}
