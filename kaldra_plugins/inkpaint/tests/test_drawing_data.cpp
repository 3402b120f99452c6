// Drawing data: what each hand-over between two data copies and what it leaves
// alone, the 16-layer limit, the colour changes appended to the drawing and its
// layers, and clearing every owned object.
#include <gtest/gtest.h>

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "PaletteLookupTable.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixOpInvert.h"
#include "QORPixmap.h"

namespace {

// The tests hand each new table straight to the data and never delete one: the data owns it from
// then on, even when it refuses the layer.
PaletteLookupTable* table() { return new PaletteLookupTable(nullptr, false); }
QORPixmap* matte() { return new QORPixmap(2, 2, QORPixmap::GREY8); }
// The offset lands in row 0, column 3, where the tests read it back: shift(11) gives at(0, 3) ==
// 11.
Matrix44 shift(double x) {
    Matrix44 m;
    m.set_translation(Vector2(x, 0));
    return m;
}
// Serves as a tag: a different w gives a different rectangle, so a region or layer area tells
// which data and which layer it came from.
BoundIntRect area(int w) { return BoundIntRect(IntRect(w, 0, 0, w)); }
PixModPixOp invert() { return PixModPixOp(new PixOpInvert()); }
// A chain of n inversions.
PixModList inversions(int n) {
    PixModList list;
    for (int i = 0; i < n; ++i) list.append(invert());
    return list;
}
// Gives -1 for a missing chain, so a null modifier cannot pass for an empty one of length 0.
int length(const PixModList* m) { return m != nullptr ? m->count() : -1; }

// Data with a drawing, a lookup, values and n layers of each kind, numbered
// from base; odd image layers change colours (base % 4 inversions).
void fill(CDataDrawing& d, int base, int drawing_layers, int image_layers) {
    // The values follow from base, so a test can tell whose data it sees: base 10 gives drawing
    // 10, values 10.5 and 10.75, and drawing layers 10, 11 and so on.
    d.set_drawing(base);
    d.set_lookup(table());
    d.set_colour(QORColour(0.5, 0.25, 1.0));
    d.set_request_transform(shift(base));
    d.set_value(0, base + 0.5);
    d.set_value(1, base + 0.75);
    d.set_region_and_opacity(area(base), true);
    for (int i = 0; i < drawing_layers; ++i) d.add_drawing_layer(base + i, table(), shift(base + i));
    // Base 10 gives 10 % 4 = 2 inversions. The chain is a local passed by address, so a layer has
    // to keep a copy to outlive this call.
    const PixModList layer_change = inversions(base % 4);
    for (int i = 0; i < image_layers; ++i)
        d.add_image_layer(matte(), area(base + i), i % 2 == 1 ? &layer_change : nullptr, i % 2 == 1);
}

TEST(DrawingData, NewDataIsClearAndTypeRecordIsShared) {
    CDataDrawing d;
    EXPECT_EQ(d.drawing(), -1);
    EXPECT_EQ(d.lookup(), nullptr);
    EXPECT_EQ(d.drawing_layer_count(), 0);
    EXPECT_EQ(d.image_layer_count(), 0);
    EXPECT_EQ(d.type(), kDataDrawing);
    CDataTypeInfo* info = CDataDrawing::info();
    // The same pointer from both calls shows one record shared by all callers, not one built per
    // call.
    EXPECT_EQ(info, CDataDrawing::info());
    EXPECT_EQ(d.type_info(), info);
    EXPECT_STREQ(info->type_class_name(), "CDataDrawing");
    EXPECT_STREQ(info->display_name(), "I&P Drawing");
    EXPECT_EQ(info->number(), 101);
    EXPECT_FALSE(info->several_connections());
    EXPECT_FALSE(info->spreads_wire_ends());
    EXPECT_TRUE(info->flag_c());
    // The factory returns a new object that the caller must free, hence the unique_ptr.
    std::unique_ptr<CData> made(info->factory()());
    ASSERT_NE(dynamic_cast<CDataDrawing*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<CDataDrawing*>(made.get())->drawing(), -1);
}

TEST(DrawingData, SeventeenthLayerOfEitherKindIsRefused) {
    CDataDrawing d;
    for (int i = 0; i < CDataDrawing::kMaxLayers; ++i) {
        // The layers carry drawings 0 to 15, so drawing 15 in the last slot later proves that the
        // refused 99 did not replace it.
        ASSERT_TRUE(d.add_drawing_layer(i, table(), Matrix44()));
        ASSERT_TRUE(d.add_image_layer(matte(), area(1), nullptr, false));
    }
    // Capturing starts after the slots are full, so the text holds only what the two refusals
    // print.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.add_drawing_layer(99, table(), Matrix44()));
    // The refused image layer comes with a chain as well, so the refusal is tried with all its
    // arguments present.
    const PixModList change = inversions(1);
    EXPECT_FALSE(d.add_image_layer(matte(), area(1), &change, true));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("add_drawing_layer"), std::string::npos);
    EXPECT_NE(err.find("add_image_layer"), std::string::npos);
    // The refused objects are freed (LeakSanitizer) and nothing was overwritten.
    EXPECT_EQ(d.drawing_layer_count(), 16);
    EXPECT_EQ(d.image_layer_count(), 16);
    EXPECT_EQ(d.layer_drawing(15), 15);
    // Index 16 is one past the last slot: the getters answer -1 or null there.
    EXPECT_EQ(d.layer_drawing(16), -1);
    EXPECT_EQ(d.layer_matte(16), nullptr);
}

TEST(DrawingData, HandOversCopyTheirOwnHalfOnly) {
    CDataDrawing source, target;
    fill(source, 10, 2, 3);
    fill(target, 50, 4, 1);
    // Appending also reaches the image layers. The source's chains become 1, 3 and 1 long, since
    // only layer 1 began with 10 % 4 = 2; the target's single layer goes from none to 3.
    source.append_modifier(inversions(1));
    target.append_modifier(inversions(3));

    source.copy_description_to(target);
    // Drawing layers replaced, image layers kept.
    EXPECT_EQ(target.drawing(), 10);
    EXPECT_EQ(target.region(), area(10));
    EXPECT_TRUE(target.opaque());
    EXPECT_EQ(target.request_transform().at(0, 3), 10);
    EXPECT_EQ(target.value(1), 10.75);
    ASSERT_EQ(target.drawing_layer_count(), 2);
    EXPECT_EQ(target.layer_drawing(1), 11);
    // The target had four drawing layers and now has two, so its old third one must be gone too.
    EXPECT_EQ(target.layer_drawing(2), -1);
    EXPECT_EQ(target.layer_transform(1).at(0, 3), 11);
    ASSERT_NE(target.layer_lookup(0), nullptr);
    // Different addresses mean the tables were copied; two owners of one table would free it
    // twice.
    EXPECT_NE(target.layer_lookup(0), source.layer_lookup(0));
    EXPECT_NE(target.lookup(), source.lookup());
    EXPECT_EQ(target.image_layer_count(), 1);
    EXPECT_EQ(target.layer_area(0), area(50));
    // Still the target's own three changes, not the source's one: the description carries no
    // colour changes.
    EXPECT_EQ(length(target.modifier()), 3);
    EXPECT_EQ(length(target.layer_modifier(0)), 3);

    CDataDrawing second;
    fill(second, 70, 1, 2);
    // The other half of the hand-over: the second data starts with one drawing layer and two image
    // layers, so both a replaced and a kept kind can be seen.
    source.pass_result_to(second, nullptr);
    // Image layers replaced by copies, drawing layers kept.
    EXPECT_EQ(second.drawing(), 10);
    EXPECT_EQ(second.value(0), 10.5);
    ASSERT_EQ(second.image_layer_count(), 3);
    // Area 12 is base 10 plus index 2, the source's third layer, in a slot the second data had not
    // filled before.
    EXPECT_EQ(second.layer_area(2), area(12));
    EXPECT_TRUE(second.layer_invert(1));
    ASSERT_NE(second.layer_matte(0), nullptr);
    EXPECT_NE(second.layer_matte(0), source.layer_matte(0));
    EXPECT_EQ(second.drawing_layer_count(), 1);
    EXPECT_EQ(second.layer_drawing(0), 70);
    EXPECT_EQ(second.region(), area(70));
    // The colour changes go with the image layers, as copies.
    EXPECT_EQ(length(second.modifier()), 1);
    EXPECT_NE(second.modifier(), source.modifier());
    EXPECT_EQ(length(second.layer_modifier(0)), 1);
    // Two inversions from filling and one appended.
    EXPECT_EQ(length(second.layer_modifier(1)), 3);
    EXPECT_NE(second.layer_modifier(1), source.layer_modifier(1));
    EXPECT_EQ(length(second.layer_modifier(2)), 1);

    // Data without a modifier leaves none behind.
    CDataDrawing plain;
    // Passing empty data on overwrites too: the chain and three image layers received above must
    // go, not linger.
    plain.pass_result_to(second, nullptr);
    EXPECT_EQ(second.modifier(), nullptr);
    EXPECT_EQ(second.image_layer_count(), 0);
}

TEST(DrawingData, AppendedChangesReachTheDrawingAndEveryImageLayer) {
    CDataDrawing d;
    EXPECT_EQ(d.modifier(), nullptr);
    const PixModList two = inversions(2);
    ASSERT_TRUE(d.add_image_layer(matte(), area(1), nullptr, false));
    ASSERT_TRUE(d.add_image_layer(matte(), area(2), &two, true));
    EXPECT_EQ(d.layer_modifier(0), nullptr);
    ASSERT_EQ(length(d.layer_modifier(1)), 2);
    // Compares element addresses: the layer made its own modifier when the chain was added.
    EXPECT_NE(d.layer_modifier(1)->element(0), two.element(0));

    // Layer 0 has no chain yet, so appending must create one: its length goes from none to 1 and
    // then 3, while layer 1 goes from 2 to 3 and then 5.
    d.append_pixmod(invert());
    EXPECT_EQ(length(d.modifier()), 1);
    EXPECT_EQ(length(d.layer_modifier(0)), 1);
    EXPECT_EQ(length(d.layer_modifier(1)), 3);
    d.append_modifier(two);
    EXPECT_EQ(length(d.modifier()), 3);
    EXPECT_EQ(length(d.layer_modifier(0)), 3);
    EXPECT_EQ(length(d.layer_modifier(1)), 5);
    // Each chain holds modifiers of its own.
    EXPECT_NE(d.modifier()->element(1), d.layer_modifier(0)->element(1));
    EXPECT_NE(d.modifier()->element(1), two.element(0));
    // A modifier that changes nothing adds nothing.
    d.append_pixmod(PixMod());
    EXPECT_EQ(length(d.modifier()), 3);
    EXPECT_EQ(length(d.layer_modifier(1)), 5);
    // Only layers 0 and 1 exist; appending makes no further layer.
    EXPECT_EQ(d.layer_modifier(2), nullptr);
}

TEST(DrawingData, RequestTakesDrawingLookupAndColourNotLayers) {
    CDataDrawing source, target;
    fill(source, 10, 2, 2);
    // Gives the source a modifier, so that the null one in the target below shows it was left out
    // and not just absent.
    source.append_pixmod(invert());
    target.copy_request_from(source);
    EXPECT_EQ(target.drawing(), 10);
    ASSERT_NE(target.lookup(), nullptr);
    EXPECT_NE(target.lookup(), source.lookup());
    EXPECT_EQ(target.colour(), source.colour());
    EXPECT_EQ(target.drawing_layer_count(), 0);
    EXPECT_EQ(target.image_layer_count(), 0);
    EXPECT_EQ(target.modifier(), nullptr);

    // A source without a lookup leaves none behind.
    CDataDrawing bare;
    // The target already holds a lookup and drawing 10, so this shows that a request replaces old
    // values with cleared ones.
    target.copy_request_from(bare);
    EXPECT_EQ(target.lookup(), nullptr);
    EXPECT_EQ(target.drawing(), -1);
}

TEST(DrawingData, ImageDataTakesOnlyTheRequestOrDescription) {
    CDataDrawing d;
    fill(d, 10, 1, 1);
    CDataImage image;
    // Image data has no drawing or layers to fill, but it does take the region and the opacity.
    d.copy_description_to(image);
    EXPECT_EQ(image.region(), area(10));
    EXPECT_TRUE(image.opaque());
    d.pass_result_to(image, nullptr);  // nothing to hand to image data
    EXPECT_EQ(image.image(), nullptr);
}

TEST(DrawingData, ClearFreesEveryLayerWhateverItsKind) {
    struct Case {
        int drawing_layers, image_layers;
    };
    // Uneven counts catch a clear that walks both kinds by one count: with 3 and 7, four image
    // layers would stay behind. 16 and 16 fills all slots.
    for (const Case& c : {Case{0, 5}, Case{5, 0}, Case{16, 16}, Case{3, 7}}) {
        CDataDrawing d;
        fill(d, 1, c.drawing_layers, c.image_layers);
        // With base 1, odd image layers already hold one inversion; this gives the others a chain
        // too, so clearing meets chains on all image layers.
        d.append_pixmod(invert());
        d.clear();
        EXPECT_EQ(d.modifier(), nullptr);
        EXPECT_EQ(d.layer_modifier(0), nullptr);
        EXPECT_EQ(d.drawing(), -1);
        EXPECT_EQ(d.lookup(), nullptr);
        EXPECT_EQ(d.drawing_layer_count(), 0);
        EXPECT_EQ(d.image_layer_count(), 0);
        EXPECT_EQ(d.colour(), QORColour());
        EXPECT_EQ(d.value(0), 0.0);
        // The region and the plain values must return to their defaults as well, not only the
        // owned objects.
        EXPECT_TRUE(d.region().is_empty());
        // The slots are free again: a full set of new layers fits.
        for (int i = 0; i < CDataDrawing::kMaxLayers; ++i)
            ASSERT_TRUE(d.add_image_layer(matte(), area(1), nullptr, false));
    }
}

}  // namespace
