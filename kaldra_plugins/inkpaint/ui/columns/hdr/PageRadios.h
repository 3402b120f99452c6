// The radio groups of the plug-in's column pages: a group shows one choice,
// or none for a mixed or missing value.
#pragma once

class QButtonGroup;

// Checks the button of the index; below 0 (or no such button) checks none.
void check_radio(QButtonGroup* buttons, int index);
