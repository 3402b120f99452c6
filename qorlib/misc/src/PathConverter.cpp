// The process-wide path converter, the converter of this platform, and the
// Windows path helpers.
#include "PathConverter.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "QORDLL.h"
#include "QORMessage.h"

namespace {

// Recursive because install_path_converter holds it while the plug-in's entry point calls
// install_path_converter again on the same thread. It is allocated once and not deleted, so it
// stays usable while static objects are destroyed at exit.
std::recursive_mutex& install_mutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

// Null until the first install; after that it is replaced but never set back to null, which
// path_converter() relies on.
std::atomic<PathConverter*> installed{nullptr};
std::atomic<bool> prompt_foreign{false};

bool starts_with(const QORString& s, const char* prefix) {
    return std::strncmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

// An empty path or a single letter is fine here: the test stops at the terminator before reading
// beyond it.
bool has_drive(const QORString& p) {
    const char* t = p.c_str();
    return ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z')) && t[1] == ':';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

QORString replace_chars(const QORString& s, char from, char to) {
    std::string t = s.c_str();
    for (char& c : t)
        if (c == from) c = to;
    return QORString(t.c_str());
}

// The current folder joined with a relative path whose separators may be either
// kind, with "." and ".." steps and empty components resolved as text (as the
// platform's full-path services do). False when the current folder is unknown.
bool absolute_form(const QORString& relative, QORString& result) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec || cwd.empty()) return false;
    const std::string joined = cwd.string() + "/" + relative.c_str();
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end so that the last component is closed like the others. With
    // /home/u as the current folder, "..\a/./b" leaves the parts home, a, b and gives "/home/a/b".
    for (size_t i = 0; i <= joined.size(); ++i) {
        if (i < joined.size() && !is_sep(joined[i])) {
            part.push_back(joined[i]);
            continue;
        }
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    result = out.empty() ? "/" : out.c_str();
    return true;
}

// Filter for to_local's row search: a row whose replacement is itself universal would not give a
// local path.
bool local_replacement(const QORString& replacement) { return !path_is_universal(replacement); }

// A site converter comes only from the known plug-in record "path_conv", loaded
// from the configured plug-in folders (never from a path named by data); its
// entry point calls install_path_converter with its own converter.
void install_site_converter() {
    if (QORDLL* dll = find_dll("path_conv")) dll->load();
}

}  // namespace

PathConverter::~PathConverter() = default;

// ---- DefaultPathConverter ----

bool DefaultPathConverter::is_universal(const QORString& path) const { return starts_with(path, "\\\\"); }

// Drops one trailing separator, makes a relative path absolute, then swaps the prefix matched by a
// network row for its replacement. The result is not always universal: with no matching row the
// absolute local path comes back, so callers that need a universal path must test for it.
QORString DefaultPathConverter::to_universal(const QORString& path, bool alerts) const {
    QORString p(path);
    const int n = p.length();
    if (n > 1 && is_sep(p.c_str()[n - 1])) p = QORString(p, n - 1);
    if (is_universal(p)) {
        normalise(p);
        return p;
    }
    if (p.is_empty() || (p.c_str()[0] != '/' && !has_drive(p))) {
        QORString absolute;
        // An empty path, or a relative one with no known current folder, becomes a path under
        // \\invalid\, the prefix is_reachable looks for. The alert is optional so that a mere
        // query can stay silent.
        if (p.is_empty() || !absolute_form(p, absolute)) {
            if (alerts) alert(QORMessage("asset/InvalidDrive", MessageText(p)));
            QORString invalid = QORString("\\\\invalid\\") + p;
            normalise(invalid);
            return invalid;
        }
        p = absolute;
    }
    NetworkReplacement row;
    int rest = 0;
    if (!find_network_row(p, nullptr, row, rest)) return p;
    // rest is the offset in p at which the part kept after the replacement begins.
    QORString mapped = row.replacement + (p.c_str() + rest);
    if (is_universal(mapped)) {
        mapped = replace_chars(mapped, '/', '\\');
        normalise(mapped);
    }
    return mapped;
}

QORString DefaultPathConverter::to_local(const QORString& path) const {
    if (!is_universal(path)) return path;
    NetworkReplacement row;
    int rest = 0;
    if (find_network_row(path, &local_replacement, row, rest)) {
        QORString tail(path.c_str() + rest);
        // Only the tail is converted, and only when the replacement is a slash path; other
        // replacements keep the backslashes.
        if (starts_with(row.replacement, "/")) tail = replace_chars(tail, '\\', '/');
        return row.replacement + tail;
    }
    // The mark of a foreign absolute path: here the slash path is the local form.
    static const char kUnconverted[] = "\\\\unconverted\\";
    if (starts_with(path, kUnconverted) && path.length() > static_cast<int>(sizeof kUnconverted) - 1)
        return replace_chars(QORString("/") + (path.c_str() + sizeof kUnconverted - 1), '\\', '/');
    return path;
}

QORString DefaultPathConverter::from_foreign(const QORString& path) const {
    if (is_universal(path)) {
        QORString p(path);
        normalise(p);
        return p;
    }
    if (path.is_empty()) return path;
    QORString result;
    if (path.c_str()[0] == '/') {
        QORString p(path);
        if (p.length() > 0 && p.c_str()[p.length() - 1] == '/') p = QORString(p, p.length() - 1);
        const bool net = starts_with(p, "/Net/") && p.length() > 5;
        result = net ? QORString("\\\\") + (p.c_str() + 5) : QORString("\\\\unconverted") + p;
        result = replace_chars(result, '/', '\\');
        normalise(result);
        if (!net && prompt_foreign.load()) {
            const int choice = alert_choice3(QORMessage("asset/UnixConvert", MessageText(path), MessageText(result)),
                                             QORMessage("asset/UnixTitle"), QORMessage("base/OK"),
                                             QORMessage("base/OKAll"));
            // Choice 0 silences the question for the whole process until set_foreign_path_prompt
            // turns it on again; the converted path is returned whatever the choice.
            if (choice == 0) prompt_foreign.store(false);
        }
        return result;
    }
    result = replace_chars(path, '/', '\\');
    if (result.c_str()[0] != '.') result = QORString(".\\") + result;
    normalise(result);
    return result;
}

// A path that is not yet universal counts as reachable only if a network row gives it a universal
// form; one without a row, or under \\invalid\, does not.
bool DefaultPathConverter::is_reachable(const QORString& path) const {
    if (is_universal(path)) return true;
    const QORString u = to_universal(path, false);
    return is_universal(u) && !starts_with(u, "\\\\invalid\\");
}

QORString DefaultPathConverter::name() const { return "QOR Default"; }

// ---- the installed converter ----

void install_path_converter(PathConverter* converter) {
    // A null argument means "make sure there is one". The order of preference is the converter
    // passed in, the one already installed, the site plug-in's, then the default. A replaced
    // converter is not deleted, because references handed out by path_converter() may still be in
    // use.
    std::lock_guard lock(install_mutex());
    if (converter) installed.store(converter);
    // Whether the plug-in worked is judged by testing installed again, since its entry point sets
    // it through the nested call.
    if (!installed.load()) install_site_converter();
    if (!installed.load()) installed.store(new DefaultPathConverter);
}

// Unlike path_converter(), this installs nothing and can return null.
PathConverter* installed_path_converter() { return installed.load(); }

// The usual path is one atomic load without the lock. If two threads both find null, the second to
// get the lock sees the first one's converter and keeps it.
PathConverter& path_converter() {
    PathConverter* c = installed.load();
    if (!c) {
        install_path_converter(nullptr);
        c = installed.load();
    }
    return *c;
}

bool path_is_universal(const QORString& path) { return path_converter().is_universal(path); }
QORString path_to_universal(const QORString& path, bool alerts) { return path_converter().to_universal(path, alerts); }
QORString path_to_local(const QORString& path) { return path_converter().to_local(path); }
QORString path_from_foreign(const QORString& path) { return path_converter().from_foreign(path); }
QORString path_converter_name() { return path_converter().name(); }

bool path_is_absolute(const QORString& path) {
    if (path_is_universal(path)) return true;
    const char* t = path.c_str();
    if (t[0] == '/') return true;
    // A drive needs a separator after the colon: "C:\a" is absolute, "C:" and "C:a" are not.
    return path.length() > 2 && t[1] == ':' && is_sep(t[2]);
}

// Lowers the case of the server name or drive letter and leaves the rest alone: "\\SERVER\Share\A"
// becomes "\\server\Share\A", and "C:\Foo" becomes "c:\Foo".
void normalise(QORString& path) {
    const int n = path.length();
    if (n < 2) return;
    std::string t = path.c_str();
    // Searching from index 2 skips the two leading backslashes of a universal path. With no later
    // backslash only the first character is lowered.
    const size_t cut = t.find('\\', 2);
    const size_t end = cut == std::string::npos ? 1 : cut;
    for (size_t i = 0; i < end; ++i) t[i] = lower(t[i]);
    path = t.c_str();
}

// Tests the prefix directly, so it neither consults nor installs a converter.
QORString normalised_universal(const QORString& path) {
    QORString p(path);
    if (starts_with(p, "\\\\")) normalise(p);
    return p;
}

void set_foreign_path_prompt(bool on) { prompt_foreign.store(on); }
bool foreign_path_prompt() { return prompt_foreign.load(); }

// ---- Windows path helpers ----

namespace {
// The "." that begins the extension, scanning back to the first "." or "\"; -1 when none.
int win_extension_dot(const QORString& path) {
    const char* t = path.c_str();
    for (int i = path.length() - 1; i >= 0; --i) {
        if (t[i] == '.') return i;
        // Stopping here keeps a dot in a folder name from counting: "C:\a.b\file" has no
        // extension.
        if (t[i] == '\\') return -1;
    }
    return -1;
}
}  // namespace

// ext is appended as given, so it must bring its own dot; an empty ext just strips the old one.
void win_replace_extension(QORString& path, const QORString& ext) {
    const int dot = win_extension_dot(path);
    if (dot >= 0) path = QORString(path, dot);
    if (!ext.is_empty()) path += ext;
}

QORString win_extension(const QORString& path) {
    const int dot = win_extension_dot(path);
    return dot >= 0 ? QORString(path.c_str() + dot) : QORString();
}

// The separator is dropped except at the root: "C:\a.txt" gives "C:", "\a" gives "\", and a bare
// file name gives an empty string.
QORString win_dir_name(const QORString& path) {
    const int at = path.last_index_of('\\');
    if (at < 0) return QORString();
    if (at == 0) return QORString('\\');
    return QORString(path, at);
}

QORString win_join(const QORString& a, const QORString& b) { return a + "\\" + b; }

QORString win_leaf_name(const QORString& path, bool keep_extension) {
    if (path.is_null()) return QORString();
    // With no backslash the index is -1, so the + 1 keeps the whole path.
    QORString leaf(path.c_str() + (path.last_index_of('\\') + 1));
    if (!keep_extension) leaf.replace_extension("");
    return leaf;
}
