// The program's menu and accelerator identifiers with their command codes,
// and the codes that still act while the current scene is read-only.
#pragma once
#include "CommandIdTable.h"

// Ended by (-1, -1); merged into the application's table at start-up.
const CommandIdTable::Pair* kaldra_command_pairs();
// True for the codes a read-only scene lets through (opening, closing, views,
// undo, find, layouts, the non-editing XSheet commands, preferences, status
// and help).
bool read_only_allows(int code);
