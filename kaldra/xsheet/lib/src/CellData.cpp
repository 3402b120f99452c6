/*
 * Holds what a cell carries, an optional owned label and a flag, and passes edits of either on to
 * the owning cell. A read object may name no owner or a cell already known to the stream; BaseCell
 * then compares that owner with itself before it takes the data.
 */
#include "CellData.h"

#include <new>

#include "BaseCell.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "KeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(CellData, "QORObject", 118)

CellData::CellData(BaseCell* owner) : owner_(owner) {}

// The owner is not copied: the copy belongs to whichever cell takes it through set_data.
CellData::CellData(const CellData& other)
    : QORObject(other), label_(other.label_ ? new QORString(*other.label_) : nullptr), flag_(other.flag()) {}

CellData::CellData(QORIStream& in) : QORObject(in) {
    QORObject* label = in.read_object(QORString::descriptor());
    if (label != nullptr) {
        label_ = dynamic_cast<QORString*>(label);
        // The label belongs to this data alone.
        if (label_ == nullptr || in.last_read_was_back_reference()) {
            // Cleared so that the destructor does not delete a label that something else holds.
            label_ = nullptr;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
    }
    if (in.error() != 0) return;
    stored_owner_ = in.read_object(BaseCell::descriptor());
    // Only the cell being read may own its data; a fresh cell here would be lost.
    if (stored_owner_ != nullptr && !in.last_read_was_back_reference()) {
        delete stored_owner_;
        stored_owner_ = nullptr;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // Older streams end at the owner, and the flag keeps its initial value.
    if (in.version() >= 118) {
        int flag = 0;
        in >> flag;
        flag_ = flag != 0;
    }
}

CellData::~CellData() { delete label_; }

void CellData::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(label_) << static_cast<const QORObject*>(owner_) << (flag_ ? 1 : 0);
}

CellData* CellData::clone() const { return new CellData(*this); }

void CellData::set_label(const QORString& text) {
    if (label_ == nullptr)
        label_ = new QORString(text);
    else
        *label_ = text;
    if (owner_) owner_->changed();
}

void CellData::set_flag(bool b) {
    if (b == flag_) return;
    flag_ = b;
    if (owner_) owner_->changed();
}

// Works for key cells alone, and is_key() is what makes the cast below valid. The key must already
// be in a track, whose values around it are flushed before the change is reported at its frame.
void CellData::changed() {
    if (owner_ == nullptr || !owner_->is_key()) return;
    auto* key = static_cast<KeyCell*>(owner_);
    SubColumn* s = key->subcolumn();
    if (s == nullptr) return;
    key->changed();
    s->flush_around(key);
    s->changed_at(key->frame());
}
