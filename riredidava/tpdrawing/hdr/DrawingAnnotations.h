// The annotation members of a painted drawing: its notes (".mkp") and its
// reference (".ref"), loaded lazily, owned, and written with
// the drawing. The drawing object passed in (not owned) becomes the dependant
// of what is loaded, so that a changed note marks the drawing dirty.
#pragma once
#include "QORString.h"

class DrawRefs;
class NoteContainer;
class VDirtyableOb;

class DrawingAnnotations {
public:
    DrawingAnnotations(const QORString& drawing_path, VDirtyableOb* drawing);
    // Deletes the notes, then the reference.
    ~DrawingAnnotations();
    DrawingAnnotations(const DrawingAnnotations&) = delete;
    DrawingAnnotations& operator=(const DrawingAnnotations&) = delete;

    const QORString& path() const { return path_; }

    // Each answers true at once when the member is already held; false when the
    // member cannot be opened or does not hold the expected object.
    bool load_notes();
    bool load_reference();
    // Both loads; true when both members were read.
    bool load_all();

    // The notes, loaded when needed; null when the drawing has none.
    NoteContainer* notes();
    // The notes, or a new empty container linked to the drawing when there are
    // none or they could not be read.
    NoteContainer* notes_on_demand();
    // The reference, loaded when needed; null when there is none.
    DrawRefs* reference();

    // Loads both members first, marks what is held dirty and takes the new
    // path, so that a save writes them there. Nothing when the path is the same.
    void move_to(const QORString& new_path);

    // Writes each dirty member atomically; false when one could not be written
    // (what was on disk for it stays).
    bool save();

private:
    QORString path_;
    VDirtyableOb* drawing_;
    NoteContainer* notes_ = nullptr;
    DrawRefs* reference_ = nullptr;
};

// The copy step of the annotated-drawing factory after the drawing's own copy:
// the ".mkp" and ".ref" members of old_path copied to those of new_path. 0 when
// done (a member the old drawing lacks is skipped), else the first errno.
int copy_annotation_members(const QORString& old_path, const QORString& new_path);
