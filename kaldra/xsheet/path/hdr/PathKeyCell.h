// Keys of path tracks, each naming the bead of the policy's curves it sits on,
// and the in-between cells they make.
#pragma once
#include "NumericKeyCell.h"

class PathNumericColumnPolicy;

class PathKeyCell : public NumericKeyCell {
    QOR_DECLARE_CLASS(PathKeyCell)
public:
    explicit PathKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : NumericKeyCell(track, frame, id) {}
    PathKeyCell(const PathKeyCell& other) = default;
    explicit PathKeyCell(QORIStream& in);
    ~PathKeyCell() override;
    void storer(QOROStream& out) const override;

    BaseCell* clone() const override { return new PathKeyCell(*this); }
    BaseCell* make_inbetween(int k) override;
    // Takes its value from its bead first.
    void retime() override;

    // Through the track's path policy; 0 or false without one.
    double path_distance();
    void place_at_distance(double d);
    double curve_length();
    bool is_break();

    long bead_id() const { return bead_id_; }
    void set_bead_id(long id) { bead_id_ = id; }
    PathNumericColumnPolicy* path_policy() const;

private:
    long bead_id_ = 0;
};

class PathInbetweenCell : public NumericInbetweenCell {
public:
    PathInbetweenCell(KeyCell* key, int k) : NumericInbetweenCell(key, k) {}
    PathInbetweenCell(const PathInbetweenCell&) = default;
    ~PathInbetweenCell() override;
    BaseCell* clone() const override { return new PathInbetweenCell(*this); }
    CellData* make_data() override;
    // Blended between the key's distance and the next key's by the timing value.
    double path_distance();
};
