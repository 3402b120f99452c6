/*
 * Collects keys into bundles that can be written to a stream, read back and tested against a
 * target. A bundle holds the keys of one sub-column, a column bundle adds child bundles for its
 * sub-columns, and a sheet bundle has column bundles as children. Each level keeps a count and a
 * frame range that cover its own keys and those of its children. Reading follows the order of
 * storing and checks these totals, raising the stream's error when they disagree.
 */
#include "KeyBundle.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Column.h"
#include "FreshListRead.h"
#include "KeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORString.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(SubColKeyBundle, "QORObject", -1)
QOR_DEFINE_CLASS(ColumnKeyBundle, "SubColKeyBundle", -1)
QOR_DEFINE_CLASS(XSheetKeyBundle, "ColumnKeyBundle", -1)

namespace {

constexpr int kFrameNumberKind = 7;

void delete_objects(QORLinkedList& list) {
    for (QORLinkOb* l = list.head(); l != nullptr; l = l->next()) delete l->object();
    list.clear();
}

// A list member read at its own address under a watch that keeps only fresh
// elements of the accepted kind; the holder owns what stays.
bool read_owned_list(QORIStream& in, QORLinkedList& list, const std::function<bool(const QORObject*)>& accepted) {
    // The watch has to exist before the list is read. Reading is a constructor, so the empty list
    // is destroyed first and a new one built in its place.
    FreshListRead watch;
    list.~QORLinkedList();
    ::new (static_cast<void*>(&list)) QORLinkedList(in);
    // The watch sets the stream's error for every element it takes out.
    watch.finish(in, list, accepted);
    return in.error() == 0;
}

bool inside(int first, int last, int f) { return f >= first && f <= last; }

}  // namespace

// ---- SubColKeyBundle ------------------------------------------------------------

SubColKeyBundle::SubColKeyBundle(SubColumn* subcolumn, const KeyPicker& pick) { collect(subcolumn, pick); }

void SubColKeyBundle::collect(SubColumn* subcolumn, const KeyPicker& pick) {
    subcolumn_ = subcolumn;
    number_ = subcolumn != nullptr ? subcolumn->id() : 0;
    if (subcolumn == nullptr) return;
    // Picked keys are cloned, so the sub-column keeps its own. While count_ is 0 the range has no
    // meaning, and the first key sets both ends.
    for (BaseCell* c = subcolumn->keys().head(); c != nullptr; c = c->next()) {
        auto* key = static_cast<KeyCell*>(c);
        if (!pick(*key)) continue;
        cells_.append(key->clone());
        if (count_ == 0 || key->frame() < first_) first_ = key->frame();
        if (count_ == 0 || key->frame() > last_) last_ = key->frame();
        ++count_;
    }
}

// Unlike collect(), this takes over the given cells themselves, and the destructor deletes them.
// The range is simply 1 to the number of cells: three cells give 1 to 3, whatever their frames
// are.
SubColKeyBundle::SubColKeyBundle(SubColumn* subcolumn, const std::vector<KeyCell*>& cells)
    : subcolumn_(subcolumn), number_(subcolumn != nullptr ? subcolumn->id() : 0) {
    for (KeyCell* c : cells)
        if (c != nullptr) cells_.append(c);
    count_ = cells_.count();
    first_ = 1;
    last_ = count_;
}

SubColKeyBundle::SubColKeyBundle(QORIStream& in) : SubColKeyBundle(in, false) {}

SubColKeyBundle::SubColKeyBundle(QORIStream& in, bool with_children) : QORObject(in) { read_own(in, with_children); }

SubColKeyBundle::~SubColKeyBundle() { delete_objects(cells_); }

bool SubColKeyBundle::read_own(QORIStream& in, bool with_children) {
    if (in.error() != 0) return false;
    if (!read_owned_list(in, cells_, [](const QORObject* ob) { return dynamic_cast<const KeyCell*>(ob) != nullptr; }))
        return false;
    in >> number_ >> count_ >> first_ >> last_;
    if (in.error() != 0) return false;
    const long own = cells_.count();
    // With children still to come, the stored count may exceed the own cells, as it includes
    // theirs; without children it must match exactly.
    bool sound = with_children ? count_ >= own : count_ == own;
    if (count_ > 0) sound = sound && first_ >= 1 && first_ <= last_ && last_ <= kMaxSheetFrames;
    // The range was checked just above; now each own key must lie inside it.
    for (QORLinkOb* l = cells_.head(); sound && l != nullptr; l = l->next())
        sound = inside(first_, last_, static_cast<KeyCell*>(l->object())->frame());
    if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return sound;
}

void SubColKeyBundle::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(cells_);
    out << number_ << count_ << first_ << last_;
}

bool SubColKeyBundle::fits_target() const {
    // Without a target nothing fits, even when the bundle is empty.
    if (subcolumn_ == nullptr) return false;
    for (QORLinkOb* l = cells_.head(); l != nullptr; l = l->next())
        if (!subcolumn_->accepts_cell(*static_cast<KeyCell*>(l->object()))) return false;
    return true;
}

void SubColKeyBundle::combine(const SubColKeyBundle& child) {
    // An empty bundle takes the child's range as it is; otherwise the range widens. Three keys on
    // 5 to 9 combined with two on 2 to 7 give five keys on 2 to 9.
    if (count_ == 0 || child.first_ < first_) first_ = child.first_;
    if (count_ == 0 || child.last_ > last_) last_ = child.last_;
    count_ += child.count_;
}

// ---- ColumnKeyBundle ------------------------------------------------------------

ColumnKeyBundle::ColumnKeyBundle(Column* column, const KeyPicker& pick) : SubColKeyBundle(column, pick) {
    if (column == nullptr) return;
    for (QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next()) {
        auto* s = static_cast<SubColumn*>(l->object());
        // Nested columns are left out here; the sheet bundle gives each of them a bundle of its
        // own.
        if (s == nullptr || s->is_column() || s->type_code() == kFrameNumberKind) continue;
        keep(new SubColKeyBundle(s, pick));
    }
}

ColumnKeyBundle::ColumnKeyBundle(Column* column, SubColumn* subcolumn, const std::vector<KeyCell*>& cells)
    : SubColKeyBundle(column, std::vector<KeyCell*>{}) {
    keep(new SubColKeyBundle(subcolumn, cells));
}

ColumnKeyBundle::ColumnKeyBundle(QORIStream& in) : ColumnKeyBundle(in, SubColKeyBundle::descriptor()) {}

// The base part is read first, since the check of the children needs its count and range.
// child_class names the kind of child accepted.
ColumnKeyBundle::ColumnKeyBundle(QORIStream& in, ClassDescriptor* child_class) : SubColKeyBundle(in, true) {
    read_children(in, child_class);
}

ColumnKeyBundle::~ColumnKeyBundle() { delete_objects(children_); }

// Takes ownership of the child. An empty one is deleted at once, so stored children have keys,
// which read_children() insists on.
void ColumnKeyBundle::keep(SubColKeyBundle* child) {
    if (child->count() == 0) {
        delete child;
        return;
    }
    combine(*child);
    children_.append(child);
}

bool ColumnKeyBundle::read_children(QORIStream& in, ClassDescriptor* child_class) {
    if (in.error() != 0) return false;
    const QORString name = child_class->name();
    if (!read_owned_list(in, children_, [&name](const QORObject* ob) { return ob != nullptr && ob->is_class(name.c_str()); }))
        return false;
    // The stored count and range cover the own cells and every child's.
    long total = cells_.count();
    bool sound = true;
    for (QORLinkOb* l = children_.head(); sound && l != nullptr; l = l->next()) {
        const auto* child = static_cast<const SubColKeyBundle*>(l->object());
        total += child->count();
        sound = child->count() > 0 && inside(first_, last_, child->first_frame()) && inside(first_, last_, child->last_frame());
    }
    // Own cells and children must add up to the stored count: 2 own cells and children of 3 and 4
    // need a count of 9.
    sound = sound && total == count_;
    if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return sound;
}

void ColumnKeyBundle::storer(QOROStream& out) const {
    SubColKeyBundle::storer(out);
    out.store(children_);
}

bool ColumnKeyBundle::fits_target() const {
    // The column itself is asked only when it has keys of its own; a bundle with keys just in its
    // children depends on their targets alone.
    if (!cells_.is_empty() && !SubColKeyBundle::fits_target()) return false;
    for (QORLinkOb* l = children_.head(); l != nullptr; l = l->next())
        if (!static_cast<const SubColKeyBundle*>(l->object())->fits_target()) return false;
    return true;
}

// ---- XSheetKeyBundle ------------------------------------------------------------

XSheetKeyBundle::XSheetKeyBundle(Column* sheet, const KeyPicker& pick) {
    if (sheet == nullptr) return;
    // The sheet's own keys are collected directly. The ColumnKeyBundle constructor would also add
    // plain sub-column bundles, while the children here are to be column bundles.
    collect(sheet, pick);
    for (SubColumn* s : sheet->all_columns()) {
        if (s->type_code() == kFrameNumberKind) continue;
        keep(new ColumnKeyBundle(static_cast<Column*>(s), pick));
    }
}

XSheetKeyBundle::XSheetKeyBundle(Column* column, SubColumn* subcolumn, const std::vector<KeyCell*>& cells) {
    keep(new ColumnKeyBundle(column, subcolumn, cells));
}

XSheetKeyBundle::XSheetKeyBundle(QORIStream& in) : ColumnKeyBundle(in, ColumnKeyBundle::descriptor()) {}
