/*
 * Keeps a drawing's notes and reference text in memory, backed by two member files of the drawing.
 * Each is read the first time it is needed, kept until destruction, and written back by save()
 * only if it is loaded and dirty. The drawing passed in, if any, becomes a dependant of both, so
 * changes to them reach it.
 */
#include "DrawingAnnotations.h"

#include <memory>

#include "DrawingMemberPath.h"
#include "DrawingNotes.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"

namespace {
constexpr const char* kNotesMember = ".mkp";
constexpr const char* kReferenceMember = ".ref";

// The one object of class T in the member, or null.
template <class T>
T* read_member(const QORString& path) {
    if (!file_exists(path)) return nullptr;
    HeaderIStream in(path.c_str());
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(T::descriptor());
    // An object met by back reference is not freed here on failure. One read afresh is, until the
    // cast and the stream check have both passed.
    const bool shared = in.last_read_was_back_reference();
    std::unique_ptr<QORObject> owned(shared ? nullptr : ob);
    T* typed = dynamic_cast<T*>(ob);
    if (!typed || in.error() != 0) return nullptr;
    owned.release();
    return typed;
}

bool write_member(const QORString& path, const QORObject* ob) {
    BinaryOStream out(path.c_str());
    out << ob;
    // Closed before the check, so an error while the last bytes go out still counts.
    out.close();
    return out.error() == 0;
}
}  // namespace

DrawingAnnotations::DrawingAnnotations(const QORString& drawing_path, VDirtyableOb* drawing)
    : path_(drawing_path), drawing_(drawing) {}

DrawingAnnotations::~DrawingAnnotations() {
    delete notes_;
    delete reference_;
}

bool DrawingAnnotations::load_notes() {
    if (notes_) return true;
    NoteContainer* notes = read_member<NoteContainer>(drawing_member_path(path_, kNotesMember));
    if (!notes) return false;
    notes_ = notes;
    if (drawing_) notes_->add_dependant(drawing_);
    notes_->set_drawing(drawing_);
    return true;
}

bool DrawingAnnotations::load_reference() {
    if (reference_) return true;
    DrawRefs* reference = read_member<DrawRefs>(drawing_member_path(path_, kReferenceMember));
    if (!reference) return false;
    reference_ = reference;
    if (drawing_) reference_->add_dependant(drawing_);
    return true;
}

bool DrawingAnnotations::load_all() {
    // Two separate statements: with a plain && a drawing without notes would never get its
    // reference loaded.
    const bool notes = load_notes();
    const bool reference = load_reference();
    return notes && reference;
}

NoteContainer* DrawingAnnotations::notes() {
    load_notes();
    return notes_;
}

NoteContainer* DrawingAnnotations::notes_on_demand() {
    if (!load_notes()) {
        delete notes_;
        notes_ = new NoteContainer;
        if (drawing_) notes_->add_dependant(drawing_);
        notes_->set_drawing(drawing_);
    }
    return notes_;
}

DrawRefs* DrawingAnnotations::reference() {
    load_reference();
    return reference_;
}

void DrawingAnnotations::move_to(const QORString& new_path) {
    if (new_path == path_) return;
    // Loading must come first: afterwards path_ names the new place, and members not yet read from
    // the old one would be missed.
    load_all();
    // Marked before the path changes, so the drawing (a dependant) sees it too.
    if (notes_) notes_->set_dirty(true);
    if (reference_) reference_->set_dirty(true);
    path_ = new_path;
}

bool DrawingAnnotations::save() {
    bool ok = true;
    if (notes_ && notes_->is_dirty()) {
        if (!write_member(drawing_member_path(path_, kNotesMember), notes_)) {
            // Storing a NoteContainer clears its flag even when the write fails, so the flag is
            // put back for the next save() to try again.
            notes_->set_flag(true);
            ok = false;
        }
    }
    if (reference_ && reference_->is_dirty()) {
        if (!write_member(drawing_member_path(path_, kReferenceMember), reference_)) {
            reference_->set_flag(true);
            ok = false;
        }
    }
    return ok;
}

int copy_annotation_members(const QORString& old_path, const QORString& new_path) {
    for (const char* member : {kNotesMember, kReferenceMember}) {
        const int result = copy_file(drawing_member_path(old_path, member), drawing_member_path(new_path, member));
        // A result of 2 means the source has no such member, which is normal; any other failure
        // stops the copying.
        if (result != 0 && result != 2) return result;
    }
    return 0;
}
