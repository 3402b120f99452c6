/*
 * Implements the track: its streaming, its lookup of settings by frame and its title. The readers
 * go through data_at() and fall back to a fixed value when it finds no settings, so callers need
 * no check except for curves, which may be null. The class descriptor sits in a slot that
 * set_descriptor() fills, and asking for it while the slot is empty first runs the plug-in's
 * start-up.
 */
#include "CCorrectorSubColumn.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "BaseCell.h"
#include "CCorrectorCellData.h"
#include "CCorrectorKeyCell.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColCorrectLibrary.h"
#include "QORIStream.h"
#include "QOROStream.h"

// Registered by the plug-in's library with its node type.
QORObject* CCorrectorSubColumn::read_function(QORIStream& in) { return new (std::nothrow) CCorrectorSubColumn(in); }
const char* CCorrectorSubColumn::class_name() const { return "CCorrectorSubColumn"; }
void CCorrectorSubColumn::store_class_name(QOROStream& out) const { qor_write_plain(out, "CCorrectorSubColumn"); }

namespace {
// A static inside a function is ready at its first use, so the slot works even when another file's
// static initialisation asks for it.
ClassDescriptor*& descriptor_slot() {
    static ClassDescriptor* d = nullptr;
    return d;
}
}  // namespace

ClassDescriptor* CCorrectorSubColumn::descriptor() {
    // The slot is read again after start-up rather than cached, since start-up is what may fill
    // it; if it stays empty the caller gets null.
    if (descriptor_slot() == nullptr) colcorrect_plugin_start_up();
    return descriptor_slot();
}
void CCorrectorSubColumn::set_descriptor(ClassDescriptor* d) { descriptor_slot() = d; }

CCorrectorSubColumn::CCorrectorSubColumn(QORIStream& in) : SubColumn(in) {
    // After a failed base read the mode is not touched and stays kGraph.
    if (in.error() == 0) in >> mode_;
}

CCorrectorSubColumn::~CCorrectorSubColumn() = default;

void CCorrectorSubColumn::storer(QOROStream& out) const {
    // The base part goes first because the stream constructor reads it first.
    SubColumn::storer(out);
    out << mode_;
}

KeyCell* CCorrectorSubColumn::new_key_cell(int id) { return new (std::nothrow) CCorrectorKeyCell(this, id); }

CCorrectorCellData* CCorrectorSubColumn::data_at(int frame) {
    BaseCell* c = cell_at(frame);
    // The cast also turns data of another class into null, so the readers treat a foreign cell
    // like a missing one.
    return c != nullptr ? dynamic_cast<CCorrectorCellData*>(c->data()) : nullptr;
}

double CCorrectorSubColumn::factor_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->factor : 0.0;
}

int CCorrectorSubColumn::rgb_contrast_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->rgb_contrast : 0;
}

int CCorrectorSubColumn::rgb_selector_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    // Selector 6 is W, meaning red, green and blue together, the same choice that new settings
    // start with.
    return d != nullptr ? d->rgb_selector : 6;
}

int CCorrectorSubColumn::hsv_contrast_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->hsv_contrast : 0;
}

int CCorrectorSubColumn::hsv_selector_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->hsv_selector : 0;
}

QORColour CCorrectorSubColumn::tint_colour_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    // The fallback is black, while the tint of newly made settings is white.
    return d != nullptr ? d->tint_colour : QORColour(0.0, 0.0, 0.0, 1.0, false);
}

bool CCorrectorSubColumn::preserve_contrast_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->preserve_contrast : true;
}

double CCorrectorSubColumn::saturation_change_at(int frame) {
    const CCorrectorCellData* d = data_at(frame);
    return d != nullptr ? d->saturation_change : 0.0;
}

ColourGraph* CCorrectorSubColumn::curve_at(int frame, int n) {
    const CCorrectorCellData* d = data_at(frame);
    // The curve still belongs to the cell's data, so a caller that needs it for longer should copy
    // it, as CNodeCCorrectorOp::reset() does.
    return d != nullptr ? d->curve(n) : nullptr;
}

QORString CCorrectorSubColumn::title() const {
    // The readers are not const, so the title needs a non-const pointer to call them.
    auto* self = const_cast<CCorrectorSubColumn*>(this);
    // The settings at frame 1, or those of the first key when frame 1 comes
    // before it; the suffix then says the track does not start there.
    int f = 1;
    // A track without keys keeps frame 1, and the readers then supply their fallback values.
    if (self->cell_at(1) == nullptr && first_key_cell() != nullptr) f = first_key_cell()->frame();
    // The factor is shown as a whole percentage: 0.254 gives 25 and "+25". A negative number
    // brings its own minus, so -0.3 gives "-30", and zero shows as "+0".
    const long p = std::lround(self->factor_at(f) * 100.0);
    const char* sign = p >= 0 ? "+" : "";
    char text[64];
    switch (mode_) {
        case kRGB: {
            static const char* const letters[] = {"R", "G", "B", "C", "M", "Y", "W"};
            const int s = self->rgb_selector_at(f);
            // Selector 1 without contrast at a factor of 0.254 reads "bri.G+25". A selector
            // outside 0..6 leaves the letter out instead of indexing past the table.
            std::snprintf(text, sizeof text, "%s%s%s%ld", self->rgb_contrast_at(f) != 0 ? "con." : "bri.",
                          s >= 0 && s < 7 ? letters[s] : "", sign, p);
            break;
        }
        case kHSV:
            std::snprintf(text, sizeof text, "%s%s%s%ld", self->hsv_contrast_at(f) != 0 ? "con." : "gam.",
                          self->hsv_selector_at(f) != 0 ? "V" : "S", sign, p);
            break;
        case kTint:
            return QORString("Tint");
        case kGraph:
            return QORString("Graph");
        default:
            return QORString("");
    }
    return QORString(text) + SubColumn::title();
}
