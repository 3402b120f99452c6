/*
 * Builds, copies, streams and mixes the settings held by one colour-corrector cell. Each
 * constructor fills the curve slots before it reads or copies into them, so the storing, copying
 * and mixing code dereferences them without a check. The stream constructor and storer() must keep
 * the same field order. interpolated() starts from a copy of A, so whatever it does not mix stays
 * A's.
 */
#include "CCorrectorCellData.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Settings.h"

QOR_DEFINE_CLASS(CCorrectorCellData, "CellData", 130)

CCorrectorCellData::CCorrectorCellData(BaseCell* owner) : CellData(owner) {
    rgb_contrast = defaults_bool("ColCorrContrast", false) ? 1 : 0;
    hsv_contrast = defaults_bool("ColCorrContrast", false) ? 1 : 0;
    for (auto& c : curves_) c = std::make_unique<ColourGraph>();
}

CCorrectorCellData::CCorrectorCellData(const CCorrectorCellData& other)
    : CellData(other),
      factor(other.factor),
      rgb_contrast(other.rgb_contrast),
      rgb_selector(other.rgb_selector),
      hsv_contrast(other.hsv_contrast),
      hsv_selector(other.hsv_selector),
      tint_colour(other.tint_colour),
      preserve_contrast(other.preserve_contrast),
      saturation_change(other.saturation_change) {
    for (int i = 0; i < kCurves; ++i) {
        curves_[i] = std::make_unique<ColourGraph>();
        other.curves_[i]->assign_to(*curves_[i]);
    }
}

CCorrectorCellData::CCorrectorCellData(QORIStream& in) : CellData(in) {
    for (auto& c : curves_) c = std::make_unique<ColourGraph>();
    if (in.error() != 0) return;
    // The colour is read by its constructor, so the default one is destroyed and a new one built
    // in the same storage; nothing may use tint_colour between the two steps.
    tint_colour.~QORColour();
    ::new (static_cast<void*>(&tint_colour)) QORColour(in);
    if (in.error() != 0) return;
    // The flag travels as an int, written as 1 or 0; a non-zero value reads as true.
    int preserve = 1;
    in >> factor >> rgb_contrast >> rgb_selector >> hsv_contrast >> hsv_selector >> preserve;
    preserve_contrast = preserve != 0;
    // A stream of version 129 stops here and keeps a saturation change of 0.0 and the default
    // curves; version 130 reads on.
    if (in.error() != 0 || in.version() < kGraphVersion) return;
    in >> saturation_change;
    for (auto& c : curves_) {
        if (in.error() != 0) return;
        auto read = std::make_unique<ColourGraph>(in);
        // A damaged curve stays the default one; the stream keeps its error.
        if (in.error() == 0) c = std::move(read);
    }
}

CCorrectorCellData::~CCorrectorCellData() = default;

void CCorrectorCellData::storer(QOROStream& out) const {
    // The graph settings are written unconditionally below, so the stream has to note the version
    // that the reader tests before it expects them.
    out.note_version(kGraphVersion);
    CellData::storer(out);
    out.store(tint_colour);
    out << factor << rgb_contrast << rgb_selector << hsv_contrast << hsv_selector << (preserve_contrast ? 1 : 0);
    out << saturation_change;
    for (const auto& c : curves_) out.store(*c);
}

CellData* CCorrectorCellData::clone() const { return new (std::nothrow) CCorrectorCellData(*this); }

void CCorrectorCellData::set_curve(int n, const ColourGraph& c) {
    // An index outside 0..4 gives no target and the call does nothing.
    if (ColourGraph* target = curve(n)) c.assign_to(*target);
}

CCorrectorCellData* CCorrectorCellData::interpolated(BaseCell* owner, const CCorrectorCellData& a,
                                                     const CCorrectorCellData& b, double t) {
    auto* d = new (std::nothrow) CCorrectorCellData(a);
    if (d == nullptr) return nullptr;
    d->set_owner(owner);
    // With 0.2 in A, 0.6 in B and t = 0.25 this gives 0.15 + 0.15 = 0.3.
    d->factor = a.factor * (1 - t) + t * b.factor;
    d->tint_colour.interpolate(b.tint_colour, t);
    d->saturation_change = a.saturation_change * (1 - t) + b.saturation_change * t;
    // The copy has curves of its own, so mixing in place leaves A's untouched.
    for (int i = 0; i < kCurves; ++i) d->curves_[i]->interpolate(*b.curves_[i], t);
    return d;
}
