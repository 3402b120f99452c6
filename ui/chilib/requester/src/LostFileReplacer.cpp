#include "LostFileReplacer.h"

#include "AlertHandler.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "QORMessage.h"

namespace {

// The folder part of a path, without its last separator; "" when none.
QORString folder_of(const QORString& path) {
    const int slash = path.last_index_of('/');
    const int backslash = path.last_index_of('\\');
    const int at = slash > backslash ? slash : backslash;
    return at < 0 ? QORString("") : QORString(path, at);
}

}  // namespace

QORString LostFileReplacer::ask_user(const QORString& path, const QORString&) {
    const QORString ext = path.leaf_name().extension();
    QORStringSet types;
    if (!ext.is_empty() && ext.length() > 1) types.add(ext.c_str() + 1);
    FileRequester requester(QORString("Replace lost file: ") + path);
    const QORString folder = folder_of(path);
    const QORString leaf = path.leaf_name();
    QORString result("");
    if (requester.run_with_types(folder.is_empty() ? nullptr : folder.c_str(), leaf.c_str(), types)) {
        result = requester.first_selected_path();
        if (file_exists(result) &&
            alert_choice3(QORMessage("filepanel/AskAutoFind"), QORMessage("filepanel/Found", result),
                          QORMessage("base/Yes"), QORMessage("base/No")) == 1)
            add_substitution(path, result);
    } else if (alert_choice3(QORMessage("filepanel/AskGiveUp"), QORMessage("filepanel/Cancelled", result),
                             QORMessage("base/Yes"), QORMessage("base/No")) == 1) {
        add_skipped_folder(path);
    }
    return result;
}

QORString LostFileReplacementResolver::replacement_for(const QORString& missing, const QORString& title,
                                                       bool* cancelled) {
    bool skipped = false;
    const QORString found = replacer_.locate(missing, title, &skipped);
    const bool none = skipped || found.is_empty();
    if (cancelled) *cancelled = none;
    return none ? QORString("") : found;
}

void install_lost_file_replacer() { install_file_replacement_resolver(new LostFileReplacementResolver); }
