// The operations through which the drawing object provider tests, opens,
// copies and creates painted drawings without knowing their class, and the
// removal of a drawing's member files.
#pragma once
#include <vector>

#include "QORString.h"

class AlignInfo;
class BitmapAlignment;
class ChangeManager;
class Drawing;
class GrayscaleLayer;
class ProvidedDrawing;
class QORFileReference;
class RegionLayer;
class UCharLookUpTable;

struct DrawingKindOps {
    bool (*drawing_exists)(const QORString& path);
    Drawing* (*open_drawing_with_flags)(QORFileReference* reference, const AlignInfo* align, ChangeManager* manager,
                                        const UCharLookUpTable* tone_table);
    Drawing* (*open_drawing)(QORFileReference* reference, ChangeManager* manager);
    int (*copy_drawing)(const QORString& source, const QORString& destination);
    Drawing* (*create_drawing)(QORFileReference* reference, const BitmapAlignment& alignment,
                               const GrayscaleLayer& grey, const std::vector<RegionLayer*>& regions);
};

// The record of painted drawings; it lives for the process.
const DrawingKindOps& painted_drawing_kind();

// True with "SkipLoadChecks" on, when X.drw is a directory, or with the flat
// layout on when X.gra exists.
bool drawing_exists(const QORString& path);
// A drawing on the reference (taken) when it exists; otherwise the reference
// is deleted and the answer is null. Nothing is read yet.
Drawing* open_drawing_with_flags(QORFileReference* reference, const AlignInfo* align, ChangeManager* manager,
                                 const UCharLookUpTable* tone_table);
Drawing* open_drawing(QORFileReference* reference, ChangeManager* manager);

// The drawing object provider's maker of painted drawings (its default).
ProvidedDrawing* make_painted_drawing(const QORFileReference& reference, ChangeManager* manager);

// Copies the members of the drawing at source (".lin", ".fil", ".tlc", ".gra",
// ".lut", ".inf", ".cmm", the attribute file "kvd", then the notes ".mkp" and
// ".ref") into destination's directory, made when missing; each member is
// written whole before it replaces anything, and a member that is a symbolic
// link is refused, not followed. A failure asks "drawpal/CopyProblem" with a
// retry from the first member. 0 when done (members the source lacks are
// skipped), else the error of the step given up.
int copy_drawing(const QORString& source, const QORString& destination);

// Removes the regular files "draw.<ext>" of X.drw except ".nam" ones (the
// attribute file "kvd" stays too), then the directory when it is empty.
// Nothing is followed or recursed into. True when every file it takes went.
bool delete_drawing_files(const QORString& path);

// A new drawing in memory: its grey layer from the image, its size and
// alignment, and with region layers its fill layers and the line layer made
// from their edges. Its changes go to one private history of depth 1.
Drawing* create_drawing(QORFileReference* reference, const BitmapAlignment& alignment, const GrayscaleLayer& grey,
                        const std::vector<RegionLayer*>& regions);
// That private history (made on first use).
ChangeManager& created_drawings_history();
