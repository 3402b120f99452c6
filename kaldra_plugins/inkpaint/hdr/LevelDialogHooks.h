// How the level nodes reach the level dialogs of the user interface: one
// object that the interface half installs for the process (tests install
// their own); null without it, and the nodes then skip what needs it.
#pragma once
#include "QORString.h"

class DopingSubColumn;
class DrawingList;
class QORFileReference;

class LevelDialogHooks {
public:
    virtual ~LevelDialogHooks() = default;
    // Makes the interactive missing-file handler current, and restores the default.
    virtual void begin() = 0;
    virtual void end() = 0;
    // A chosen level that passed the colour-model check: its folder (the
    // caller's) and path; more is set while further levels of the same choice
    // follow. False when none was chosen.
    virtual bool choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) = 0;
    // Sets up how new keys of a level's drawing track are named, asking the
    // user when ask is set; true when set up. Hooks without key naming do nothing.
    virtual bool set_up_key_naming(DopingSubColumn&, DrawingList&, bool) { return false; }

    // The installed hooks (not owned), or null.
    static LevelDialogHooks* installed();
    static void install(LevelDialogHooks* hooks);
};
