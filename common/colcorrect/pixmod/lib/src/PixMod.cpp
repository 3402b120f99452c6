/*
 * Supplies the modifier that changes nothing, which also serves as the base for the others.
 * Pixmaps are routed by sample depth to the 8-bit or 16-bit step, and both steps here return a
 * fresh copy. Merging and chaining likewise build new objects and leave their operands as they
 * were.
 */
#include "PixMod.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModList.h"
#include "QORPixmap.h"

QOR_DEFINE_CLASS(PixMod, "QORObject", 64)

PixMod::PixMod(QORIStream& in) : QORObject(in) {}

PixMod::~PixMod() = default;

void PixMod::storer(QOROStream& out) const { QORObject::storer(out); }

PixMod* PixMod::copy() const { return new (std::nothrow) PixMod(*this); }

QORPixmap* PixMod::modify_8bit(QORPixmap* pixmap) {
    return pixmap != nullptr ? new (std::nothrow) QORPixmap(*pixmap) : nullptr;
}

QORPixmap* PixMod::modify_16bit(QORPixmap* pixmap) {
    return pixmap != nullptr ? new (std::nothrow) QORPixmap(*pixmap) : nullptr;
}

QORPixmap* PixMod::modify(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    switch (pixmap->bits_per_sample()) {
        case 8:
            return modify_8bit(pixmap);
        case 16:
            return modify_16bit(pixmap);
        default:
            // Depths other than 8 and 16 give null, not an unchanged copy.
            return nullptr;
    }
}

QORColour PixMod::modify_colour(const QORColour& colour) { return colour; }

int PixMod::inq_kind() const { return kIdentity; }

bool PixMod::inq_can_merge(const PixMod&) const { return true; }

// An identity contributes nothing, so the merged result is simply a copy of the other modifier.
PixMod* PixMod::merged_with(const PixMod& other) const { return inq_can_merge(other) ? other.copy() : nullptr; }

bool PixMod::inq_identity() const { return true; }

// Comparing kinds is enough for the identity; ParameterizedPixMod calls this first and then
// compares its own value.
bool PixMod::inq_equal(const PixMod& other) const { return inq_kind() == other.inq_kind(); }

PixModList* PixMod::followed_by(const PixMod& other) const { return new (std::nothrow) PixModList(*this, other); }

bool PixMod::inq_different(const PixMod& other) const { return !inq_equal(other); }
