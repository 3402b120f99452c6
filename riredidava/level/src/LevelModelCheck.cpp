/*
 * Checks the colour models of a level's drawings and lets the user replace the ones refused. It
 * returns false when no model is refused or the checks are switched off. It returns true when it
 * ends without that: the search for reference drawings reported true, or the user declined,
 * cancelled or named the same model again.
 */
#include "LevelModelCheck.h"

#include "AlertHandler.h"
#include "ColourModelUpdate.h"
#include "DrawingList.h"
#include "LevelPalettes.h"
#include "MessageText.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "Settings.h"

bool check_level_colour_models(DrawingList& list, int first, int second) {
    if (defaults_bool("SkipLoadChecks", false)) return false;
    bool replaced = false;
    if (list.find_reference_drawings(&replaced)) return true;
    // Each replacement starts the check over, because the new model may be refused too and the
    // list of model paths may have changed.
    for (;;) {
        QORString refused;
        for (const QORString& path : level_model_paths(list)) {
            QORFileReference model(path, 0, false);
            if (check_colour_model_update(model, first, second)) {
                refused = path;
                break;
            }
        }
        if (refused.is_empty()) return false;
        const int answer = alert_choice3(QORMessage("drawpal/ReplaceModelQuestion", MessageText(refused)),
                                         QORMessage("drawpal/ReplaceModel"), QORMessage("base/No"),
                                         QORMessage("base/Yes"));
        if (answer != 0) return true;  // 0: the second button, "base/Yes"
        bool cancelled = false;
        const QORFileReference taken = list.replace_model(refused, &cancelled);
        // A replacement that names the refused model again would ask forever.
        if (cancelled || taken.local_path().is_empty() || taken.local_path() == refused) return true;
    }
}
