#include "InkPaintDrawingAccess.h"

#include "BitmapAlignment.h"
#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "LockedDrawing.h"
#include "ObjectProvider.h"
#include "QORFileReference.h"

namespace {


// The side data of the drawing's file, known by the id's path whether or not
// the drawing loads; empty for an id the provider does not hold.
QORFileReference drawing_file(int id) {
    std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
    DrawingObjectProvider& p = drawing_provider();
    if (id < 0 || id >= p.entry_count()) return QORFileReference();
    return QORFileReference(p.key_text(p.entry_at(id)->key()), 0, false);
}

}  // namespace

int InkPaintDrawingAccess::load_status(int id) {
    LockedDrawingAs<Drawing> d(id);
    return d.get() != nullptr ? d.get()->load_status() : -1;
}

bool InkPaintDrawingAccess::read_pegging(int id, double& value) {
    LockedDrawingAs<Drawing> d(id);
    const BitmapAlignment* a = d.get() != nullptr ? d.get()->inq_alignment() : nullptr;
    if (a == nullptr) return false;
    value = a->horizontal_offset();
    return true;
}

bool InkPaintDrawingAccess::write_pegging(int id, double value) {
    LockedDrawingAs<Drawing> d(id);
    const BitmapAlignment* a = d.get() != nullptr ? d.get()->inq_alignment() : nullptr;
    if (a == nullptr) return false;
    BitmapAlignment moved(*a);
    moved.set_horizontal_offset(value);
    // Marks the drawing's information changed, so that saving stores it.
    d.get()->set_alignment(moved);
    return true;
}

QORString InkPaintDrawingAccess::prescan_pegging(int id) {
    QORFileReference file = drawing_file(id);
    if (file.is_empty()) return QORString("");
    const QORString text = file.lookup_attribute("Prescan Pegging");
    return text.is_null() ? QORString("") : text;
}

void InkPaintDrawingAccess::set_prescan_pegging(int id, const QORString& text) {
    QORFileReference file = drawing_file(id);
    if (file.is_empty()) return;
    file.set_attribute("Prescan Pegging", text);
    // Kept beside the drawing: a change made through a reference lasts only as
    // long as the reference unless it is saved.
    file.save_side_data();
}
