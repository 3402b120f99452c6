/*
 * Wraps a PixOp so that it can stand in a chain of PixMods. Both sample sizes take the same path
 * through apply, which edits the caller's pixmap in place and returns that same pointer, not a new
 * pixmap. The operation is opaque here, so merging is refused and equality is answered with false,
 * even against the object itself.
 */
#include "PixModPixOp.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"

QOR_DEFINE_CLASS(PixModPixOp, "PixMod", -1)

PixModPixOp::PixModPixOp(PixOp* operation) : operation_(operation) {}

// The operation is duplicated through its own copy(). If that yields null, the new object holds no
// operation and counts as an identity.
PixModPixOp::PixModPixOp(const PixModPixOp& other)
    : PixMod(other), operation_(other.operation_ != nullptr ? other.operation_->copy() : nullptr) {}

// Only the base part is read, so a loaded object has no operation and passes pixmaps through
// unchanged.
PixModPixOp::PixModPixOp(QORIStream& in) : PixMod(in) {}

PixModPixOp::~PixModPixOp() = default;

// The operation has no stored form.
void PixModPixOp::storer(QOROStream& out) const { PixMod::storer(out); }

PixModPixOp* PixModPixOp::copy() const { return new (std::nothrow) PixModPixOp(*this); }

QORPixmap* PixModPixOp::apply(QORPixmap* pixmap) {
    // A failing operation leaves the pixels as they were, which is what the
    // chain then carries on with.
    if (pixmap != nullptr && operation_ != nullptr) operation_->apply_in_place(pixmap);
    return pixmap;
}

QORPixmap* PixModPixOp::modify_8bit(QORPixmap* pixmap) { return apply(pixmap); }

QORPixmap* PixModPixOp::modify_16bit(QORPixmap* pixmap) { return apply(pixmap); }

int PixModPixOp::inq_kind() const { return kPixOp; }

bool PixModPixOp::inq_can_merge(const PixMod&) const { return false; }

PixMod* PixModPixOp::merged_with(const PixMod&) const { return nullptr; }

bool PixModPixOp::inq_identity() const { return operation_ == nullptr; }

bool PixModPixOp::inq_equal(const PixMod&) const { return false; }
