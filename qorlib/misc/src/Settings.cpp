/*
 * Keeps a process-wide table of text settings under keys of the form Task.Key, fed from files and
 * from calls that set entries. The table is loaded from the default file on first use, under one
 * mutex that also guards the task name. Lookups try the current task's entry and then the "*"
 * entry, and the typed readers copy the value out under the lock before parsing it. Helpers ending
 * in _locked expect the lock to be held; the mutex is not recursive, so they must not call
 * functions that take it.
 */
#include "Settings.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "Dict.h"
#include "ProcessEnv.h"

namespace {

// Longer lines are reported and skipped; nothing legitimate comes close.
constexpr std::size_t kMaxLineLength = 4096;

struct SettingsState {
    std::mutex lock;
    QORString task;
    // Null until first use and again after defaults_reset; table_locked then builds it from the
    // default file.
    QORStringQORStringDict* table = nullptr;
};

// Never destroyed: settings may be read from other static destructors.
SettingsState& state() {
    static SettingsState* s = new SettingsState;
    return *s;
}

// The range from tab to carriage return means that trimming also removes the CR of a CR LF line
// ending.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

void report_line(const QORString& path, long line, const char* reason) {
    std::cerr << path.c_str() << ':' << line << ": " << reason << "; line skipped\n";
}

// Why the line is not a setting, or null when it is one (or a comment or blank).
const char* parse_line(std::string_view raw, QORStringQORStringDict& table) {
    if (raw.find('\0') != std::string_view::npos) return "the line holds a NUL byte";
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') return nullptr;
    // The first '=' splits the line, so "Paint.Expr = a=b" stores "a=b" under "Paint.Expr".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "no '=' after the key";
    const std::string_view key = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    for (char c : key)
        if (ascii_space(c)) return "the key holds white space";
    // The first dot needs text on both sides: ".Key" and "Task." are refused, while
    // "Task.Key.More" passes.
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size())
        return "the key is not of the form Task.Key";
    // The views have no NUL at their end, so they are copied before c_str can be used; the NUL
    // test above keeps a value from being cut short.
    const std::string k(key);
    const std::string v(value);
    table.set(QORString(k.c_str()), QORString(v.c_str()));
    return nullptr;
}

// Called with the lock held.
int read_file_into(const QORString& path, QORStringQORStringDict& table) {
    // The result is the number of skipped lines, or -1 when the file cannot be read. An empty path
    // or a missing file counts as an empty file and gives 0.
    if (path.is_empty()) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        const int e = errno;
        std::cerr << path.c_str() << ": cannot be read (" << std::generic_category().message(e) << ")\n";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        std::cerr << path.c_str() << ": cannot be read (not a regular file)\n";
        return -1;
    }
    FILE* f = ::fdopen(fd, "r");
    if (f == nullptr) {
        ::close(fd);
        std::cerr << path.c_str() << ": cannot be read\n";
        return -1;
    }
    int bad = 0;
    long line_number = 0;
    std::string line;
    bool too_long = false;
    bool at_end = false;
    while (!at_end) {
        const int c = std::getc(f);
        if (c != EOF && c != '\n') {
            // Excess characters are still consumed up to the newline, so the next line starts in
            // the right place. A line of exactly 4096 characters passes; one of 4097 is reported.
            if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
            else too_long = true;
            continue;
        }
        at_end = c == EOF;
        // A final newline adds no empty line to the count, but a last line without one is still
        // parsed.
        if (at_end && line.empty() && !too_long) break;
        ++line_number;
        const char* reason = too_long ? "the line is longer than 4096 characters" : parse_line(line, table);
        if (reason != nullptr) {
            report_line(path, line_number, reason);
            ++bad;
        }
        line.clear();
        too_long = false;
    }
    // Asked before fclose, after which f may not be used. Entries set before a read error stay in
    // the table.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        std::cerr << path.c_str() << ": read error after line " << line_number << '\n';
        return -1;
    }
    return bad;
}

// Called with the lock held.
QORStringQORStringDict& table_locked() {
    SettingsState& s = state();
    if (s.table == nullptr) {
        s.table = new QORStringQORStringDict;
        // The result is ignored: a missing or faulty file leaves the table with whatever entries
        // could be read.
        read_file_into(defaults_file_path(), *s.table);
    }
    return *s.table;
}

const QORString* find_locked(const QORString& entry_key) {
    auto* e = table_locked().find(entry_key);
    return e != nullptr ? &e->value : nullptr;
}

const QORString* lookup_locked(const QORString& key) {
    const QORString& task = state().task;
    // With task "Paint" and key "Size", "Paint.Size" is tried before "*.Size".
    if (const QORString* v = find_locked(task + "." + key)) return v;
    return find_locked(QORString("*.") + key);
}

// A copy of the value, taken under the lock, or false when there is none.
bool copy_value(const QORString& key, QORString& out) {
    std::lock_guard<std::mutex> guard(state().lock);
    const QORString* v = lookup_locked(key);
    if (v == nullptr) return false;
    // Copied while locked, because another thread may replace or delete the entry once the lock is
    // gone.
    out = *v;
    return true;
}

// atoi's reading (white space, a sign, digits), but saturating at the int range.
int parse_int(const char* p) {
    while (ascii_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long magnitude = 0;
    // The limit for negatives is one larger, 2147483648, which needs the long long. Stopping at
    // the limit also keeps magnitude from overflowing: "2147483650" gives 2147483647.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

double parse_double(const char* p) {
    const locale_t c = c_locale();
    if (c != static_cast<locale_t>(nullptr)) return strtod_l(p, nullptr, c);
    return std::strtod(p, nullptr);
}

// Not above 0 (not-a-number included) gives 0, 1 or more gives 1.
float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

}  // namespace

void set_task_name(const QORString& name) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().task = name;
}

QORString task_name() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().task;
}

const QORString* defaults_lookup(const QORString& key) {
    std::lock_guard<std::mutex> guard(state().lock);
    return lookup_locked(key);
}

int defaults_int(const QORString& key, int default_value) {
    QORString v;
    return copy_value(key, v) ? parse_int(v.c_str()) : default_value;
}

double defaults_double(const QORString& key, double default_value) {
    QORString v;
    return copy_value(key, v) ? parse_double(v.c_str()) : default_value;
}

QORString defaults_string(const QORString& key, const QORString& default_value) {
    QORString v;
    return copy_value(key, v) ? v : default_value;
}

bool defaults_bool(const QORString& key, bool default_value) {
    QORString v;
    if (!copy_value(key, v)) return default_value;
    // The first character decides, so "yes" is true and "no" is false; an empty value or another
    // first character gives the default. The NUL tests matter because strchr also finds the
    // terminator.
    const char c = v.c_str()[0];
    if (c != '\0' && std::strchr("0FNfn", c) != nullptr) return false;
    if (c != '\0' && std::strchr("1TYty", c) != nullptr) return true;
    return default_value;
}

QORColour defaults_colour(const QORString& key, const QORColour& default_value) {
    QORString v;
    if (!copy_value(key, v)) return default_value;
    float n[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // sscanf's reading of numbers, in the "C" form whatever the process locale.
    const locale_t c = c_locale();
    // uselocale affects the calling thread alone, and the old locale is put back right after the
    // scan.
    const locale_t old = c != static_cast<locale_t>(nullptr) ? uselocale(c) : static_cast<locale_t>(nullptr);
    const int read = std::sscanf(v.c_str(), "%f,%f,%f,%f", &n[0], &n[1], &n[2], &n[3]);
    if (old != static_cast<locale_t>(nullptr)) uselocale(old);
    for (int i = 0; i < read; ++i) n[i] = clamp01(n[i]);
    // One number is a grey, two a grey and the fourth component, three or four the components in
    // order: "0.2,0.5" gives 0.2, 0.2, 0.2, 0.5. Text that does not start with a number gives the
    // default.
    switch (read) {
        case 1: return QORColour(n[0], n[0], n[0], 1.0, false);
        case 2: return QORColour(n[0], n[0], n[0], n[1], false);
        case 3: return QORColour(n[0], n[1], n[2], 1.0, false);
        case 4: return QORColour(n[0], n[1], n[2], n[3], false);
        case 0: return default_value;
        default: return QORColour(0.0, 0.0, 0.0, 1.0, false);  // empty or white space
    }
}

QORString defaults_file_path() {
    QORString dir = user_prefs_dir();
    if (dir.is_empty()) return QORString("");
    dir.add_path_component("Settings.cfg");
    return dir;
}

int defaults_read_file(const QORString& path) {
    std::lock_guard<std::mutex> guard(state().lock);
    return read_file_into(path, table_locked());
}

void defaults_set_entry(const QORString& entry_key, const QORString& value) {
    std::lock_guard<std::mutex> guard(state().lock);
    table_locked().set(entry_key, value);
}

bool defaults_remove_entry(const QORString& entry_key) {
    std::lock_guard<std::mutex> guard(state().lock);
    return table_locked().remove(entry_key);
}

void defaults_reset() {
    std::lock_guard<std::mutex> guard(state().lock);
    delete state().table;
    state().table = nullptr;
}

ScopedDefault::ScopedDefault(const QORString& entry_key, const QORString& value) : key_(entry_key) {
    std::lock_guard<std::mutex> guard(state().lock);
    if (const QORString* old = find_locked(key_)) {
        had_value_ = true;
        old_value_ = *old;
    }
    table_locked().set(key_, value);
}

ScopedDefault::~ScopedDefault() {
    std::lock_guard<std::mutex> guard(state().lock);
    // An entry absent before is removed again rather than left empty. Scopes on the same key must
    // end in reverse order to get back the first value.
    if (had_value_) table_locked().set(key_, old_value_);
    else table_locked().remove(key_);
}
