// The policy of a path track: it owns the curves the track's keys sit on, the
// id tables that find a key's bead again, and an index of the keys by bead,
// and computes in-between positions by walking along the curves.
#pragma once
#include "NumericColumnPolicy.h"
#include "Vector.h"

class Bead;
class KeyCell;
class NameKeyDictionary;
class PathKeyCell;
class SquidgeSet;
class SquidgeTable;

class PathNumericColumnPolicy : public NumericColumnPolicy {
    QOR_DECLARE_CLASS(PathNumericColumnPolicy)
public:
    // An empty curve set registered in a new table.
    explicit PathNumericColumnPolicy(NumericSubColumn* track = nullptr);
    explicit PathNumericColumnPolicy(QORIStream& in);
    PathNumericColumnPolicy(const PathNumericColumnPolicy&) = delete;
    PathNumericColumnPolicy& operator=(const PathNumericColumnPolicy&) = delete;
    ~PathNumericColumnPolicy() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone_for(track()); }

    Vector interpolate(InbetweenCell& cell) override;
    // The position of the key's bead; (0, 0) when it is not found.
    Vector key_value(KeyCell& key) override;
    NumericColumnPolicy* clone_for(NumericSubColumn* track) const override;
    void refresh() override;

    double distance_to_key(KeyCell* key);
    void place_key_at(KeyCell* key, double d);
    double curve_length_of(KeyCell* key);
    bool is_break(KeyCell* key);
    // The point a fraction f of the way along the curve from a to b.
    Vector2 path_point(Bead* a, Bead* b, double f) const;
    void add_key(KeyCell* key);
    void remove_key(KeyCell* key);
    PathKeyCell* key_for_bead(long id) const;

    // The key's bead in the curves; null when it is not found.
    Bead* bead_of(KeyCell* key) const;
    SquidgeSet* curves() const { return curves_; }
    SquidgeTable* ids() const { return ids_; }

private:
    SquidgeSet* curves_ = nullptr;
    SquidgeTable* ids_ = nullptr;
    NameKeyDictionary* keys_by_bead_ = nullptr;
};
