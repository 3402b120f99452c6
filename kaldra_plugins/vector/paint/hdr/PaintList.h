// The paint of one drawing of a vector level, held through delegates linked
// to the level's paint table: PaintList keeps the delegates and the table
// link, PaintFrame adds the drawing's curves, its paint editing and the
// preparation of a frame's paint for rendering.
#pragma once
#include <functional>

#include "PaintSet.h"

class FrameSet;
class PaintTable;
class SetPaintOb;

class PaintList : public BasePaintSet {
    QOR_DECLARE_CLASS(PaintList)
public:
    explicit PaintList(PaintTable* table = nullptr);
    PaintList(const PaintList&) = delete;
    explicit PaintList(QORIStream& in);
    // Deletes its delegates, then leaves the table.
    ~PaintList() override;
    // The ordering belongs to the cell holding the list and is written there.
    void storer(QOROStream& out) const override;

    bool add(SetPaintOb* d);
    // The delegate stays alive.
    void remove(SetPaintOb* d);
    void link_to_table(PaintTable* table);
    // Leaves the table without unlinking the delegates one by one.
    void forget_table() { table_ = nullptr; }
    SetPaintOb* find(const SetPaintOb* d) const;
    SetPaintOb* find_by_label(int label) const;
    PaintOb* paint_by_label(int label) const;
    bool replace(SetPaintOb* old_d, SetPaintOb* new_d);

    PaintTable* table() const { return table_; }
    int list_number() const { return number_; }
    void set_list_number(int n) { number_ = n; }
    QORLinkedList& delegates() { return delegates_; }
    const QORLinkedList& delegates() const { return delegates_; }
    int count() const { return delegates_.count(); }

private:
    QORLinkedList delegates_;  // of SetPaintOb, deleted by the list
    PaintTable* table_ = nullptr;
    int number_ = 0;
};

class PaintFrame : public PaintList {
    QOR_DECLARE_CLASS(PaintFrame)
public:
    explicit PaintFrame(PaintTable* table = nullptr);
    // Copies of other's paint with their labels, on other's table.
    PaintFrame(const PaintFrame& other);
    // The paint of list that finds its curves in set: a frame ready to render.
    PaintFrame(const PaintList& list, FrameSet* set);
    explicit PaintFrame(QORIStream& in);

    BasePaintSet* clone() const override { return new PaintFrame(*this, frame_set_); }
    void add_paint(PaintOb* p) override;
    // The paint, its delegate deleted; null when not in this frame.
    PaintOb* remove_paint(PaintOb* p) override;
    PaintOb* find_paint(int label) override { return paint_by_label(label); }

    void set_frame_set(FrameSet* set, bool purge);
    FrameSet* frame_set() const { return frame_set_; }
    using BasePaintSet::for_each_paint;
    void for_each_paint(const std::function<void(PaintOb*)>& visit) const;
    void attach_all();
    void detach_all();

private:
    FrameSet* frame_set_ = nullptr;  // not owned
};
