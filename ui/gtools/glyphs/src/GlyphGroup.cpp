/*
 * Keeps an ordered list of sub glyphs and the bounds that enclose them. Adding a sub also gives it
 * a GlyphOffset record as its placement, which links it back to this group; the cycle check climbs
 * those links from the group to its parents. Bounds are worked out again after a sub is added or
 * removed. The destructor unlinks the subs without deleting them, while delete_sub deletes the one
 * it is given.
 */
#include "GlyphGroup.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "GlyphOffset.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\glyph\\core\\src\\GlyphGroup";

// Whether glyph is group or lies above it: placing it in group would make a
// cycle, and every bounds update and notice would then run forever.
bool is_at_or_above(const Glyph* glyph, const Glyph* group) {
    std::vector<const Glyph*> pending{group};
    std::unordered_set<const Glyph*> seen;
    while (!pending.empty()) {
        const Glyph* g = pending.back();
        pending.pop_back();
        if (g == glyph) return true;
        // A glyph placed in several groups can be reached by more than one path; its parents need
        // following just once.
        if (!seen.insert(g).second) continue;
        for (const GlyphOffset* record : g->inq_placements()) pending.push_back(record->inq_parent());
    }
    return false;
}
}  // namespace

GlyphGroup::GlyphGroup() = default;

GlyphGroup::~GlyphGroup() {
    for (Glyph* g : subs_) {
        GlyphOffset* record = g->find_instance_in(this);
        // The record is unhooked before it is deleted, so that the glyph, which lives on, never
        // holds a dead placement.
        g->remove_placement(record);
        delete record;
    }
    subs_.clear();
}

void GlyphGroup::draw(GlyphPainter*) {}

void GlyphGroup::compute_bounds() {
    BoundRect b;
    for (Glyph* g : subs_) {
        const BoundRect sub = g->inq_bounds();
        if (sub.is_empty()) continue;
        // A transform the sub owns is not yet part of its bounds, so it is applied here: a box
        // from 0 to 5 moved by 10 counts as 10 to 15.
        const Matrix44* own = g->transform_is_own() ? g->inq_transform() : nullptr;
        if (own)
            b.unite(BoundRect(transform_rect(*own, sub.rect())));
        else
            b.unite(sub);
    }
    // A transform of its own is applied by the parent, as for any glyph.
    if (!b.is_empty() && has_transform() && !transform_is_own())
        if (const Matrix44* m = inq_transform()) b = BoundRect(transform_rect(*m, b.rect()));
    set_bounds(b);
}

GlyphPtrEDList* GlyphGroup::inq_sub_glyphs() { return &subs_; }

void GlyphGroup::add_sub(int where, Glyph* glyph) {
    const bool cycle = glyph && is_at_or_above(glyph, this);
    if (cycle) program_error_stream(kSource, __LINE__) << "GlyphGroup::add_sub would place a group inside itself\n";
    // A where of 0 appends and 1 puts the glyph first. With other values nothing is added, though
    // the notice and bounds update below still run.
    if (glyph && !cycle && (where == 0 || where == 1)) {
        if (where == 0)
            subs_.push_back(glyph);
        else
            subs_.insert(subs_.begin(), glyph);
        glyph->add_placement(new GlyphOffset(this, glyph));
    }
    changed(0);
    update_bounds();
}

void GlyphGroup::add_sub_rel(Glyph*, int, Glyph*) {
    program_error_stream(kSource, 117) << "GlyphGroup::add_sub_rel not implemented\n";
}

Glyph* GlyphGroup::remove_sub(Glyph* glyph) {
    auto it = std::find(subs_.begin(), subs_.end(), glyph);
    if (it == subs_.end()) {
        compute_bounds();
        return nullptr;
    }
    subs_.erase(it);
    compute_bounds();
    changed(0);
    return glyph;
}

void GlyphGroup::delete_sub(Glyph* glyph) {
    // A glyph that is not in this group is left alone, since remove_sub then returns null.
    if (remove_sub(glyph) == glyph) delete glyph;
}
