/*
 * Carries a drawing through node evaluation: its number, the lookup table that colours it, its
 * request transform and two fixed sets of layers. Requests, descriptions and results are copied by
 * three routines that each take a different part of it. Tables, mattes and modifiers are
 * duplicated in each of them, so that two data objects do not share one that both would delete.
 * Drawing layers and image layers are counted apart, are paired by index when tones are drawn, and
 * are readable only below their count.
 */
#include "CDataDrawing.h"

#include <algorithm>
#include <new>

#include "PaletteLookupTable.h"
#include "PixModList.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

CData* new_drawing_data() { return new (std::nothrow) CDataDrawing(); }

PaletteLookupTable* copy_of(const PaletteLookupTable* t) {
    return t != nullptr ? new (std::nothrow) PaletteLookupTable(*t) : nullptr;
}

PixModList* copy_of(const PixModList* m) { return m != nullptr ? m->copy() : nullptr; }

}  // namespace

CDataTypeInfo* CDataDrawing::info() {
    // Made on the first call and never deleted, so the pointer stays good until the process ends.
    static CDataTypeInfo* const record =
        new CDataTypeInfo("CDataDrawing", "I&P Drawing", kDataDrawing, &new_drawing_data, false, false, true);
    return record;
}

// -1 marks a slot without a drawing, the same answer that layer_drawing gives for an index out of
// range.
CDataDrawing::CDataDrawing() { std::fill(std::begin(layer_drawings_), std::end(layer_drawings_), -1); }

CDataDrawing::~CDataDrawing() = default;

// Takes ownership and deletes the table held before, so pointers to that one go stale. The table
// already held must not be passed in again.
void CDataDrawing::set_lookup(PaletteLookupTable* table) { lookup_.reset(table); }

void CDataDrawing::copy_request_from(const CData& other) {
    CDataImageBase::copy_request_from(other);
    auto* o = dynamic_cast<const CDataDrawing*>(&other);
    if (o == nullptr || o == this) return;
    drawing_ = o->drawing_;
    lookup_.reset(copy_of(o->lookup_.get()));
    colour_ = o->colour_;
}

void CDataDrawing::copy_description_to(CData& other) const {
    CDataImageBase::copy_description_to(other);
    auto* o = dynamic_cast<CDataDrawing*>(&other);
    // Copying onto itself has to stop here: the clearing below would empty the layers before the
    // loop reads them.
    if (o == nullptr || o == this) return;
    o->drawing_ = drawing_;
    o->lookup_.reset(copy_of(lookup_.get()));
    o->request_transform_ = request_transform_;
    o->colour_ = colour_;
    // Clears the target first, so that going from three layers to one leaves nothing in slots 1
    // and 2.
    o->clear_drawing_layers();
    for (int i = 0; i < drawing_layers_; ++i) {
        o->layer_drawings_[i] = layer_drawings_[i];
        o->layer_lookups_[i].reset(copy_of(layer_lookups_[i].get()));
        o->layer_transforms_[i] = layer_transforms_[i];
    }
    o->drawing_layers_ = drawing_layers_;
    o->values_[0] = values_[0];
    o->values_[1] = values_[1];
}

// Passes the image layers and the modifier but not the drawing layers; those reach the other
// object through copy_description_to, which in turn leaves the image layers alone.
void CDataDrawing::pass_result_to(CData& other, ProgressMonitor*) {
    auto* o = dynamic_cast<CDataDrawing*>(&other);
    if (o == nullptr || o == this) return;
    o->drawing_ = drawing_;
    o->lookup_.reset(copy_of(lookup_.get()));
    o->request_transform_ = request_transform_;
    o->colour_ = colour_;
    o->clear_image_layers();
    for (int i = 0; i < image_layers_; ++i) {
        const QORPixmap* m = layer_mattes_[i].get();
        // A matte that is absent or cannot be copied arrives as null while its layer still counts,
        // so readers must test for it.
        o->layer_mattes_[i].reset(m != nullptr ? new (std::nothrow) QORPixmap(*m) : nullptr);
        o->layer_areas_[i] = layer_areas_[i];
        o->layer_inverts_[i] = layer_inverts_[i];
        o->layer_modifiers_[i].reset(copy_of(layer_modifiers_[i].get()));
    }
    o->image_layers_ = image_layers_;
    o->modifier_.reset(copy_of(modifier_.get()));
    o->values_[0] = values_[0];
    o->values_[1] = values_[1];
}

void CDataDrawing::clear_drawing_layers() {
    // Every slot, not only those counted: a slot is never left holding a table.
    for (int i = 0; i < kMaxLayers; ++i) {
        layer_drawings_[i] = -1;
        layer_lookups_[i].reset();
        layer_transforms_[i].set_identity();
    }
    drawing_layers_ = 0;
}

void CDataDrawing::clear_image_layers() {
    for (int i = 0; i < kMaxLayers; ++i) {
        layer_mattes_[i].reset();
        layer_areas_[i] = BoundIntRect();
        layer_inverts_[i] = false;
        layer_modifiers_[i].reset();
    }
    image_layers_ = 0;
}

void CDataDrawing::clear() {
    reset_request();
    drawing_ = -1;
    lookup_.reset();
    clear_drawing_layers();
    clear_image_layers();
    colour_ = QORColour();
    values_[0] = values_[1] = 0.0;
    modifier_.reset();
}

// The table belongs to this object from the call on, also when the layer is refused: the caller
// must not delete it after a false.
bool CDataDrawing::add_drawing_layer(int id, PaletteLookupTable* table, const Matrix44& transform) {
    std::unique_ptr<PaletteLookupTable> taken(table);
    if (drawing_layers_ >= kMaxLayers) {
        program_error_stream("kaldra_plugins/inkpaint/src/CDataDrawing", __LINE__)
            << "CDataDrawing::add_drawing_layer: no room for a layer beyond " << kMaxLayers << "\n";
        return false;
    }
    const int i = drawing_layers_++;
    layer_drawings_[i] = id;
    layer_lookups_[i] = std::move(taken);
    layer_transforms_[i] = transform;
    return true;
}

// The matte is taken over even on failure, as with a drawing layer's table. The modifier stays the
// caller's, since the new layer's list gets a copy; without one the list stays null until
// append_modifier makes it.
bool CDataDrawing::add_image_layer(QORPixmap* matte, const BoundIntRect& area, const PixMod* modifier,
                                   bool invert) {
    std::unique_ptr<QORPixmap> taken(matte);
    if (image_layers_ >= kMaxLayers) {
        program_error_stream("kaldra_plugins/inkpaint/src/CDataDrawing", __LINE__)
            << "CDataDrawing::add_image_layer: no room for a layer beyond " << kMaxLayers << "\n";
        return false;
    }
    const int i = image_layers_++;
    layer_mattes_[i] = std::move(taken);
    layer_areas_[i] = area;
    layer_inverts_[i] = invert;
    if (modifier != nullptr) {
        layer_modifiers_[i].reset(new (std::nothrow) PixModList());
        if (layer_modifiers_[i] != nullptr) layer_modifiers_[i]->append(*modifier);
    }
    return true;
}

// The change goes to the drawing's own modifier and to that of each image layer, because the
// conversion runs drawing and tones through their lists separately. Layers added afterwards do not
// receive it.
void CDataDrawing::append_modifier(const PixModList& list) {
    // Each list gets its own copies of the elements (append copies).
    const auto append_to = [&list](std::unique_ptr<PixModList>& m) {
        if (m == nullptr) m.reset(new (std::nothrow) PixModList());
        if (m != nullptr) m->append(list);
    };
    append_to(modifier_);
    for (int i = 0; i < image_layers_; ++i) append_to(layer_modifiers_[i]);
}

void CDataDrawing::append_pixmod(const PixMod& pixmod) {
    PixModList one;
    one.append(pixmod);
    append_modifier(one);
}

// The index must lie below the count as well as inside the array: with two layers, index 2 answers
// -1 although the slot exists.
int CDataDrawing::layer_drawing(int i) const { return in_range(i) && i < drawing_layers_ ? layer_drawings_[i] : -1; }

// The table stays owned here and goes with the next clear or with a copy into this object.
PaletteLookupTable* CDataDrawing::layer_lookup(int i) const {
    return in_range(i) && i < drawing_layers_ ? layer_lookups_[i].get() : nullptr;
}

Matrix44 CDataDrawing::layer_transform(int i) const {
    return in_range(i) && i < drawing_layers_ ? layer_transforms_[i] : Matrix44();
}

QORPixmap* CDataDrawing::layer_matte(int i) const {
    return in_range(i) && i < image_layers_ ? layer_mattes_[i].get() : nullptr;
}

BoundIntRect CDataDrawing::layer_area(int i) const {
    return in_range(i) && i < image_layers_ ? layer_areas_[i] : BoundIntRect();
}

bool CDataDrawing::layer_invert(int i) const { return in_range(i) && i < image_layers_ && layer_inverts_[i]; }

PixModList* CDataDrawing::layer_modifier(int i) const {
    return in_range(i) && i < image_layers_ ? layer_modifiers_[i].get() : nullptr;
}
