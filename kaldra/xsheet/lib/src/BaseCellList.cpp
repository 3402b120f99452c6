#include "BaseCellList.h"

#include "BaseCell.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetEdits.h"

QOR_DEFINE_CLASS(BaseCellList, "QORObject", -1)

namespace {
// No track holds more cells than a sheet has frames and header rows.
constexpr int kMaxStoredCells = 1 << 22;
}  // namespace

BaseCellList::BaseCellList(QORIStream& in) : QORObject(in) { read_body(in); }

BaseCellList::~BaseCellList() { delete_all(); }

void BaseCellList::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_body(out);
}

void BaseCellList::store_body(QOROStream& out) const {
    out << count();
    for (BaseCell* c = head_; c; c = c->next_) out << static_cast<const QORObject*>(c);
}

void BaseCellList::read_body(QORIStream& in) {
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0 || n > kMaxStoredCells) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    SheetEdits::note();
    for (int i = 0; i < n && in.error() == 0; ++i) {
        QORObject* ob = in.read_object(BaseCell::descriptor());
        auto* cell = dynamic_cast<BaseCell*>(ob);
        // A list owns its cells: null, foreign or shared entries are damage.
        if (cell == nullptr || in.last_read_was_back_reference()) {
            if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            break;
        }
        if (in.error() != 0) {
            delete cell;
            break;
        }
        // Appended in stored order, without sorting.
        cell->previous_ = tail_;
        if (tail_) tail_->next_ = cell; else head_ = cell;
        tail_ = cell;
    }
    if (in.error() != 0) delete_all();
}

int BaseCellList::count() const {
    int n = 0;
    for (BaseCell* c = head_; c; c = c->next_) ++n;
    return n;
}

BaseCell* BaseCellList::find_from_cursor(int f) {
    BaseCell* c = cursor_.load(std::memory_order_relaxed);
    if (c == nullptr) c = head_;
    // From an end instead when f is nearer to it in frames than the cursor
    // is (a look-up at the start of a track whose cursor was left at the end).
    // From the head the walk runs forward, past every cell of frame f.
    const long long to_f = static_cast<long long>(f) - c->frame();
    if (to_f < 0 && static_cast<long long>(f) - head_->frame() < -to_f) {
        c = head_;
        while (c->next_ && c->next_->frame() <= f) c = c->next_;
    } else if (to_f > 0 && static_cast<long long>(tail_->frame()) - f < to_f) {
        c = tail_;
    }
    if (c->frame() < f) {
        while (c->next_ && c->next_->frame() <= f) c = c->next_;
    } else if (c->frame() > f) {
        while (c && c->frame() > f) c = c->previous_;
        if (c == nullptr) return nullptr;
    }
    cursor_.store(c, std::memory_order_relaxed);
    return c;
}

BaseCell* BaseCellList::find_before(int f) {
    BaseCell* c = find(f);
    if (c && c->frame() == f) c = c->previous_;
    cursor_.store(c, std::memory_order_relaxed);
    return c;
}

BaseCell* BaseCellList::at(int f) {
    BaseCell* c = find(f);
    return c && c->frame() == f ? c : nullptr;
}

int BaseCellList::index_of(const BaseCell* cell) const {
    int i = 1;
    for (BaseCell* c = head_; c; c = c->next_, ++i)
        if (c == cell) return i;
    return -1;
}

void BaseCellList::insert(BaseCell* cell) {
    SheetEdits::note();
    if (head_ == nullptr) {
        cell->previous_ = cell->next_ = nullptr;
        head_ = tail_ = cell;
    } else if (BaseCell* p = find(cell->frame())) {
        while (p->next_ && p->next_->frame() == cell->frame()) p = p->next_;
        cell->previous_ = p;
        cell->next_ = p->next_;
        if (p->next_) p->next_->previous_ = cell; else tail_ = cell;
        p->next_ = cell;
    } else {
        cell->previous_ = nullptr;
        cell->next_ = head_;
        head_->previous_ = cell;
        head_ = cell;
    }
    cursor_.store(cell, std::memory_order_relaxed);
}

void BaseCellList::insert_at(BaseCell* cell, int f) {
    cell->set_frame(f);
    insert(cell);
}

BaseCell* BaseCellList::remove(BaseCell* cell) {
    SheetEdits::note();
    // The cursor stays near: removals run from the tail (undo) or in order.
    if (cursor_.load(std::memory_order_relaxed) == cell)
        cursor_.store(cell->previous_ != nullptr ? cell->previous_ : cell->next_, std::memory_order_relaxed);
    if (cell->previous_) cell->previous_->next_ = cell->next_; else if (head_ == cell) head_ = cell->next_;
    if (cell->next_) cell->next_->previous_ = cell->previous_; else if (tail_ == cell) tail_ = cell->previous_;
    cell->next_ = cell->previous_ = nullptr;
    return cell;
}

void BaseCellList::delete_all() {
    if (head_ != nullptr) SheetEdits::note();
    BaseCell* c = head_;
    head_ = tail_ = nullptr;
    cursor_.store(nullptr, std::memory_order_relaxed);
    while (c) {
        BaseCell* next = c->next_;
        delete c;
        c = next;
    }
}

BaseCell* CellIterator::next() {
    if (done_) return nullptr;
    current_ = started_ ? current_->next() : list_.head();
    started_ = true;
    // The tail as it is when returned ends the walk.
    if (current_ == nullptr || current_ == list_.tail()) done_ = true;
    return current_;
}
