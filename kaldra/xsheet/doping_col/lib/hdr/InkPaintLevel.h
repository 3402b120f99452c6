// What the columns of an ink-and-paint level ask of the node that owns them:
// the level's name and folder, its drawings in list order (each locked while
// it is read), the drawings it makes and unloads, its palette lists and the
// scene's assets. The level node implements it; without a level every query
// answers "none".
#pragma once
#include "QORString.h"

class PalTemplatePtrPaletteListPtrDict;
class QORAssetManager;

class InkPaintLevel {
public:
    virtual ~InkPaintLevel();
    // Whether the node has a drawing list (it may be empty).
    virtual bool has_drawing_list() const { return false; }
    // The "Name" kept for the level folder; empty without one.
    virtual QORString level_name() const { return QORString(""); }
    // The level folder's path; empty without one.
    virtual QORString level_path() const { return QORString(""); }
    virtual int drawing_count() const { return 0; }
    // The drawing-provider id at a position of the list; -1 outside it.
    virtual int drawing_id_at(int) const { return -1; }
    // The drawing's "Name" ("A 12"); empty when it cannot be had.
    virtual QORString drawing_name_at(int) const { return QORString(""); }
    // The paper orientation of the drawing's information; false when the
    // drawing has none or cannot be locked.
    virtual bool drawing_orientation_at(int, int&) const { return false; }
    // Makes a new drawing of the name at the position of the list, in the
    // level folder; false when none was made.
    virtual bool create_drawing(int, const QORString&) { return false; }
    // Unloads every drawing's data and drops what was rendered from it.
    virtual void unload_drawings() {}
    // Binds the level again from the path remembered by the drawing column.
    virtual void relink_level() {}
    // Whether the scene was opened reduced: drawings are then not checked.
    virtual bool reduced_open() const { return false; }
    // The palette lists of the level's colour models; null without.
    virtual PalTemplatePtrPaletteListPtrDict* palette_lists() const { return nullptr; }
    // The asset list of the node's scene; null outside a scene.
    virtual QORAssetManager* scene_assets() const { return nullptr; }
};
