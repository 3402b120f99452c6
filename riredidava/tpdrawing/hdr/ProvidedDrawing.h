// What the drawing object provider needs of a painted drawing: dropping and
// reporting its layer data, recording its entry, its path, its file
// reference's kind, and the colour models it uses; dirty when it holds
// unsaved changes. The painted drawing (Drawing) implements it; the drawing
// factory makes drawings through the hook below.
#pragma once
#include "DirtyableOb.h"
#include "QORString.h"
#include "Vector.h"

class ChangeManager;
class PalTemplateTable;
class ProviderEntry;
class QORFileReference;

class ProvidedDrawing : public DirtyableOb {
public:
    // Drops the layer data that has no unsaved changes; the object stays.
    virtual void unload_layers() = 0;
    // True when loaded layer data could be dropped.
    virtual bool can_unload_layers() const = 0;
    virtual void set_provider_entry(ProviderEntry* entry) = 0;
    virtual QORString drawing_path() const = 0;
    // Or's flags into the kind byte of the drawing's file reference.
    virtual void add_reference_flags(int flags) = 0;
    // The models the drawing uses, or null.
    virtual const PalTemplateTable* model_table() const = 0;
    // Size in pixels, and the origin and resolution of its bitmap alignment.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Vector2 alignment_origin() const = 0;
    virtual double alignment_resolution() const = 0;
};

// The drawing factory's maker: a drawing for the reference bound to the change
// manager, or null when the path holds none.
using DrawingMaker = ProvidedDrawing* (*)(const QORFileReference& reference, ChangeManager* manager);
void set_drawing_maker(DrawingMaker maker);
// The maker set, else the one of painted drawings.
DrawingMaker drawing_maker();
