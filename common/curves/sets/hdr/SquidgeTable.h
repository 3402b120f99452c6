// Id tables of squidge sets: six tables keyed by (element id, set id) that
// hand out new ids and find an element of a set again by id, also in another
// copy of the set. The table refers to its elements without owning them.
#pragma once
#include "QORObject.h"

class LookupTable2d;
class SquidgeSet;
class SetSquidge;
class BaseBeadKnot;
class BeadCargo;
class SquidgeCargo;

class SquidgeTable {
public:
    SquidgeTable();
    SquidgeTable(const SquidgeTable&) = delete;
    SquidgeTable& operator=(const SquidgeTable&) = delete;
    virtual ~SquidgeTable();

    // New ids are one more than the largest the table has seen; a failed
    // store is reported and the id answered all the same.
    virtual long add_new_set(SquidgeSet* set);
    virtual long add_new_squidge(long set_id, SetSquidge* curve);
    virtual long add_new_bead_knot(long set_id, BaseBeadKnot* element);
    virtual long add_new_bead_cargo(long set_id, BeadCargo* cargo);
    virtual long add_new_squidge_cargo(long set_id, SquidgeCargo* cargo);
    virtual long add_new_object(long set_id, QORObject* object);

    virtual bool add_set(long id, SquidgeSet* set);
    virtual bool add_squidge(long id, long set_id, SetSquidge* curve);
    virtual bool add_bead_knot(long id, long set_id, BaseBeadKnot* element);
    virtual bool add_bead_cargo(long id, long set_id, BeadCargo* cargo);
    virtual bool add_squidge_cargo(long id, long set_id, SquidgeCargo* cargo);
    virtual bool add_object(long id, long set_id, QORObject* object);

    // Drops the rows of the set from the set, curve, element, bead-cargo and
    // object tables in that order, stopping at the first without one; true
    // when all five had one (or the id is 0).
    virtual bool remove_set(long set_id);
    // True when either key is 0; otherwise whether the entry was there.
    virtual bool remove_squidge(long id, long set_id);
    virtual bool remove_bead_knot(long id, long set_id);
    virtual bool remove_bead_cargo(long id, long set_id);
    virtual bool remove_squidge_cargo(long id, long set_id);
    virtual bool remove_object(long id, long set_id);

    SetSquidge* find_squidge(long id, long set_id) const;
    BaseBeadKnot* find_bead_knot(long id, long set_id) const;

private:
    enum Table { kSets, kSquidges, kBeadKnots, kBeadCargo, kSquidgeCargo, kObjects, kTableCount };
    long add_new(Table t, long set_id, QORObject* ob, const char* error_text);
    bool store(Table t, long id, long set_id, QORObject* ob);
    bool remove(Table t, long id, long set_id);
    QORObject* find(Table t, long id, long set_id) const;

    int spare_counter_ = 1;
    int set_key_ = 1;
    LookupTable2d* tables_[kTableCount] = {};
};
