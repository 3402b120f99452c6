/*
 * Turns a name into the path of a ".drw" folder that does not exist yet, or gives an empty string
 * if the name is refused or every candidate is taken. Nothing is created here.
 */
#include "UniqueDrawingPath.h"

#include <string>

#include "FileUtils.h"

namespace {
// Refuses an empty name, one made of dots alone, and control characters; bytes above 0x7f pass.
bool acceptable(const std::string& name) {
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}
}  // namespace

QORString unique_drawing_path(const QORString& name, const QORString& folder) {
    std::string leaf(name.c_str());
    if (!acceptable(leaf)) return QORString("");
    for (char& c : leaf)
        if (c == ' ' || c == '/' || c == ':' || c == '\\') c = '_';
    QORString candidate(folder);
    candidate.add_path_component(leaf.c_str());
    QORString path = candidate + ".drw";
    // For "Main St" this tests Main_St.drw; if that exists, Main_Sta.drw and Main_Stb.drw follow,
    // through 30 suffixes at most.
    if (!is_directory(path)) return path;
    // Printable letters only: past '~' every name would be one no user can type.
    for (char c = 'a'; c <= '~'; ++c) {
        path = candidate + QORString(c) + ".drw";
        if (!is_directory(path)) return path;
    }
    return QORString("");
}
