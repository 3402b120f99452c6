/*
 * Tests text tracks and the converter that maps frames between a full sheet and one trimmed at
 * both ends. Both are also written and read back in text and binary. For the converter the current
 * form drops the sheet, while an older form carries it, and the last test builds that older form
 * by hand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StreamRoundTrip.h"
#include "CellData.h"
#include "ClassDescriptor.h"
#include "QOROStream.h"
#include "TextCellSubColumn.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {

TEST(TextTracks, AcceptOnlyTextCellsAndHoldTheirText) {
    XSheet sheet;
    auto* column = new Column();
    sheet.add_column(column, nullptr);
    auto* text = new TextCellSubColumn();
    column->add_sub_column(text, nullptr);
    KeyCell* key = text->new_key();
    EXPECT_STREQ(key->class_name(), "TextKeyCell");
    // The new key gets its data first, because the label is set through stored_data.
    key->set_data(key->make_data());
    key->stored_data()->set_label("Hello");
    text->insert_key_cell(key, 3);
    EXPECT_EQ(text->type_code(), 9);
    EXPECT_TRUE(text->accepts_cell(*key));
    KeyCell plain;
    EXPECT_FALSE(text->accepts_cell(plain));
    SubColumn other;
    EXPECT_FALSE(other.accepts_cell(*key));

    // The new key takes over "Hello", the text held from frame 3. It also joins the track: the
    // backward search from 20 meets it at 10 before it would reach 3.
    KeyCell* made = text->make_key_at(10);
    EXPECT_STREQ(made->class_name(), "TextKeyCell");
    EXPECT_STREQ(made->stored_data()->label()->c_str(), "Hello");
    EXPECT_EQ(text->find_text("hello", 20, 0), 10);

    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<XSheet>(binary, &sheet);
        ASSERT_NE(back.object, nullptr);
        ASSERT_EQ(back.error, 0);
        std::vector<SubColumn*> texts = back.object->tracks_of_type(9);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_STREQ(texts[0]->class_name(), "TextCellSubColumn");
        EXPECT_STREQ(texts[0]->first_key_cell()->class_name(), "TextKeyCell");
    }
}

TEST(Trim, FramesMapBetweenTheRanges) {
    XSheet sheet;
    TrimmedXSheetConverter trim(&sheet);
    EXPECT_EQ(trim.frame_count(), 100);
    EXPECT_EQ(trim.to_full(7), 7);
    trim.set_trim_start(10);
    trim.set_trim_end(5);
    // Trimming 10 frames at the start and 5 at the end leaves 100 - 10 - 5 = 85. Full frame 11
    // becomes 1 and trimmed frame 85 becomes 95, so 11 to 95 are kept.
    EXPECT_EQ(trim.frame_count(), 85);
    EXPECT_EQ(trim.to_trimmed(11), 1);
    EXPECT_EQ(trim.to_full(85), 95);
    struct Case {
        int frame;
        bool kept;
    };
    for (const Case& c : {Case{10, false}, Case{11, true}, Case{95, true}, Case{96, false}})
        EXPECT_EQ(trim.is_kept(c.frame), c.kept) << c.frame;

    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<TrimmedXSheetConverter>(binary, &trim);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->trim_start(), 10);
        EXPECT_EQ(back.object->trim_end(), 5);
        EXPECT_EQ(back.object->xsheet(), nullptr);
    }
}

// The older stored form: the two trims, then the sheet itself.
class OldConverter : public roundtrip::Record {
public:
    // Borrows the converter's descriptor, so the stream names that class while the body decides
    // which fields follow.
    explicit OldConverter(std::function<void(QOROStream&)> body)
        : Record(TrimmedXSheetConverter::descriptor(), std::move(body)) {}
};

TEST(Trim, OlderStreamsCarryTheSheet) {
    XSheet stored;
    stored.adopt_frame_count(40);
    QORString not_a_sheet("x");
    for (bool binary : {false, true}) {
        OldConverter old([&](QOROStream& o) { o << 2 << 3 << static_cast<const QORObject*>(&stored); });
        auto back = roundtrip::read_object<TrimmedXSheetConverter>(roundtrip::write_object(binary, &old, 146));
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        ASSERT_NE(back.object->xsheet(), nullptr);
        EXPECT_EQ(back.object->xsheet()->frame_count(), 40);
        // The trims read from the stream apply to the sheet that came with them: 40 - 2 - 3 = 35
        // frames.
        EXPECT_EQ(back.object->frame_count(), 35);

        // A string object in the sheet's place is well formed in itself but of the wrong class,
        // and the reader must report an error instead of using it as a sheet.
        OldConverter bad([&](QOROStream& o) { o << 2 << 3 << static_cast<const QORObject*>(&not_a_sheet); });
        auto refused = roundtrip::read_object<TrimmedXSheetConverter>(roundtrip::write_object(binary, &bad, 146));
        EXPECT_NE(refused.error, 0);
    }
}

}  // namespace
