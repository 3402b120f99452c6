/*
 * Cancels an owner node's matrix for the glyphs placed under it. The group holds the inverse of
 * the owner's node matrix and passes its sub-glyphs on to one inner content group. After the
 * owner's matrix changes, reinvert must run to refresh the inverse.
 */
#include "DWInverterGlyph.h"

#include "DWPathNodeGlyph.h"
#include "GlyphMatrix.h"

namespace {
constexpr const char* kInvertFailed = "DW inverter glyph( affine) invert failed";
}  // namespace

DWInverterGlyph::DWInverterGlyph(DWPathNodeGlyph* owner) : owner_(owner), content_(std::make_unique<GlyphGroup>()) {
    // Names the base class because this class's own add_sub would put the content inside itself.
    GlyphGroup::add_sub(0, content_.get());
    invert_owner();
}

// The content leaves this group before the group's records go.
DWInverterGlyph::~DWInverterGlyph() {
    std::unique_ptr<GlyphGroup> content = std::move(content_);
    GlyphGroup::remove_sub(content.get());
}

void DWInverterGlyph::add_sub(int where, Glyph* glyph) {
    if (content_ != nullptr) content_->add_sub(where, glyph);
}

void DWInverterGlyph::add_sub_rel(Glyph* relative, int where, Glyph* glyph) {
    if (content_ != nullptr) content_->add_sub_rel(relative, where, glyph);
}

// The content itself leaves this group; everything else leaves the content.
Glyph* DWInverterGlyph::remove_sub(Glyph* glyph) {
    if (content_ == nullptr || glyph == content_.get()) return GlyphGroup::remove_sub(glyph);
    return content_->remove_sub(glyph);
}

void DWInverterGlyph::delete_sub(Glyph* glyph) {
    if (content_ != nullptr && glyph != content_.get()) content_->delete_sub(glyph);
}

void DWInverterGlyph::invert_owner() {
    matrix_ = owner_ != nullptr ? inverse_or_identity(owner_->node_matrix(), kInvertFailed) : Matrix44();
}

void DWInverterGlyph::reinvert() {
    if (owner_ == nullptr) return;
    // Damage goes out before and after the change, so that both the old and the new area are
    // repainted.
    damage_bounds();
    invert_owner();
    notify_bounds_watchers();
    damage_bounds();
}
