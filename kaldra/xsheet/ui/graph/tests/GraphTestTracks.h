// Numeric tracks for the graph and ratio panel tests: a free track with a
// sheet length of its own, and keys with given values.
#pragma once
#include <initializer_list>

#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"

class SizedTrack : public NumericSubColumn {
public:
    explicit SizedTrack(int frames, int n = 1) : NumericSubColumn(n), frames_(frames) {}
    int frame_count() const override { return frames_; }

private:
    int frames_;
};

// A key at the frame in the mode, its components set from the values (extra
// values left out).
inline NumericKeyCell* add_key(NumericSubColumn& t, int f, std::initializer_list<double> values,
                               int mode = kKeyInterpolate) {
    auto* k = static_cast<NumericKeyCell*>(t.new_key());
    k->set_data(k->make_data());
    t.insert_key_cell(k, f);
    k->set_interpolation_mode(mode);
    int i = 0;
    for (double v : values)
        if (i < t.components()) static_cast<BaseNumericCellData*>(k->data())->set_component(i++, v);
    return k;
}
