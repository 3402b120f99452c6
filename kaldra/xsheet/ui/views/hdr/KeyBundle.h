// Copied key cells as a three-level tree (sheet, columns, sub-columns), the
// content of the exposure-sheet clipboard; each node keeps its cells' count and
// frame range, and streams as a registered object.
#pragma once
#include <functional>

#include "QORLinkedList.h"
#include "QORObject.h"

class ClassDescriptor;
class Column;
class KeyCell;
class SubColumn;

// Which key cells a collection takes (the selected ones, say).
using KeyPicker = std::function<bool(const KeyCell&)>;

// One sub-column's copied keys: clones, owned, in frame order.
class SubColKeyBundle : public QORObject {
    QOR_DECLARE_CLASS(SubColKeyBundle)
public:
    SubColKeyBundle() = default;
    // Clones of the sub-column's keys that the picker takes.
    SubColKeyBundle(SubColumn* subcolumn, const KeyPicker& pick);
    // Takes the cells as they are (owned now); frames 1 to their count.
    SubColKeyBundle(SubColumn* subcolumn, const std::vector<KeyCell*>& cells);
    explicit SubColKeyBundle(QORIStream& in);
    ~SubColKeyBundle() override;
    SubColKeyBundle(const SubColKeyBundle&) = delete;
    SubColKeyBundle& operator=(const SubColKeyBundle&) = delete;
    void storer(QOROStream& out) const override;

    // Every cell of this node and below is accepted by its bound sub-column.
    virtual bool fits_target() const;

    SubColumn* subcolumn() const { return subcolumn_; }
    void bind(SubColumn* target) { subcolumn_ = target; }
    long number() const { return number_; }
    const QORLinkedList& cells() const { return cells_; }
    int first_frame() const { return first_; }
    int last_frame() const { return last_; }
    int count() const { return count_; }

protected:
    // With children the stored count also covers theirs.
    SubColKeyBundle(QORIStream& in, bool with_children);
    // Clones of the picked keys of the sub-column, which the bundle is bound to.
    void collect(SubColumn* subcolumn, const KeyPicker& pick);
    // Widens the range and adds the count of a kept child.
    void combine(const SubColKeyBundle& child);
    // A cell list as read, with its count and range checked; false (stream
    // error set) when the stored values do not agree with the cells.
    bool read_own(QORIStream& in, bool with_children);

    SubColumn* subcolumn_ = nullptr;
    long number_ = 0;
    QORLinkedList cells_;  // the cells are deleted with the bundle
    int first_ = 0, last_ = 0, count_ = 0;
};

// One column's copied keys: its own and one child per sub-column with keys.
class ColumnKeyBundle : public SubColKeyBundle {
    QOR_DECLARE_CLASS(ColumnKeyBundle)
public:
    ColumnKeyBundle() = default;
    // The column's own picked keys, then its direct sub-columns (not columns,
    // not frame-number ones) that have picked keys.
    ColumnKeyBundle(Column* column, const KeyPicker& pick);
    // One child holding the cells (owned now).
    ColumnKeyBundle(Column* column, SubColumn* subcolumn, const std::vector<KeyCell*>& cells);
    explicit ColumnKeyBundle(QORIStream& in);
    ~ColumnKeyBundle() override;
    void storer(QOROStream& out) const override;
    bool fits_target() const override;

    const QORLinkedList& children() const { return children_; }

protected:
    // Reads the children of that class.
    ColumnKeyBundle(QORIStream& in, ClassDescriptor* child_class);
    // Appends a child with keys; deletes one without.
    void keep(SubColKeyBundle* child);
    // The child list as read, each child of the class and its counts summed.
    bool read_children(QORIStream& in, ClassDescriptor* child_class);

    QORLinkedList children_;  // deleted with the bundle
};

// The whole copy: the sheet's own keys and one child per column with keys.
class XSheetKeyBundle : public ColumnKeyBundle {
    QOR_DECLARE_CLASS(XSheetKeyBundle)
public:
    XSheetKeyBundle() = default;
    // The picked keys of the sheet, column by column (nested columns too).
    XSheetKeyBundle(Column* sheet, const KeyPicker& pick);
    // The cells of one sub-column of one column (owned now), frames 1 to n.
    XSheetKeyBundle(Column* column, SubColumn* subcolumn, const std::vector<KeyCell*>& cells);
    explicit XSheetKeyBundle(QORIStream& in);
};
