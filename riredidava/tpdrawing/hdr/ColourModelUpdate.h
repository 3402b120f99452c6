// The check made before a level or colour model is used: whether the folder is
// of the current layout with up-to-date colour models, and if not, asking the
// user to update it. A folder that needs an update the user refuses, or that
// cannot be updated, is not used.
#pragma once

class QORFileReference;

// True when the folder needs an update. A folder that needs one but cannot be
// written is reported and sets rejected; a missing folder is reported and
// needs none.
bool needs_colour_model_update(QORFileReference& folder, bool* rejected);

// Asks when an update is needed; true when the folder must not be used.
bool check_colour_model_update(QORFileReference& folder, int first, int second);

// Brings the folder up to date; true when that failed. No conversion of the
// earlier layouts is known, so every folder is refused and left untouched.
bool run_colour_model_update(QORFileReference& folder, int first, int second);
