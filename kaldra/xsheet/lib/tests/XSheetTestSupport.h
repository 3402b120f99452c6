// Test helpers: a free track with a sheet length of its own that records the
// frames it was told about, and stream round trips in both codecs.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SubColumn.h"

namespace xstest {

class TestTrack : public SubColumn {
public:
    explicit TestTrack(int frames = 100) : frames_(frames) {}
    TestTrack(const TestTrack& other) = default;
    SubColumn* clone() const override { return new TestTrack(*this); }
    int frame_count() const override { return frames_; }
    bool in_editable_sheet() const override { return true; }
    void set_frames(int n) { frames_ = n; }
    bool insert_mode() const override { return inserting; }
    bool inserting = false;

    std::vector<std::pair<int, int>> changes;

protected:
    void frames_changed(int a, int b) override { changes.emplace_back(a, b); }

private:
    int frames_;
};

// Keys at the frames, each in the mode, with a label naming its frame.
void add_keys(SubColumn& track, std::initializer_list<int> frames, int mode = 1);

}  // namespace xstest
