/*
 * Keeps the paint keys of a track and makes the blended paint for the frames between them. The
 * track owns one PaintTable, and relinking moves the keys' lists into it after a copy, a read or a
 * new parent, and again when a key is shown. An in-between copies the paint data of the key before
 * it, then blends each paint with the later key's paint of the same label. Cell data owns both a
 * paint list and its ordering; the list holds a plain pointer to the ordering, so the two are
 * attached and detached together.
 */
#include "PaintSubColumn.h"

#include "FramePaintOb.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "QORClass.h"
#include "QOROStream.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(PaintSubColumn, "SubColumn", PaintSubColumn::kModeVersion)
QOR_DEFINE_CLASS(PaintKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(PaintCellData, "CellData", -1)

// ---- PaintSubColumn ----

PaintSubColumn::PaintSubColumn() : table_(std::make_unique<PaintTable>()) {}

// The table is new while a copied PaintFrame starts out in its source's table, so the keys' lists
// must be moved before this track looks anything up.
PaintSubColumn::PaintSubColumn(const PaintSubColumn& other)
    : SubColumn(other), table_(std::make_unique<PaintTable>()), mode_(other.mode_) {
    relink_all();
}

PaintSubColumn::PaintSubColumn(QORIStream& in) : SubColumn(in), table_(std::make_unique<PaintTable>()) {
    // Older streams hold no mode, so mode_ keeps its default there; reading it regardless would
    // consume bytes that belong to whatever follows.
    if (in.error() == 0 && in.version() >= kModeVersion) in >> mode_;
    // Read keys join the table at once: an in-between finds its later key's
    // paint by label before that key is ever shown.
    if (in.error() == 0) relink_all();
}

PaintSubColumn::~PaintSubColumn() {
    // In-betweens go first, then the keys' lists are detached: table_ is a member and dies before
    // the base class part, so a list still linked would point to a freed table.
    flush_all_inbetweens();
    for (KeyCell* k : SubColumn::list_key_cells())
        if (auto* d = dynamic_cast<PaintCellData*>(k->stored_data())) d->relink(nullptr);
}

void PaintSubColumn::storer(QOROStream& out) const {
    out.note_version(kModeVersion);
    SubColumn::storer(out);
    // The mode follows the base part, the order in which the stream constructor reads them.
    out << mode_;
}

void PaintSubColumn::set_parent(SubColumn* column) {
    SubColumn::set_parent(column);
    relink_all();
}

void PaintSubColumn::relink_all() {
    for (KeyCell* k : SubColumn::list_key_cells())
        if (auto* c = dynamic_cast<PaintKeyCell*>(k)) c->relink(this);
}

KeyCell* PaintSubColumn::new_key_cell(int id) { return new (std::nothrow) PaintKeyCell(this, id); }

namespace {
// Relinks a key before its data is handed out, so its paint is registered in this track's table.
// Gives null when the frame has no cell or the cell's data holds no paint.
PaintCellData* data_shown(PaintSubColumn& sub, int frame) {
    BaseCell* c = sub.cell_at(frame);
    if (c == nullptr) return nullptr;
    if (auto* k = dynamic_cast<PaintKeyCell*>(c)) k->relink(&sub);
    return dynamic_cast<PaintCellData*>(c->data());
}
}  // namespace

PaintFrame* PaintSubColumn::paint_at(int frame) {
    PaintCellData* d = data_shown(*this, frame);
    return d != nullptr ? d->paint() : nullptr;
}

PaintLabelOrdering* PaintSubColumn::ordering_at(int frame) {
    PaintCellData* d = data_shown(*this, frame);
    return d != nullptr ? d->ordering() : nullptr;
}

void PaintSubColumn::set_interpolation_mode(int mode) {
    if (mode == mode_) return;
    // Stored before the flush, so that in-betweens made again read the new mode. An unchanged mode
    // returned earlier and leaves the existing ones alone.
    mode_ = mode;
    flush_all_inbetweens();
    for (KeyCell* k : SubColumn::list_key_cells()) k->changed();
}

// ---- PaintKeyCell ----

PaintKeyCell::PaintKeyCell(SubColumn* subcolumn, int id, int frame) : KeyCell(subcolumn, frame, id) {
    set_interpolation_mode(kKeyInterpolate);
}

CellData* PaintKeyCell::make_data() {
    auto* sub = dynamic_cast<PaintSubColumn*>(subcolumn());
    // Outside a PaintSubColumn the list starts with no table; relink() can join it to one later.
    return new (std::nothrow) PaintCellData(this, sub != nullptr ? sub->table() : nullptr);
}

BaseCell* PaintKeyCell::make_inbetween(int k) { return new (std::nothrow) PaintInbetweenCell(this, k); }

void PaintKeyCell::relink(PaintSubColumn* sub) {
    auto* d = dynamic_cast<PaintCellData*>(stored_data());
    // A null track is ignored here, so this cannot detach a list; the track's destructor calls
    // relink(nullptr) on the data itself.
    if (d != nullptr && sub != nullptr) d->relink(sub->table());
}

// ---- PaintInbetweenCell ----

CellData* PaintInbetweenCell::make_data() {
    KeyCell* k = key();
    auto* a = k != nullptr ? dynamic_cast<PaintCellData*>(k->data()) : nullptr;
    // With no paint in the key there is nothing to blend, so plain data is returned and paint_at()
    // gives null for this frame.
    if (a == nullptr) return new (std::nothrow) CellData(this);
    BaseCell* n = next_cell();
    auto* b = n != nullptr ? dynamic_cast<PaintCellData*>(n->data()) : nullptr;
    auto* sub = dynamic_cast<PaintSubColumn*>(k->subcolumn());
    const bool hsv = sub != nullptr && sub->interpolation_mode() == 2;
    // The copy keeps the labels, by which the later key's paint is matched below, and leaves the
    // key's own paint unchanged.
    auto* d = new (std::nothrow) PaintCellData(*a);
    if (d == nullptr) return nullptr;
    d->set_owner(this);
    const double t = ratio();
    d->paint()->for_each_paint([&](PaintOb* p) {
        const PaintOb* q = b != nullptr && b->paint() != nullptr ? b->paint()->paint_by_label(p->label()) : nullptr;
        // A ratio of 0.25 passes 0.75 here. When the later key is missing or lacks the label, q is
        // null and the paint fades instead of blending.
        p->interpolate(q, 1.0 - t, false, hsv);
    });
    return d;
}

// ---- PaintCellData ----

PaintCellData::PaintCellData(BaseCell* owner, PaintTable* table)
    : CellData(owner), ordering_(std::make_unique<PaintLabelOrdering>()), paint_(std::make_unique<PaintFrame>(table)) {
    paint_->set_ordering(ordering_.get());
}

PaintCellData::PaintCellData(const PaintCellData& other)
    : CellData(other), ordering_(std::make_unique<PaintLabelOrdering>()) {
    paint_ = other.paint_ != nullptr ? std::make_unique<PaintFrame>(*other.paint_) : std::make_unique<PaintFrame>();
    // The paint must be copied first, because the order is rebuilt from the paint in the new list.
    if (other.ordering_ != nullptr) ordering_->copy_from(*other.ordering_, paint_.get());
    paint_->set_ordering(ordering_.get());
}

PaintCellData::PaintCellData(QORIStream& in) : CellData(in) {
    if (in.error() == 0) paint_.reset(read_owned<PaintFrame>(in));
    if (in.error() == 0) {
        // The order names the paint read just before: a reference back to it.
        QORObject* ob = in.read_object(PaintLabelOrdering::descriptor());
        auto* o = dynamic_cast<PaintLabelOrdering*>(ob);
        // A back reference is an object read earlier that belongs elsewhere, so it is neither
        // adopted nor deleted. A newly read object of the wrong type has no other owner and is
        // deleted.
        if (ob != nullptr && (o == nullptr || in.last_read_was_back_reference())) {
            if (!in.last_read_was_back_reference()) delete ob;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        } else {
            ordering_.reset(o);
        }
    }
    // Both members must exist even after a failed read, since the code below and the other methods
    // use them unchecked.
    if (paint_ == nullptr) paint_ = std::make_unique<PaintFrame>();
    if (ordering_ == nullptr) ordering_ = std::make_unique<PaintLabelOrdering>();
    // Only paint of the list may be ordered: anything else is dropped.
    for (QORLinkOb* l = ordering_->order().head(); l != nullptr;) {
        // Fetched before remove(), which may free the link.
        QORLinkOb* next = l->next();
        auto* p = static_cast<PaintOb*>(l->object());
        if (p == nullptr || p->owner() != paint_.get()) {
            if (ordering_->order().owns()) {
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            } else {
                ordering_->remove(p);
            }
        }
        l = next;
    }
    if (ordering_->order().owns()) {
        // Paint that only the order held: the stream is damaged.
        ordering_->order().clear_and_delete();
        ordering_->order().set_owns(false);
    }
    paint_->set_ordering(ordering_.get());
}

PaintCellData::~PaintCellData() {
    // Detaches the ordering before either member is freed, so the list's destructor does not reach
    // a deleted one.
    if (paint_ != nullptr) paint_->set_ordering(nullptr);
}

void PaintCellData::storer(QOROStream& out) const {
    CellData::storer(out);
    out << static_cast<const QORObject*>(paint_.get());
    out << static_cast<const QORObject*>(ordering_.get());
}

void PaintCellData::relink(PaintTable* table) {
    if (paint_ == nullptr || paint_->table() == table) return;
    if (paint_->table() != nullptr) {
        // The delegates are unlinked while the list still has its number; unregister_list() sets
        // that to 0.
        for (QORLinkOb* l = paint_->delegates().head(); l != nullptr; l = l->next())
            static_cast<SetPaintOb*>(l->object())->unlink();
        paint_->table()->unregister_list(paint_.get());
        paint_->forget_table();
    }
    if (table != nullptr) paint_->link_to_table(table);
}

void PaintCellData::notify() {
    // Changes are passed on just for data owned by a key in a track; other data stays silent.
    if (auto* k = dynamic_cast<KeyCell*>(owner()); k != nullptr && k->subcolumn() != nullptr) {
        k->changed();
        k->subcolumn()->changed_at(k->frame());
    }
}

void PaintCellData::set_ordering(PaintLabelOrdering* ordering) {
    if (ordering == nullptr || ordering == ordering_.get()) return;
    if (ordering_ != nullptr) ordering_->hand_watchers_to(ordering);
    // Takes ownership of the new ordering but keeps the old one until the next replacement, so
    // pointers to it stay valid for now. Its watchers have already moved over.
    retired_ = std::move(ordering_);
    ordering_.reset(ordering);
    paint_->set_ordering(ordering);
    ordering->order_changed();
    notify();
}

void PaintCellData::replace_paint(SetPaintOb* old_d, SetPaintOb* new_d) {
    paint_->replace(old_d, new_d);
    ordering_->replace(old_d, new_d);
    notify();
}

SetPaintOb* PaintCellData::find_paint(const SetPaintOb* d) const { return paint_->find(d); }
