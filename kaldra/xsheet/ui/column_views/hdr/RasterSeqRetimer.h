// Auto-timing of a raster-sequence sub-column: each key goes to the frame
// given by the number its image name ends in. Built for one command.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RasterSeqSubColumnView;

class RasterSeqRetimer {
public:
    struct Item {
        std::string name;
        int old_frame = 0;
        int number = -1;
        int new_frame = -1;
    };

    explicit RasterSeqRetimer(RasterSeqSubColumnView& view) : view_(view) {}

    // Every key of the sub-column, one undo step; false (nothing changed)
    // when the names give no timing.
    bool retime_all();
    // The selected keys only; the others stay where they are, and a selected
    // key may not land on one of them. False for an empty selection.
    bool retime_selected();

    // The number of the name's last word (after its last space), from its
    // first non-blank character; none when it does not start with digits.
    static std::optional<int> number_of(std::string_view name);
    // Sorts the items by number and gives each its number as its new frame;
    // keys sharing a number take it and the frames after it. False when a
    // key has no number or lands before frame 1 or on a frame already given.
    static bool assign_frames(std::vector<Item>& items);

    const std::vector<int>& old_frames() const { return old_frames_; }
    const std::vector<int>& new_frames() const { return new_frames_; }

private:
    RasterSeqSubColumnView& view_;
    std::vector<int> old_frames_, new_frames_;
    std::vector<Item> items_;
};
