/*
 * Ties the curves of a vector level's cells to the one number table their track owns. Key cells
 * start with an empty set on that table, and copying or reading the track, giving it a parent or
 * asking for a key's frame links the key's stored set again. In-between cells build their own set
 * from a copy of the earlier key's, moved towards the next key's in two stages. Cell data owns its
 * set, but the set merely points at the table, so every set must let go before the track's table
 * is destroyed.
 */
#include "CurveSubColumn.h"

#include "FrameElements.h"
#include "FrameSet.h"
#include "QORClass.h"
#include "QOROStream.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(CurveSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(CurveKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(CurveCellData, "CellData", -1)

// ---- CurveSubColumn ----

CurveSubColumn::CurveSubColumn() : table_(std::make_unique<SquidgeTable>()) {}

// The copied cells' curves move to the new table at once, so that the copy
// never depends on the source's.
CurveSubColumn::CurveSubColumn(const CurveSubColumn& other)
    : SubColumn(other), table_(std::make_unique<SquidgeTable>()) {
    relink_all();
}

// Read keys join the table at once: an in-between needs its later key's curves
// by number before that key is ever shown.
CurveSubColumn::CurveSubColumn(QORIStream& in) : SubColumn(in), table_(std::make_unique<SquidgeTable>()) {
    if (in.error() == 0) relink_all();
}

CurveSubColumn::~CurveSubColumn() {
    // The cells' curves leave the table before it goes.
    flush_all_inbetweens();
    // table_ is a member and so is destroyed before the SubColumn base part; a set still pointing
    // at it from there on would hold a dangling table.
    for (KeyCell* k : SubColumn::list_key_cells())
        if (auto* d = dynamic_cast<CurveCellData*>(k->stored_data())) d->relink(nullptr);
}

void CurveSubColumn::set_parent(SubColumn* column) {
    SubColumn::set_parent(column);
    relink_all();
}

void CurveSubColumn::relink_all() {
    for (KeyCell* k : SubColumn::list_key_cells())
        if (auto* c = dynamic_cast<CurveKeyCell*>(k)) c->relink(this);
}

KeyCell* CurveSubColumn::new_key_cell(int id) { return new (std::nothrow) CurveKeyCell(this, id); }

// The set stays owned by the cell's data. The result is null when there is no cell, when its data
// is not curve data, or when an in-between lacks a drawing on either side.
FrameSet* CurveSubColumn::frame_set_at(int frame) {
    BaseCell* c = cell_at(frame);
    if (c == nullptr) return nullptr;
    // Keys read from a file are linked on first use.
    if (c->is_key()) {
        if (auto* k = dynamic_cast<CurveKeyCell*>(c)) k->relink(this);
    }
    auto* d = dynamic_cast<CurveCellData*>(c->data());
    return d != nullptr ? d->frame_set() : nullptr;
}

// ---- CurveKeyCell ----

CellData* CurveKeyCell::make_data() {
    // Outside a curve track the set starts without a table and gets one from a later relink.
    auto* sub = dynamic_cast<CurveSubColumn*>(subcolumn());
    return new (std::nothrow) CurveCellData(this, new FrameSet(sub != nullptr ? sub->table() : nullptr));
}

BaseCell* CurveKeyCell::make_inbetween(int k) { return new (std::nothrow) CurveInbetweenCell(this, k); }

void CurveKeyCell::relink(CurveSubColumn* sub) {
    auto* d = dynamic_cast<CurveCellData*>(stored_data());
    if (d != nullptr && sub != nullptr) d->relink(sub->table());
}

// ---- CurveInbetweenCell ----

CellData* CurveInbetweenCell::make_data() {
    KeyCell* k = key();
    BaseCell* n = next_cell();
    auto* a = k != nullptr ? dynamic_cast<CurveCellData*>(k->data()) : nullptr;
    auto* b = n != nullptr ? dynamic_cast<CurveCellData*>(n->data()) : nullptr;
    // Data without a set still fills the cell, and frame_set_at then gives null for it.
    if (a == nullptr || b == nullptr || a->frame_set() == nullptr || b->frame_set() == nullptr)
        return new (std::nothrow) CurveCellData(this);
    // Both stages work on this copy, which stays on the earlier key's table; the key's own drawing
    // is left as it was.
    auto* set = new FrameSet(*a->frame_set());
    set->interpolate_squidges(ratio(), *b->frame_set());
    set->interpolate_cargo(ratio(), *b->frame_set(), false);
    return new (std::nothrow) CurveCellData(this, set);
}

// ---- CurveCellData ----

CurveCellData::CurveCellData(BaseCell* owner, FrameSet* set) : CellData(owner), set_(set) {}

CurveCellData::CurveCellData(const CurveCellData& other)
    : CellData(other), set_(other.set_ != nullptr ? new FrameSet(*other.set_) : nullptr) {}

CurveCellData::CurveCellData(QORIStream& in) : CellData(in) {
    if (in.error() == 0) set_.reset(read_owned<FrameSet>(in));
}

CurveCellData::~CurveCellData() = default;

void CurveCellData::storer(QOROStream& out) const {
    CellData::storer(out);
    out << static_cast<const QORObject*>(set_.get());
}

// A null table detaches the set, which the track's destructor relies on. A set already on the
// table is skipped, so relinking the whole track again costs little.
void CurveCellData::relink(SquidgeTable* table) {
    if (set_ != nullptr && set_->table() != table) set_->link_to_table(table);
}

// A refused replacement marks and notifies nothing. The mark comes after the swap because
// mark_changed passes it on to the set the curve is in by then. The sheet is told just for data
// owned by a key cell in a track.
bool CurveCellData::replace_squidge(SetSquidge* old_curve, SetSquidge* new_curve) {
    if (set_ == nullptr || !set_->replace_squidge(old_curve, new_curve)) return false;
    if (auto* f = dynamic_cast<FrameSquidge*>(new_curve)) f->mark_changed();
    if (auto* k = dynamic_cast<KeyCell*>(owner()); k != nullptr && k->subcolumn() != nullptr) {
        k->changed();
        k->subcolumn()->changed_at(k->frame());
    }
    return true;
}
