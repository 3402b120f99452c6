/*
 * Walks a glyph tree depth first, with one frame per level from the root to the current glyph.
 * Opening a member pushes its placement record on cursor_ and closing it pops that record, so
 * frames and cursor must change together. has_current and next both start the walk if needed. Mode
 * kAll stops at groups and leaves; otherwise groups with members are passed through: a root G
 * holding leaves A and B gives G, A, B or just A, B.
 */
#include "GlyphTreeWalker.h"

#include "GlyphCanvas.h"
#include "GlyphGroup.h"
#include "GlyphOffset.h"

GlyphTreeWalker::GlyphTreeWalker(Glyph* root, int mode) : mode_(mode), cursor_(std::make_unique<GlyphCanvas>()) {
    cursor_->set_root(root);
}

GlyphTreeWalker::GlyphTreeWalker(const GlyphCanvas& cursor, int mode)
    : mode_(mode), source_(&cursor), cursor_(std::make_unique<GlyphCanvas>(cursor)) {}

GlyphTreeWalker::~GlyphTreeWalker() = default;

void GlyphTreeWalker::open_frame(Glyph* glyph, bool pushed) {
    // A group without members gets a null group pointer, so it is visited as a leaf whatever the
    // mode.
    GlyphPtrEDList* members = glyph->inq_sub_glyphs();
    GlyphGroup* group = members && !members->empty() ? dynamic_cast<GlyphGroup*>(glyph) : nullptr;
    frames_.push_back({glyph, group, group ? members : nullptr, pushed, 0});
}

void GlyphTreeWalker::close_frame() {
    // The root's frame was opened without a push, so closing it must pop nothing.
    if (frames_.back().pushed) cursor_->pop_instance();
    frames_.pop_back();
}

void GlyphTreeWalker::start() {
    started_ = true;
    Glyph* root = cursor_->inq_current();
    if (!root) return;
    open_frame(root, false);
    if (mode_ != kAll && frames_.back().group) advance();
}

bool GlyphTreeWalker::advance() {
    while (!frames_.empty()) {
        Frame& f = frames_.back();
        // The live list, read by index: a visit may remove members.
        GlyphPtrEDList* members = f.members;
        bool opened = false;
        while (members && f.next_member < members->size()) {
            Glyph* member = (*members)[f.next_member++];
            GlyphOffset* record = member ? member->find_instance_in(f.group) : nullptr;
            // Null members and those with no placement in this group are passed over.
            if (!record) continue;
            cursor_->push_instance(record);
            open_frame(member, true);
            opened = true;
            break;
        }
        if (!opened) {
            close_frame();
            continue;
        }
        if (mode_ == kAll || !frames_.back().group) return true;
    }
    return false;
}

bool GlyphTreeWalker::has_current() {
    if (!started_) start();
    return !frames_.empty();
}

void GlyphTreeWalker::next() {
    if (!started_) start();
    if (frames_.empty()) return;
    // A current group is entered next; a current leaf is left.
    if (!frames_.back().group) close_frame();
    advance();
}
