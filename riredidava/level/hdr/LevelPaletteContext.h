// What the palettes and colour models of a level are loaded with.
#pragma once

class ChangeManager;
class DirtyableOb;
class PaletteListener;
class PalTemplateDelegate;

// What a level's palettes are loaded with: change manager, the dependant of
// the palettes and models, the edit policy and the model callbacks (the
// level defaults when null).
struct LevelPaletteContext {
    ChangeManager* cm = nullptr;
    DirtyableOb* dependant = nullptr;
    PaletteListener* policy = nullptr;
    PalTemplateDelegate* callbacks = nullptr;
};
