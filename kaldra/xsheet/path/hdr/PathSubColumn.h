// The path track of a move column: a two-component position track whose keys
// sit on beads of curves, its in-betweens walking along the curve from one
// key's bead towards the next by the key's timing curve. Keys are placed
// through the track's policy, never added, pasted or removed by the sheet.
#pragma once
#include "NumericSubColumn.h"

class PathNumericColumnPolicy;

class PathSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(PathSubColumn)
public:
    PathSubColumn();
    // Copies any numeric track with its policy.
    explicit PathSubColumn(const NumericSubColumn& other) : NumericSubColumn(other) {}
    PathSubColumn(const PathSubColumn& other) : NumericSubColumn(other) {}
    // Keeps the policy stored with it.
    explicit PathSubColumn(QORIStream& in) : NumericSubColumn(in) {}
    ~PathSubColumn() override;

    SubColumn* clone() const override { return new PathSubColumn(*this); }
    KeyCell* new_key_cell(int id) override;
    Fairing* make_timing_graph() override;
    void value_range(double& lo, double& hi) const override;
    bool is_path(int) const override { return true; }
    bool can_add_key(int) override { return false; }
    bool can_remove_key(KeyCell*) override { return false; }
    bool accepts_cell(const BaseCell&) const override { return false; }

    // The distance along the path shown at frame f; 0 where nothing is shown.
    double path_distance_at(int f);
    // Null when the policy is not a path policy.
    PathNumericColumnPolicy* path_policy() const;
};
