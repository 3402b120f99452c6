/*
 * Puts the question about a lost file to the user and turns the answer into something the file
 * check remembers. LostFileReplacer::ask_user gets a path from the current chooser, then records a
 * substitution, a folder to skip or a stop in its LostFileCheck base. LostFileReplacementResolver
 * passes a request on to the running load's check if there is one, and to its own replacer
 * otherwise.
 */
#include "LostFileReplacer.h"

#include "AlertHandler.h"
#include "FileLocator.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "QORMessage.h"
#include "QORStringSet.h"

namespace {

// The folder part of a path, without its last separator; "" when none.
QORString folder_of(const QORString& path) {
    const int slash = path.last_index_of('/');
    const int backslash = path.last_index_of('\\');
    // Either separator may come last. In "old/one.tif" the slash is at 3 and there is no
    // backslash, so the first three characters, "old", are the folder.
    const int at = slash > backslash ? slash : backslash;
    return at < 0 ? QORString("") : QORString(path, at);
}

// Returns a reference to the pointer, so that set_lost_file_chooser can assign through it.
LostFileChooser*& installed_chooser() {
    static LostFileChooser* chooser = nullptr;
    return chooser;
}

LostFileChooser& chooser() {
    static LostFileChooser requester;
    return installed_chooser() ? *installed_chooser() : requester;
}

}  // namespace

LostFileChooser::~LostFileChooser() = default;

QORString LostFileChooser::choose(const QORString& title, const QORString& folder, const QORString& leaf,
                                  const QORStringSet& types) {
    FileRequester requester(title);
    // An empty folder goes in as null, which lets the requester fall back on the folder remembered
    // for these types.
    if (!requester.run_with_types(folder.is_empty() ? nullptr : folder.c_str(), leaf.c_str(), types))
        return QORString("");
    return requester.first_selected_path();
}

void set_lost_file_chooser(LostFileChooser* c) { installed_chooser() = c; }

QORString LostFileReplacer::ask_user(const QORString& path, const QORString&) {
    const QORString ext = path.leaf_name().extension();
    QORStringSet types;
    // Steps over the dot, so ".tif" adds "tif". Without a usable extension the set stays empty and
    // the requester accepts files of every type.
    if (!ext.is_empty() && ext.length() > 1) types.add(ext.c_str() + 1);
    QORString result = chooser().choose(QORString("Replace lost file: ") + path, folder_of(path), path.leaf_name(), types);
    if (!result.is_empty()) {
        // Looking for the others is offered only if the chosen file exists. Any answer but Yes
        // still returns the file, for this one path.
        if (file_exists(result) &&
            alert_choice3(QORMessage("filepanel/AskAutoFind"), QORMessage("filepanel/Found", result),
                          QORMessage("base/Yes"), QORMessage("base/No")) == 1)
            add_substitution(path, result);
        return result;
    }
    // Yes gives the folder up, No skips this file alone, the third stops the load.
    const int answer = alert5(QORMessage("filepanel/AskGiveUp"), QORMessage("filepanel/Cancelled", result),
                              QORMessage("base/Yes"), QORMessage("base/No"), QORMessage("filepanel/StopLoading"));
    // On No nothing is recorded, so the next lost file of the same folder brings the requester up
    // again.
    if (answer == 1) add_skipped_folder(path);
    else if (answer == -1) stop_load();
    return result;
}

QORString LostFileReplacementResolver::replacement_for(const QORString& missing, const QORString& title,
                                                       bool* cancelled) {
    // Null when no locator is current or it is not a LostFileCheck; replacer_ answers then.
    auto* load = dynamic_cast<LostFileCheck*>(current_file_locator());
    bool skipped = false;
    const QORString found = (load ? *load : replacer_).locate(missing, title, &skipped);
    // The caller sees a skipped file and an empty answer alike, as cancelled with an empty path.
    const bool none = skipped || found.is_empty();
    if (cancelled) *cancelled = none;
    return none ? QORString("") : found;
}

void install_lost_file_replacer() { install_file_replacement_resolver(new LostFileReplacementResolver); }

LostFileCheck* make_interactive_file_checker() {
    if (dynamic_cast<LostFileReplacementResolver*>(current_file_replacement_resolver())) return new LostFileReplacer;
    return new LostFileCheck;
}
