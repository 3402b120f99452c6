// Fixtures of the move-column and path-track tests: free tracks with a sheet
// length of their own, straight-sided curves in a path policy's set, and path
// keys placed on their beads.
#pragma once
#include <vector>

#include "NumericCellData.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"

namespace pathtest {

template <class T>
class Sized : public T {
public:
    explicit Sized(int frames) : frames_(frames) {}
    int frame_count() const override { return frames_; }

private:
    int frames_;
};

// A curve through the points with straight segments (handles at thirds), so
// that its lengths are those of the polygon.
inline SetSquidge* polygon(SquidgeSet& set, const std::vector<Vector2>& pts, bool closed) {
    auto* s = new SetSquidge;
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i) {
        const Vector2& p = pts[i];
        const Vector2& prev = pts[(i + n - 1) % n];
        const Vector2& next = pts[(i + 1) % n];
        const Vector2 in = (!closed && i == 0) ? p : p + (prev - p) * (1.0 / 3.0);
        const Vector2 out = (!closed && i == n - 1) ? p : p + (next - p) * (1.0 / 3.0);
        s->append(s->make_knot(p, in, out));
    }
    if (closed) s->set_closed();
    set.add_squidge(s);
    return s;
}

inline SetKnot* knot(const Squidge& s, int i) {
    Knot* k = s.head();
    while (i-- > 0) k = k->next();
    return static_cast<SetKnot*>(k);
}

// A bead at t on the segment of knot i, with its id in the policy's tables.
inline SetBead* bead(PathNumericColumnPolicy& p, const Squidge& s, int i, double t) {
    auto* b = static_cast<SetBead*>(knot(s, i)->add_bead_at(t));
    p.curves()->register_ids(*p.ids());
    return b;
}

// An interpolating path key at frame f on the bead, in the key index.
inline PathKeyCell* path_key(PathSubColumn& track, int f, const SetBead* b) {
    auto* k = static_cast<PathKeyCell*>(track.new_key());
    k->set_data(k->make_data());
    k->set_bead_id(b ? b->get_id() : 12345);
    track.insert_key_cell(k, f);
    k->set_interpolation_mode(kKeyInterpolate);
    k->retime();
    track.path_policy()->add_key(k);
    return k;
}

inline Vector2 at(NumericSubColumn& t, int f) { return Vector2(t.value(0, f), t.value(1, f)); }

}  // namespace pathtest
