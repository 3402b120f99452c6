// The undo records of the column types' inspectors: each applies its new
// state when made, restores the old one on undo and brings the view along.
#include <gtest/gtest.h>

#include <string>

#include "ColourChanges.h"
#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "ColumnTypeTestSupport.h"
#include "FrameFormatChange.h"
#include "FrameNumberSubColumn.h"
#include "KeyCell.h"

namespace {

std::string label_at(SubColumn& track, int frame) {
    BaseCell* c = track.find_key(frame);
    const QORString* l = c != nullptr && c->stored_data() != nullptr ? c->stored_data()->label() : nullptr;
    return l != nullptr ? l->c_str() : "<none>";
}

}  // namespace

TEST(ColumnEditRecords, DisplayTypeWidensAndNarrowsTheViewAndUndoes) {
    auto* track = new ColourSubColumn;
    TrackSheet t(track, 10);
    auto* view = dynamic_cast<ColourSubColumnView*>(t.view);
    ASSERT_NE(view, nullptr);
    // The record is already applied here; toggle() then flips between the two states, so the
    // widths run 20, 50, 20.
    ColourDisplayChange change(track, ColourSubColumnView::kKeysOnly);
    EXPECT_EQ(view->display_type(), ColourSubColumnView::kKeysOnly);
    EXPECT_DOUBLE_EQ(view->inq_width(), 20.0);
    change.toggle();
    EXPECT_EQ(view->display_type(), ColourSubColumnView::kColoursAndKeys);
    EXPECT_DOUBLE_EQ(view->inq_width(), 50.0);
    change.toggle();
    EXPECT_DOUBLE_EQ(view->inq_width(), 20.0);
}

TEST(ColumnEditRecords, InterpolationSpaceRetimesTheInBetweensAndUndoes) {
    auto* track = new ColourSubColumn;
    TrackSheet t(track, 10);
    track->set_interpolation_space(kColourRGB);
    KeyCell* a = track->make_key_at(1);
    KeyCell* b = track->make_key_at(5);
    // Red and blue are both fully saturated and differ in hue, so mixing them by channel and by
    // hue gives different colours at frame 3, halfway between the keys.
    for (auto [k, c] : {std::pair{a, QORColour(1, 0, 0, 1, false)}, std::pair{b, QORColour(0, 0, 1, 1, false)}}) {
        k->set_interpolation_mode(kKeyInterpolate);
        k->set_data(new ColourCellData(k, c));
    }
    // Taken before the change, so the undo can be held to the exact earlier colour.
    const QORColour rgb = track->colour_at(3);
    ColourInterpolationChange change(track, kColourHSV);
    EXPECT_EQ(track->interpolation_space(), kColourHSV);
    EXPECT_FALSE(track->colour_at(3) == rgb) << "the in-betweens were mixed again";
    change.toggle();
    EXPECT_EQ(track->interpolation_space(), kColourRGB);
    EXPECT_TRUE(track->colour_at(3) == rgb);
}

TEST(ColumnEditRecords, KeyColourIsWrittenIntoTheKeyAndUndone) {
    auto* track = new ColourSubColumn(true);
    TrackSheet t(track, 10);
    KeyCell* k = track->make_key_at(2);
    k->set_data(new ColourCellData(k, QORColour(1, 0, 0, 1, false)));
    const QORColour green(0, 1, 0, 0.5, false);
    KeyColourChange change(k, green);
    EXPECT_TRUE(key_colour(*k) == green);
    // Frame 3 has no key of its own and takes its colour from the key at 2.
    EXPECT_TRUE(track->colour_at(3) == green) << "the held frames follow";
    change.toggle();
    EXPECT_TRUE(key_colour(*k) == QORColour(1, 0, 0, 1, false));
}

TEST(ColumnEditRecords, FrameFormatRebuildsTheNumbersWidensTheViewAndUndoes) {
    auto* track = new FrameNumberSubColumn;
    TrackSheet t(track, 30);
    // Measured with plain numbers of at most two digits, as the base for both width checks.
    const double narrow = t.view->inq_width();
    EXPECT_EQ(label_at(*track, 26), "26");
    FrameFormatChange change(track, kTimeCode);
    // The expected text fits 24 frames to the second with frames counted from 1: 26 is one second
    // of 24 plus 2.
    EXPECT_EQ(label_at(*track, 26), "0:01:02");
    EXPECT_GT(t.view->inq_width(), narrow) << "the longer numbers need a wider column";
    change.toggle();
    EXPECT_EQ(track->number_format(), kFrameNumbers);
    EXPECT_EQ(label_at(*track, 26), "26");
    // The undo must bring back the width as well as the labels.
    EXPECT_DOUBLE_EQ(t.view->inq_width(), narrow);
}
