#include "MessageCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "AlertHandler.h"
#include "Dict.h"
#include "DirIterator.h"
#include "FileUtils.h"
#include "QORMessage.h"
#include "Threads.h"

namespace {

// Lines longer than this are read as several lines.
constexpr size_t kReadBuffer = 1023;

struct Catalogue {
    // Taken again by its owner: lookups recurse (first use loads "kuvra" and
    // asks for "base/OK"), and a handler shown from inside may look texts up.
    Mutex mutex;
    std::unique_ptr<QORStringQORStringDict> messages = std::make_unique<QORStringQORStringDict>();
    std::unique_ptr<QORStringQORStringDict> files = std::make_unique<QORStringQORStringDict>();
    bool first_use = true;
    QORString first_use_folder;  // null: the data folder
};

// Never destroyed: the process may end (exit status 1) with the lock held.
Catalogue& catalogue() {
    static Catalogue* c = new Catalogue;
    return *c;
}

QORString domain_of(const QORString& key) {
    const int slash = key.index_of('/');
    if (slash <= 0) return key;
    return QORString(key, slash);
}

QORMessage plain_message(const char* text) {
    QORMessage m(nullptr);
    m.text = text;
    return m;
}

// One line of a ".msg" file: key, blank/tab/"=", then a quoted value.
// Returns false for a bad line (a key without a value, or an unclosed value).
bool parse_line(Catalogue& c, std::string_view line, QORString& current_domain, const QORString& loading) {
    enum { before_key, in_key, before_value, in_value } state = before_key;
    std::string key;
    std::string value;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        switch (state) {
        case before_key:
            if (static_cast<signed char>(ch) <= 32) break;
            if (ch == '#') return true;
            key.push_back(ch);
            state = in_key;
            break;
        case in_key:
            if (ch == '\t' || ch == ' ' || ch == '=')
                state = before_value;
            else
                key.push_back(ch);
            break;
        case before_value:
            if (ch == '"') state = in_value;
            break;
        case in_value:
            if (ch == '"') {
                const QORString v(value.c_str());
                if (key == "@domain") {
                    current_domain = v;
                    if (v != loading) c.messages->set(v, loading);
                } else {
                    QORString full = current_domain;
                    full.append("/");
                    full.append(key.c_str());
                    c.messages->set(full, v);
                }
                return true;
            }
            if (ch == '\\') {
                if (i + 1 >= line.size()) return false;  // nothing left to escape
                // The catalogues write newlines and tabs as escapes; any other
                // escaped character stands for itself.
                const char next = line[++i];
                value.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
            } else {
                value.push_back(ch);
            }
            break;
        }
    }
    return state == before_key;
}

// Reads up to kReadBuffer characters, through the next newline (kept).
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int ch;
    while (line.size() < kReadBuffer && (ch = std::getc(f)) != EOF) {
        line.push_back(static_cast<char>(ch));
        if (ch == '\n') break;
    }
    return !line.empty();
}

void load_file(Catalogue& c, const QORString& path, const QORString& domain) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;
    QORString current_domain;
    std::string line;
    while (read_line(f, line)) {
        // The text of a line ends at a NUL byte, as the C string it is read into.
        const std::string_view text(line.c_str());
        if (!parse_line(c, text, current_domain, domain)) {
            std::string report = "Bad line encountered in ";
            report += path.c_str();
            report += ":\n";
            report += text;
            std::fwrite(report.data(), 1, report.size(), stdout);
        }
    }
    std::fclose(f);
}

void first_use(Catalogue& c) {
    c.first_use = false;
    message_index_folder(c.first_use_folder.is_null() ? QORString(data_directory()) : c.first_use_folder);
    message_load_domain("kuvra");
    std::unique_ptr<MessageText> ok(message_lookup("base/OK"));
    if (ok) return;
    // The data folder is missing or incomplete: nothing can be shown properly.
    alert3(plain_message("Kuvra cannot find a required file in the data directory.\nPlease either run directly "
                         "from the demo CD or ensure you have copied the data directory as well as the demo "
                         "application(s)."),
           plain_message("Alert"), plain_message("Quit"));
    std::exit(1);
}

}  // namespace

MessageText* message_lookup(const QORString& key) {
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    message_load_domain(domain_of(key));
    const auto* entry = c.messages->find(key);
    if (!entry) return nullptr;
    return new MessageText(entry->value);
}

void message_load_domain(const QORString& domain) {
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    if (c.first_use) first_use(c);
    if (c.messages->find(domain)) return;
    c.messages->set(domain, domain);
    const auto* file = c.files->find(domain);
    if (!file) return;
    const QORString path = file->value;
    load_file(c, path, domain);
}

void message_index_folder(const QORString& folder) {
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    DirIterator it(folder);
    while (it.next()) {
        const QORString path = it.full_path();
        const QORString ext = path.extension();
        if (ext != ".msg") continue;
        const QORString leaf = path.leaf_name();
        const QORString domain(leaf, leaf.length() - ext.length());
        c.files->set(domain, path);
    }
}

void message_catalogue_reset(const QORString& first_use_folder) {
    Catalogue& c = catalogue();
    std::lock_guard lock(c.mutex);
    c.messages = std::make_unique<QORStringQORStringDict>();
    c.files = std::make_unique<QORStringQORStringDict>();
    c.first_use = true;
    c.first_use_folder = first_use_folder;
}
