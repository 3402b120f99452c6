// The check of a level's colour models before the level is used: moved models
// and reference drawings repaired, then every model its drawings use asked
// about its update, with the offer to replace a model that cannot be used.
#pragma once

class DrawingList;

// True when the level must not be used. first and second go to the update.
bool check_level_colour_models(DrawingList& list, int first, int second);
