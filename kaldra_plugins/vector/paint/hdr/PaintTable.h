// The paint table of a vector level: every paint list of the level gets a
// number, every paint object a label and every stroke bead a number shared by
// all drawings, so that paint can be matched across drawings. It refers to
// its entries without owning them.
#pragma once

class LookupTable2d;
class PaintList;
class SetPaintOb;
class StrokeBead;

class PaintTable {
public:
    PaintTable();
    PaintTable(const PaintTable&) = delete;
    PaintTable& operator=(const PaintTable&) = delete;
    ~PaintTable();

    // A list without a number gets the largest so far plus one (true).
    bool register_list(PaintList* list);
    // Drops the list's number and every entry under it.
    void unregister_list(PaintList* list);
    // A delegate whose paint has no label gets the largest so far plus one;
    // false when (label, list) is taken.
    bool add_paint(SetPaintOb* d);
    bool add_bead(StrokeBead* b, int list_number);
    void remove_paint(SetPaintOb* d);
    void remove_bead(StrokeBead* b, int list_number);
    SetPaintOb* find_paint(int label, int list_number) const;
    StrokeBead* find_bead(int number, int list_number) const;
    PaintList* find_list(int list_number) const;

private:
    LookupTable2d* paint_;
    LookupTable2d* beads_;
    LookupTable2d* lists_;
};
