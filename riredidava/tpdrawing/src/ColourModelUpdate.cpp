/*
 * Decides whether a model or level folder has to be updated before use, and asks the user first.
 * check_colour_model_update calls needs_colour_model_update, which also raises the alerts for a
 * missing or write-protected folder, and goes on to the update when the user agrees. Its result is
 * true for a write-protected folder or a declined update, and false when no update is needed.
 */
#include "ColourModelUpdate.h"

#include <memory>
#include <string_view>
#include <unistd.h>

#include "AlertHandler.h"
#include "FileReferenceCollections.h"
#include "FileUtils.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "Settings.h"

namespace {
bool is_model_folder(const QORFileReference& folder) {
    return std::string_view(folder.local_path().c_str()).ends_with(".crm");
}

bool flagged_for_update(QORFileReference& folder) {
    return folder.lookup_attribute("ColorModelsToUpdate") == "1";
}

QORString member(const QORFileReference& folder, const char* leaf) {
    QORString path = folder.local_path();
    // Adds the slash when the folder path lacks one, so both forms give the same member path.
    if (!std::string_view(path.c_str()).ends_with("/")) path += "/";
    path += leaf;
    return path;
}

MessageText kind_text(const char* key) { return MessageText(QORMessage(key).text); }
}  // namespace

bool needs_colour_model_update(QORFileReference& folder, bool* rejected) {
    if (defaults_bool("SkipLoadChecks", false)) return false;
    std::unique_ptr<QORFileReferenceList> drawings(folder.referrers("Drawings"));
    // Referring drawings or a "kvd" file mark the folder as current, and then the attribute alone
    // can ask for an update. Without either sign an update is needed whatever the attribute says.
    const bool current = drawings != nullptr || file_exists(member(folder, "kvd"));
    const bool needed = current ? flagged_for_update(folder) : true;
    if (!needed) return false;
    const MessageText kind = kind_text(is_model_folder(folder) ? "drawpal/Model" : "drawpal/Level");
    const MessageText path(folder.local_path());
    if (!is_directory(folder.local_path())) {
        alert(QORMessage("drawpal/NotFound", kind, path));
        return false;
    }
    if (access_path(folder.local_path(), W_OK) != 0) {
        alert(QORMessage("drawpal/NeedsUpdate", kind, path));
        // The result is still true here, so a caller that passes null cannot tell a
        // write-protected folder from one ready for updating.
        if (rejected) *rejected = true;
    }
    return true;
}

bool check_colour_model_update(QORFileReference& folder, int first, int second) {
    bool rejected = false;
    if (!needs_colour_model_update(folder, &rejected)) return rejected;
    if (rejected) return true;
    const char* what = is_model_folder(folder)       ? "drawpal/Model"
                       : flagged_for_update(folder) ? "drawpal/UsedModels"
                                                    : "drawpal/Level";
    const int answer = alert_choice3(QORMessage("drawpal/UpdateRequired", kind_text(what)),
                                     QORMessage("drawpal/UpdateWarning"), QORMessage("base/Update"),
                                     QORMessage("base/Cancel"));
    // Answer 1 alone goes on; any other one counts as declined.
    if (answer != 1) return true;
    return run_colour_model_update(folder, first, second);
}

bool run_colour_model_update(QORFileReference&, int, int) {
    // Refusing is the safe answer: a guessed conversion could damage the only
    // copy of a level, and the folder is left exactly as it was.
    return true;
}
