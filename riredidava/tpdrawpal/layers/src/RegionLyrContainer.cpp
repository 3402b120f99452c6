/*
 * Groups a primary fill layer with a list of extra ones and moves them to and from streams. In
 * memory each layer is a fill run array; from version 98 on the stream holds region layers
 * instead, so storer converts on the way out and fill_from on the way in. Any slot may be null,
 * and a null slot keeps its place so that the layer numbers hold. extra_region_layers_ runs
 * parallel to extras_ and is resized to match it.
 */
#include "RegionLyrContainer.h"
#include "StreamRefs.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DrawBeautyFillRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawRegionLColourMap.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RegionLayer.h"
#include "RegionRenumbering.h"

QOR_DEFINE_CLASS(RegionLyrContainer, "QORObject", 83)

namespace {
constexpr int kRegionLayerVersion = 98;
constexpr int kCountedVersion = 83;


// A null region layer gives a null fill. The fill is built from the layer first and takes it over
// afterwards, since r is empty once moved.
std::unique_ptr<DrawFillRLERunArray> fill_from(QORIStream& in) {
    std::unique_ptr<RegionLayer> r = read_owned_unique<RegionLayer>(in);
    if (!r) return nullptr;
    auto fill = std::make_unique<DrawFillRLERunArray>(*r, true);
    fill->set_region_layer(std::move(r));
    return fill;
}
}  // namespace

// The first layer becomes the primary, the others the extras, so layers[k] ends up where layer(k)
// finds it. An empty list leaves no primary.
RegionLyrContainer::RegionLyrContainer(const std::vector<RegionLayer*>& layers) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        auto fill = layers[i] ? std::make_unique<DrawFillRLERunArray>(*layers[i], false) : nullptr;
        if (i == 0) primary_ = std::move(fill);
        else extras_.push_back(std::move(fill));
    }
    extra_region_layers_.resize(extras_.size());
}

// Takes over the old fill as the primary and builds a single extra layer from the old values and
// the mask.
RegionLyrContainer::RegionLyrContainer(std::unique_ptr<DrawFillRLERunArray> old_fill,
                                       const DrawBeautyFillRLERunArray& old_values, bool dirty,
                                       const DrawOneBitRLERunArray& mask)
    : DirtyableOb(dirty), primary_(std::move(old_fill)) {
    extras_.push_back(std::make_unique<DrawFillRLERunArray>(old_values, mask));
    extra_region_layers_.resize(extras_.size());
}

// Reads two layouts. Below version 98 the fill arrays are stored directly, with a count of extras
// from version 83 on and exactly one extra before that. From 98 on each layer is a region layer
// and the count is always there.
RegionLyrContainer::RegionLyrContainer(QORIStream& in) : DirtyableOb(in) {
    const int v = in.version();
    if (v < kRegionLayerVersion) {
        primary_ = read_owned_unique<DrawFillRLERunArray>(in);
        int count = 1;
        if (v >= kCountedVersion) in >> count;
        if (in.error() == 0 && count < 0) collection_read_error(in);
        for (int i = 0; i < count && in.error() == 0; ++i) extras_.push_back(read_owned_unique<DrawFillRLERunArray>(in));
    } else {
        primary_ = fill_from(in);
        int count = 0;
        in >> count;
        if (in.error() == 0 && count < 0) collection_read_error(in);
        for (int i = 0; i < count && in.error() == 0; ++i) {
            std::unique_ptr<DrawFillRLERunArray> fill = fill_from(in);
            // Extra layers from the second on colour other drawings' grey
            // layers: their registration colours move to the reg-to slots.
            if (fill && i >= 1) {
                fill->replace_colour(1, 4);
                fill->replace_colour(2, 5);
            }
            extras_.push_back(std::move(fill));
        }
    }
    // After an error everything read so far is dropped, leaving a container with no layers.
    if (in.error() != 0) {
        primary_.reset();
        extras_.clear();
    }
    extra_region_layers_.resize(extras_.size());
}

RegionLyrContainer::~RegionLyrContainer() = default;

// Converts each fill to a region layer and writes it, with null for an empty slot. The converted
// layers are kept in members, so they outlive the call and last until the next store replaces
// them.
void RegionLyrContainer::storer(QOROStream& out) const {
    out.note_version(kRegionLayerVersion);
    DirtyableOb::storer(out);
    primary_region_layer_ = primary_ ? primary_->to_region_layer() : nullptr;
    out << static_cast<const QORObject*>(primary_region_layer_.get());
    out << extra_count();
    extra_region_layers_.resize(extras_.size());
    for (std::size_t i = 0; i < extras_.size(); ++i) {
        extra_region_layers_[i] = extras_[i] ? extras_[i]->to_region_layer() : nullptr;
        out << static_cast<const QORObject*>(extra_region_layers_[i].get());
    }
}

// Only the low byte of the index counts: 0 is the primary and k is extras_[k - 1], so 0x102 gives
// extras_[1]. A number past the last extra gives null.
DrawFillRLERunArray* RegionLyrContainer::layer(int index) const {
    const int k = index & 0xff;
    if (k == 0) return primary_.get();
    if (k <= extra_count()) return extras_[static_cast<std::size_t>(k - 1)].get();
    return nullptr;
}

// Changes colour a to b in the primary and to c in one extra layer. Here k counts the extras from
// 0, unlike the numbers layer() takes. An equal pair, a k out of range or an empty slot skips that
// half, and the container turns dirty only if a replacement was run.
void RegionLyrContainer::recolour(int a, int b, int c, int k, ChangeRecorder* recorder) {
    if (a != b && primary_) {
        primary_->replace_colour(a, b, recorder);
        set_dirty(true);
    }
    if (a != c && k >= 0 && k < extra_count() && extras_[static_cast<std::size_t>(k)]) {
        extras_[static_cast<std::size_t>(k)]->replace_colour(a, c, recorder);
        set_dirty(true);
    }
}

// The primary is reset to colour 0, the extras to 511.
void RegionLyrContainer::reset_attributes() {
    if (primary_) primary_->set_all_colours(0);
    for (auto& e : extras_)
        if (e) e->set_all_colours(511);
    set_dirty(true);
}

// Closes gaps in the region numbers of each layer. Both maps are fetched before either layer
// changes, because the primary and the first extra each need the other's map for their linked
// sets.
void RegionLyrContainer::renumber_regions() {
    // An empty table sends each number to itself, so it stands in where there is no partner layer.
    const RegionRenumbering none(1);
    DrawFillRLERunArray* first = extras_.empty() ? nullptr : extras_.front().get();
    std::unique_ptr<RegionRenumbering> p = primary_ ? primary_->colour_map().compaction_map() : nullptr;
    std::unique_ptr<RegionRenumbering> e = first ? first->colour_map().compaction_map() : nullptr;
    // The two layers' linked sets name each other's regions.
    if (primary_) primary_->renumber(*p, e ? *e : none);
    if (first) first->renumber(*e, p ? *p : none);
    // Later extras are renumbered by their own map alone; their second table changes nothing.
    for (std::size_t i = 1; i < extras_.size(); ++i) {
        if (!extras_[i]) continue;
        std::unique_ptr<RegionRenumbering> own = extras_[i]->colour_map().compaction_map();
        extras_[i]->renumber(*own, none);
    }
    set_dirty(true);
}
