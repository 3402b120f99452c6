/*
 * Tests the lookup from colour code to colour, the tracking of its changes, and the scaling and
 * colour-set helpers. A code carries the palette index in its low byte and the model slot above
 * it, so 0x103 is index 3 of the model in slot 1. The fixture fills two model slots; each test
 * using it adds palettes to the table and then asks for colours, changes or copies.
 */
#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "PaletteLookupTable.h"
#include "SpanScaler.h"

namespace {

class LookupTable : public ::testing::Test {
protected:
    void SetUp() override {
        models->set(0, system_pal_template());
        models->set(1, &model);
        p.add_attribute_raw(3, VisualAttribute(QORColour(1, 0, 0)));
        back.add_attribute_raw(4, VisualAttribute(QORColour(0, 1, 0)));
    }
    // stranger is never put in models, so lost is a palette whose model the table does not know.
    PalTemplate model, stranger;
    PalPalette p{nullptr, &model}, back{nullptr, &model}, lost{nullptr, &stranger};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
};

TEST_F(LookupTable, CodesOverridesAndDefaults) {
    table.add_palette(&p, false);
    table.add_palette(&back, false);
    EXPECT_EQ(table.colour_of(0x103), QORColour(1, 0, 0));
    EXPECT_EQ(table.colour_of(0x104), QORColour(0, 1, 0));  // from the second palette of the list
    EXPECT_EQ(table.colour_of(0x109), QORColour(0.0, 0.0, 0.0));
    EXPECT_EQ(table.colour_of(0x209), QORColour(0.0, 0.0, 0.0));  // no palette for model 2
    EXPECT_EQ(table.colour_of(DefaultInk).alpha(), 1.0f);
    EXPECT_EQ(table.colour_of(SysRegOff), QORColour(0.0, 0.0, 0.0, 0.0, false));
    const VisualAttribute all(QORColour(1, 1, 1)), reg(QORColour(0, 0, 1));
    table.set_all_codes_override(&all);
    table.set_reg_over_under_override(&reg);
    // The override for all codes reaches ordinary codes and SysTransparent, but SysRegOver and
    // SysRegUnder take their own, and SysRegOff and SysUnpainted keep their defaults.
    EXPECT_EQ(table.colour_of(SysTransparent), QORColour(1, 1, 1));
    EXPECT_EQ(table.colour_of(0x103), QORColour(1, 1, 1));
    EXPECT_EQ(table.colour_of(SysRegOver), QORColour(0, 0, 1));
    EXPECT_EQ(table.colour_of(SysRegUnder), QORColour(0, 0, 1));
    EXPECT_EQ(table.colour_of(SysRegOff).alpha(), 0.0f);
    EXPECT_EQ(table.colour_of(SysUnpainted), QORColour(0.0, 0.0, 0.0));
    EXPECT_EQ(table.code_of(&model, 3), 0x103);
    EXPECT_EQ(table.primary_palette(1), &p);
}

TEST_F(LookupTable, DefaultInkAndSlotLists) {
    PalPalette ink(nullptr, &model);
    ink.add_attribute_raw(255, VisualAttribute(QORColour(0.5, 0.5, 0.5)));
    table.add_palette(&ink, true);
    EXPECT_EQ(table.colour_of(DefaultInk), QORColour(0.5, 0.5, 0.5));
    const int before = table.change_counter();
    table.add_palette(&ink, true);
    // Adding a palette that is already in place is no change, so the counter stays put.
    EXPECT_EQ(table.change_counter(), before);
    table.add_palette(&lost, true);
    // A palette with an unregistered model lands in slot 255.
    EXPECT_EQ(table.primary_palette(255), &lost);
    PaletteLookupSet set(2, &table, 1, false);
    EXPECT_EQ(set.get(-1), nullptr);
    EXPECT_EQ(set.get(2), nullptr);
    int pos = -1;
    EXPECT_EQ(set.first(&pos), &table);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(PaletteLookupSet(nullptr, false).count(), 0);
}

TEST_F(LookupTable, ChangedColoursAndCopies) {
    ChangeManager cm(10);
    PalPalette edited(nullptr, &model, &cm, nullptr);
    edited.add_attribute_raw(8, VisualAttribute(QORColour(0, 0, 0)));
    table.add_palette(&edited, true);
    int stamp = 0;
    bool changed = false;
    // Taken before the edit below, so that the second call, starting from the same mark, finds
    // 0x108.
    unsigned mark = cm.position(), now = 0;
    std::unique_ptr<ColourIndexSet> first(table.changed_colours(mark, &now, &stamp, &changed));
    EXPECT_TRUE(changed);  // the slot list changed since stamp 0
    EXPECT_TRUE(first->is_empty());
    edited.set_attribute(8, VisualAttribute(QORColour(1, 1, 1)));
    edited.recorder()->commit_unnamed();
    // Put back by hand, so the next check shows that the second call, with stamp now up to date,
    // did not set it.
    changed = false;
    std::unique_ptr<ColourIndexSet> second(table.changed_colours(mark, &now, &stamp, &changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(second->contains(0x108));
    EXPECT_EQ(second->count(), 1);
    const VisualAttribute off(QORColour(0, 1, 1));
    table.set_reg_off_override(&off);
    std::unique_ptr<ColourIndexSet> third(table.changed_colours(now, &now, &stamp, &changed));
    EXPECT_TRUE(third->contains(SysRegOff));

    PaletteLookupTable copy(table);
    EXPECT_EQ(copy.colour_of(0x108), QORColour(1, 1, 1));
    EXPECT_EQ(copy.colour_of(SysRegOff), QORColour(0, 1, 1));
    PaletteLookupTable owning(table, true);
    // This copy has a palette of its own: the pointer differs while the colour is the same.
    EXPECT_NE(owning.primary_palette(1), &edited);
    EXPECT_EQ(owning.colour_of(0x108), QORColour(1, 1, 1));
    auto* moved_models = new PalTemplateTable();
    moved_models->set(4, &model);
    PaletteLookupTable moved(table, moved_models, true);
    // The same model sits in slot 4 here, so the palette answers to 0x408, and 0x108 falls back to
    // black.
    EXPECT_EQ(moved.colour_of(0x408), QORColour(1, 1, 1));
    EXPECT_EQ(moved.colour_of(0x108), QORColour(0, 0, 0));
}

TEST(Scaling, RatiosTransformsAndHalvings) {
    // Ratios are reduced and carry the sign in num: 6 / -4 becomes -3 / 2, and zero becomes 0 / 1.
    struct R {
        int n, d, num;
        unsigned den;
    } ratios[] = {{6, -4, -3, 2}, {0, 5, 0, 1}, {4, 6, 2, 3}};
    for (const R& r : ratios) {
        Ratio q(r.n, r.d);
        EXPECT_EQ(q.num, r.num);
        EXPECT_EQ(q.den, r.den);
    }
    // Columns 10 to 30 shrink onto 0 to 10, so x maps to x / 2 - 5: column 29 gives 9.5, which
    // lands in 9.
    const RatioTransform t = RatioTransform::from_rects(IntRect(1, 0, 10, 30), IntRect(1, 0, 0, 10));
    EXPECT_EQ(t.x_scale.num, 1);
    EXPECT_EQ(t.x_scale.den, 2u);
    EXPECT_EQ(t.phase.x, 0);
    EXPECT_EQ(t.offset.x, -5);
    SpanScaler s(t, IntRect(1, 0, 0, 10), IntVector2(40, 1), false);
    EXPECT_EQ(s.level(), 0);
    EXPECT_EQ(s.dest_x(10), 0);
    EXPECT_EQ(s.dest_x(29), 9);
    struct H {
        int num, den, halvings;
    } halvings[] = {{1, 8, 2}, {1, 4, 1}, {3, 10, 1}, {1, 1, 0}};
    // The expected counts halve until the scale left to do is at least a half: 1/8 takes two and
    // leaves 1/2, 3/10 takes one and leaves 3/5.
    for (const H& h : halvings)
        EXPECT_EQ(halvings_for(IntVector2(1000, 1000), RatioTransform(Ratio(h.num, h.den), Ratio(h.num, h.den))),
                  h.halvings)
            << h.num << "/" << h.den;
    // Sizes round up, so a small side does not vanish: 5 goes to 3 and then 2, 3 to 2 and then 1.
    const IntVector2 hs = halved_size(2, IntVector2(5, 3));
    EXPECT_EQ(hs.x, 2);
    EXPECT_EQ(hs.y, 1);
}

TEST(Scaling, RowsOfAReducingWalk) {
    const RatioTransform t = RatioTransform::from_rects(IntRect(8, 0, 0, 8), IntRect(4, 0, 0, 4));
    SpanScaler s(t, IntRect(4, 0, 0, 4), IntVector2(8, 8), false);
    std::vector<int> rows, dest;
    for (std::uint16_t r = s.inq_row(); r != SpanScaler::kNoRow; r = s.next_row()) {
        rows.push_back(r);
        dest.push_back(s.dest_row());
    }
    // Eight source rows feed four, so half of them are skipped and each visited row has a
    // destination row of its own.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(dest, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ColourIndexSets, ModelsInCreationOrder) {
    ColourIndexSet s;
    s.add(3, 1.0);
    s.add(260, 1.0);
    s.add(261, 2.0);
    std::vector<int> codes;
    for (ColourIndexSetIterator it(s); it.valid(); it.next()) codes.push_back(it.inq_code());
    // The model whose codes came later is listed first, and 261 comes before 260 within it.
    EXPECT_EQ(codes, (std::vector<int>{261, 260, 3}));
    EXPECT_EQ(s.count(), 3);
    s.remove(3);
    codes.clear();
    for (ColourIndexSetIterator it(s); it.valid(); it.next()) codes.push_back(it.inq_code());
    EXPECT_EQ(codes, (std::vector<int>{261, 260}));
    EXPECT_EQ(s.inq_value_rounded(261), 2);
    EXPECT_FALSE(s.contains(3));
}

}  // namespace
