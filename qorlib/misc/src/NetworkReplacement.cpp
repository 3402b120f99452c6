// The prefix replacement table read from "Network.cfg" in the data folder.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "PathConverter.h"
#include "ProgramError.h"
#include "QORMessage.h"

namespace {

// Longest line the table takes; longer lines are ignored whole, so that the tail
// of one can never be read as a row of its own.
constexpr size_t kMaxLine = 255;

using Rows = std::vector<NetworkReplacement>;

struct Table {
    std::mutex mutex;
    std::shared_ptr<const Rows> rows;  // null until read
    QORString file;                    // null: the data folder's Network.cfg
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first two blank-separated words of the line; false when it has fewer.
bool two_words(const std::string& line, std::string& first, std::string& second) {
    std::string* words[2] = {&first, &second};
    size_t i = 0;
    for (std::string* w : words) {
        while (i < line.size() && is_space(line[i])) ++i;
        if (i >= line.size()) return false;
        const size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        w->assign(line, start, i - start);
    }
    return true;
}

// Reads one line (newline not kept); false at the end of the file. too_long is set
// for a line over kMaxLine characters, whose characters are then dropped.
bool read_line(std::FILE* f, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    int ch = 0;
    bool any = false;
    while ((ch = std::getc(f)) != EOF) {
        any = true;
        if (ch == '\n') break;
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(ch));
        else too_long = true;
    }
    return any;
}

// Reads the table; missing gets the last local replacement folder that does not exist.
std::shared_ptr<const Rows> read_table(const QORString& path, QORString& missing) {
    auto rows = std::make_shared<Rows>();
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return rows;
    std::string line;
    bool too_long = false;
    int number = 0;
    while (read_line(f, line, too_long)) {
        ++number;
        if (too_long) {
            program_error_stream("\\qorlib\\misc\\src\\NetworkReplacement", __LINE__)
                << path.c_str() << " line " << number << " is longer than " << kMaxLine
                << " characters and is ignored\n";
            continue;
        }
        // The text of a line ends at a NUL byte, as a C string would.
        line.resize(std::char_traits<char>::length(line.c_str()));
        if (line.empty() || line[0] == '#') continue;
        std::string pattern;
        std::string replacement;
        if (!two_words(line, pattern, replacement)) continue;
        rows->push_back({QORString(pattern.c_str()), QORString(replacement.c_str())});
        // Only a local folder can be checked; a universal one lies on the network.
        struct stat st {};
        if (replacement[0] == '/' && ::stat(replacement.c_str(), &st) != 0) missing = replacement.c_str();
    }
    std::fclose(f);
    return rows;
}

std::shared_ptr<const Rows> current_rows() {
    Table& t = table();
    QORString missing;
    QORString file;
    std::shared_ptr<const Rows> rows;
    {
        std::lock_guard lock(t.mutex);
        if (!t.rows) {
            file = t.file.is_null() ? QORString(data_directory()) + "/Network.cfg" : t.file;
            t.rows = read_table(file, missing);
        }
        rows = t.rows;
    }
    // Reported once, by the caller that read the table, outside the lock.
    if (!missing.is_null()) alert(QORMessage("misc/InvalidReplacement", MessageText(missing), MessageText(file)));
    return rows;
}

}  // namespace

int match_network_pattern(const QORString& pattern, const QORString& path) {
    const char* p = pattern.c_str();
    const char* s = path.c_str();
    int i = 0;
    int j = 0;
    while (p[i] != '\0') {
        if (p[i] == '*') {
            const char stop = p[i + 1];
            while (s[j] != '\0' && s[j] != '/' && s[j] != '\\' && (stop == '\0' || s[j] != stop)) ++j;
            ++i;
            continue;
        }
        if (s[j] == '\0' || s[j] != p[i]) return -1;
        ++i;
        ++j;
    }
    // A proper prefix only: something of the path must remain.
    return s[j] != '\0' ? j : -1;
}

QORString replace_network_path(const QORString& path) {
    if (path.is_empty()) return path;
    const auto rows = current_rows();
    for (const NetworkReplacement& row : *rows) {
        const int rest = match_network_pattern(row.pattern, path);
        if (rest >= 0) return row.replacement + (path.c_str() + rest);
    }
    return path;
}

bool find_network_row(const QORString& path, bool (*accept)(const QORString& replacement), NetworkReplacement& row,
                      int& rest) {
    if (path.is_empty()) return false;
    const auto rows = current_rows();
    for (const NetworkReplacement& r : *rows) {
        if (accept && !accept(r.replacement)) continue;
        const int at = match_network_pattern(normalised_universal(r.pattern), path);
        if (at < 0) continue;
        row = r;
        rest = at;
        return true;
    }
    return false;
}

int network_replacement_count() { return static_cast<int>(current_rows()->size()); }

NetworkReplacement network_replacement(int index) {
    const auto rows = current_rows();
    if (index < 0 || index >= static_cast<int>(rows->size())) return {};
    return (*rows)[static_cast<size_t>(index)];
}

void set_network_table_file(const QORString& table_path) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.rows.reset();
    t.file = table_path;
}
