// The sound and lip-sync commands: Load Sound (712), a command that does
// nothing (713), Dope from Soundtrack (714) and the pencil-test import (732),
// registered with the application and acting on the current scene's
// exposure-sheet window.
#pragma once
#include <vector>

#include "QORAppCommand.h"

class QORApp_PBC;
class SoundCommandWindow;
class SoundSubColumn;
class XSheet;

// The exposure-sheet window of the application's current scene; null for none.
using SoundWindowLookup = SoundCommandWindow* (*)(QORApp_PBC& app);
// The pencil-test import, installed by the drawing columns' start-up.
using PencilTestImport = void (*)(SoundCommandWindow& window);

class SoundCommand : public QORAppCommand {
public:
    SoundCommand(int code, SoundWindowLookup lookup) : code_(code), lookup_(lookup) {}
    void execute(QORApp_PBC& app) override;
    // The pencil-test import is offered only once one is installed.
    bool is_enabled() const override;
    int code() const { return code_; }

    static void set_pencil_test_import(PencilTestImport import);

private:
    int code_;
    SoundWindowLookup lookup_;
};

// One command for each of 712, 713, 714 and 732, kept for the program's life.
void register_sound_commands(QORApp_PBC& app, SoundWindowLookup lookup);

void load_sound(SoundCommandWindow& window);
void dope_from_soundtrack(SoundCommandWindow& window);
// The sound tracks of the sheet (type 5) whose track has phoneme marks, in order.
std::vector<SoundSubColumn*> sound_columns_with_phonemes(XSheet& sheet);
