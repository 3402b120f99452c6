/*
 * Decides what becomes of each file a scene load asks for. check passes an existing file straight
 * to the checker's accept and sends a missing one through locate first. locate tries the checker,
 * then the user's earlier answers, then the folder substitutions, and asks the user last. Answers
 * and skipped folders pile up in the object, so one instance has to serve the whole load for later
 * files to profit from them.
 */
#include "LostFileCheck.h"

#include <iostream>
#include <memory>

#include "ClassManager.h"
#include "FileUtils.h"
#include "ProcessEnv.h"
#include "Settings.h"

namespace {

// The part of a path before its last separator ("\" or "/"); empty when none.
QORString folder_of(const QORString& path) {
    const int slash = path.last_index_of('/');
    const int backslash = path.last_index_of('\\');
    const int at = slash > backslash ? slash : backslash;
    return at < 0 ? QORString("") : QORString(path, at);
}

bool starts_with(const QORString& text, const QORString& prefix) {
    const int n = prefix.length();
    return n <= text.length() && QORString(text, n) == prefix;
}

// The first existing path that a record of the list makes of path: the new
// prefix followed by the rest. With whole_names the old prefix must end at a
// separator of path, so that "a.lvl" does not stand for "a.lvl2"; "" when none.
QORString first_substituted(const std::vector<LostFileCheck::FolderSubstitution>& list, const QORString& path,
                            bool whole_names) {
    for (const LostFileCheck::FolderSubstitution& s : list) {
        if (!starts_with(path, s.old_prefix)) continue;
        // Points into path's own buffer, just past the prefix that was matched.
        const char* rest = path.c_str() + s.old_prefix.length();
        if (whole_names && *rest != '\0' && *rest != '/' && *rest != '\\') continue;
        QORString candidate = s.new_prefix + QORString(rest);
        if (!candidate.is_empty() && file_exists(candidate)) return candidate;
    }
    return QORString();
}

}  // namespace

LostFileCheck::LostFileCheck() {
    FileCheckerDescriptor* last = nullptr;
    std::unique_ptr<ClassManagerCursor> cursor(ClassManager::instance()->new_cursor());
    // The loop runs to the end and overwrites its find, which is how the last registered
    // descriptor wins.
    for (; cursor && cursor->more(); cursor->advance())
        if (auto* d = dynamic_cast<FileCheckerDescriptor*>(cursor->current())) last = d;
    if (last != nullptr) checker_.reset(last->make_checker());
    if (!checker_) checker_ = std::make_unique<DefaultFileChecker>();
}

LostFileCheck::~LostFileCheck() = default;

QORString LostFileCheck::check(const QORString& path, const QORString& prompt, bool* skipped) {
    // Returns before *skipped is written, so the caller must set its flag beforehand, as
    // check_with_locator does.
    if (defaults_bool("SkipLoadChecks", false)) return path;
    bool gave_up = false;
    QORString result = file_exists(path) ? path : locate(path, prompt, &gave_up);
    // Files found at their own path are put to the checker too, not just relocated ones.
    if (!gave_up && !result.is_empty() && !checker_->accept(result)) gave_up = true;
    if (skipped) *skipped = gave_up;
    return gave_up ? QORString() : result;
}

QORString LostFileCheck::locate(const QORString& path, const QORString& prompt, bool* skipped) {
    bool gave_up = stopped_;
    QORString result(path);
    // Once the load is stopped, the checker is no longer consulted either.
    if (gave_up || !checker_->resolve(result)) {
        gave_up = true;
        result = QORString();
    } else if (result.is_empty()) {
        // Exact answers go before folder guesses. With "/old/a" located at "/new/a", the lost
        // "/old/a/1.tga" is tried as "/new/a/1.tga".
        result = first_substituted(located_, path, true);
        if (result.is_empty()) result = first_substituted(substitutions_, path, false);
        if (result.is_empty()) {
            const QORString folder = folder_of(path);
            bool given_up = false;
            // The folder must match exactly, so subfolders of a skipped folder are still asked
            // about. A match leaves the result empty without setting the skipped flag.
            for (const QORString& f : skipped_folders_) given_up = given_up || f == folder;
            if (!given_up) {
                if (is_interactive()) {
                    result = ask_user(path, prompt);
                    // The subclass may call stop_load while its question is open; its answer is
                    // then dropped.
                    if (stopped_) {
                        gave_up = true;
                        result = QORString();
                    } else if (!result.is_empty()) {
                        located_.push_back({path, result});
                    }
                } else {
                    std::cerr << "\nLost File - " << path.c_str() << "\n";
                }
            }
        }
    }
    if (!result.is_empty() && result != path && !gave_up) replaced_ = true;
    if (skipped) *skipped = gave_up;
    return result;
}

QORString LostFileCheck::ask_user(const QORString&, const QORString&) { return QORString(""); }

void LostFileCheck::add_substitution(const QORString& old_path, const QORString& new_path) {
    if (compare_strings(old_path.leaf_name(), new_path.leaf_name()) != 0) return;
    const QORString old_folder = folder_of(old_path);
    const QORString new_folder = folder_of(new_path);
    int a = old_folder.length();
    int b = new_folder.length();
    const char* at = old_folder.c_str();
    const char* bt = new_folder.c_str();
    // Strips the common tail character by character to get the shortest differing prefixes:
    // "/a/x/shots" and "/b/x/shots" leave "/a" and "/b". The cut may fall inside a name, as
    // "/oldart" and "/newart" leave "/old" and "/new", which is why locate matches these records
    // without whole_names.
    while (a > 0 && b > 0 && at[a - 1] == bt[b - 1]) {
        --a;
        --b;
    }
    substitutions_.push_back({QORString(old_folder, a), QORString(new_folder, b)});
}

void LostFileCheck::add_skipped_folder(const QORString& path) { skipped_folders_.push_back(folder_of(path)); }
