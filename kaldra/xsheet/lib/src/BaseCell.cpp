/*
 * Implements the cell that sits at a frame of a track and owns at most one data object, which
 * carries its label and flag. A copied cell gets a clone of that data; a stored one is written as
 * id, frame, a no-data mark and then the data. Changes of frame or data are announced through
 * SheetEdits, while label and flag edits come back from the data through changed(), which marks
 * the cell and refreshes a track.
 */
#include "BaseCell.h"

#include <new>

#include "CellData.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"
#include "SubColumn.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(BaseCell, "QORObject", -1)
QOR_DEFINE_CLASS(ColumnHeaderCell, "BaseCell", -1)

BaseCell::BaseCell(int frame, int id) : frame_(frame), id_(id) {}

BaseCell::BaseCell(const BaseCell& other) : QORObject(other), frame_(other.frame_), id_(other.id_) {
    // The data's copy constructor leaves the owner out, so set_data is what ties the clone to this
    // cell.
    if (other.data_) set_data(other.data_->clone());
}

BaseCell::BaseCell(QORIStream& in) : QORObject(in) {
    long id = 0;
    int no_data = 0;
    in >> id >> frame_ >> no_data;
    id_ = static_cast<int>(id);
    // A mark other than 0 means no data record follows, so reading on would consume whatever comes
    // next.
    if (in.error() != 0 || no_data != 0) return;
    QORObject* ob = in.read_object(CellData::descriptor());
    if (ob == nullptr) return;
    auto* d = dynamic_cast<CellData*>(ob);
    // The data is owned: a shared or foreign object, or one naming another
    // owner, would be freed twice or left behind.
    if (d == nullptr || in.last_read_was_back_reference() ||
        (d->stored_owner() != nullptr && d->stored_owner() != static_cast<const QORObject*>(this))) {
        // A back reference is held elsewhere already, so just a freshly read object is freed here.
        if (d != nullptr && !in.last_read_was_back_reference()) delete d;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    set_data(d);
}

BaseCell::~BaseCell() { delete data_; }

ColumnHeaderCell::~ColumnHeaderCell() = default;

void BaseCell::storer(QOROStream& out) const {
    QORObject::storer(out);
    const bool no_data = has_no_stored_data();
    out << static_cast<long>(id_) << frame_ << (no_data ? 1 : 0);
    if (!no_data) out << static_cast<const QORObject*>(data_);
    const_cast<BaseCell*>(this)->clear_modified();
}

const QORString& BaseCell::empty_text() const {
    static const QORString empty("");
    return empty;
}

BaseCell* BaseCell::clone() const { return new BaseCell(*this); }

CellData* BaseCell::data() { return data_; }

CellData* BaseCell::make_data() { return new CellData(this); }

void BaseCell::set_frame(int f) {
    frame_ = f;
    SheetEdits::note();
}

void BaseCell::set_data(CellData* d) {
    // Without this return, passing the data already held would delete it and then keep the dead
    // pointer.
    if (d == data_) return;
    SheetEdits::note();
    delete data_;
    data_ = d;
    if (data_) data_->set_owner(this);
}

void BaseCell::mark_modified() {
    flags_ = XSheetStoreController::instance().marked_modified(flags_);
}

void BaseCell::changed() {
    if (!XSheetStoreController::instance().is_tracking_changes()) return;
    mark_modified();
    // The refresh goes through a neighbour, the next cell first; a cell alone in its track is
    // marked but refreshes nothing.
    BaseCell* other = next_cell();
    if (other == nullptr) other = previous_cell();
    if (other != nullptr)
        if (SubColumn* s = other->owning_subcolumn()) s->refresh();
}

void BaseCell::clear_modified() { flags_ = XSheetStoreController::instance().cleared_modified(flags_); }

bool BaseCell::is_modified() { return data_ != nullptr && data_->file_check(); }

int BaseCell::match_text(const QORString& text, int, int flags) const {
    if (data_ == nullptr || data_->label() == nullptr) return 0;
    const QORString& label = *data_->label();
    bool match;
    const bool whole = (flags & kSearchWholeText) != 0;
    if ((flags & kSearchCaseSensitive) != 0)
        match = whole ? label == text : label.contains(text);
    else
        match = whole ? label.equals_ignore_case(text) : label.contains_ignore_case(text);
    if (!match) return 0;
    // 0 means no match, so a hit at frame 0 is reported as -1; a hit at frame 12 gives 12.
    return frame_ == 0 ? -1 : frame_;
}

void BaseCell::toggle_flag() {
    if (data_) data_->set_flag(!data_->flag());
}
