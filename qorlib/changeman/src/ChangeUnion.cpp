/*
 * Merges one change record into another, where a set all_ flag stands for everything having
 * changed. set_union settles the flag case itself and otherwise calls do_set_union, in which each
 * rectangle kind unites only with its own kind and hands a mismatch to the base, which just
 * reports it.
 */
#include "ChangeUnion.h"

#include "ProgramError.h"

ChangeUnion::~ChangeUnion() = default;

void ChangeUnion::do_set_union(const ChangeUnion&) {
    program_error_stream("\\qorlib\\changeman\\src\\ChangeUnion", 49)
        << "ChangeUnion::do_set_union (const ChangeUnion&) called\n";
}

void ChangeUnion::set_union(const ChangeUnion& other) {
    if (all_ || other.all_) {
        all_ = true;
        return;
    }
    do_set_union(other);
}

void IntRectChangeUnion::do_set_union(const ChangeUnion& other) {
    // Another kind has no pixel rectangle: report and stay as we are.
    const auto* r = dynamic_cast<const IntRectChangeUnion*>(&other);
    if (r == nullptr) {
        ChangeUnion::do_set_union(other);
        return;
    }
    rect_.unite(r->rect_);
}

void RectChangeUnion::do_set_union(const ChangeUnion& other) {
    const auto* r = dynamic_cast<const RectChangeUnion*>(&other);
    if (r == nullptr) {
        ChangeUnion::do_set_union(other);
        return;
    }
    bound_.unite(r->bound_rect());
}
