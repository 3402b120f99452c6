/*
 * Draws small in-memory gray layers through GrayscaleHandle and checks which tone spans reach a
 * sink. Packet codes become a gray layer, length and region pairs become a fill layer, and a
 * one-bit mask says where drawing is allowed. render_tones walks the three together over the rows
 * and columns that ToneSink offers, and the sink's callbacks store each piece as a Span to compare
 * with a literal list. The last test turns to ClampedGreyLayer and to where its 256-entry tone
 * table comes from.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClampHolder.h"
#include "ClampedGreyLayer.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "HeaderOStream.h"
#include "RunLengthRow.h"
#include "TempFolder.h"
#include "UCharLookUpTable.h"

namespace {

// A gray layer of one row per packet code given byte by byte.
std::unique_ptr<GrayscaleLayer> gray_rows(int width, const std::vector<std::vector<unsigned char>>& codes) {
    // In the codes used by these tests, 0x03 is followed by three literal tones, 0x43 by one tone
    // repeated three times, and 0x80 by a count of background pixels. The lengths in a row add up
    // to the width: 3 + 3 + 2 = 8 in the first test.
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (const auto& c : codes) {
        std::vector<unsigned char> bytes(c);
        rows.push_back(std::make_unique<RunLengthRow>(
            RunLengthRow(0, width, bytes.data(), false, static_cast<int>(bytes.size()))));
    }
    return std::make_unique<GrayscaleLayer>(width, static_cast<int>(codes.size()), std::move(rows));
}

// A fill layer of one row per list of (length, region) pairs; region r has colour colours[r].
std::unique_ptr<DrawFillRLERunArray> fill_rows(int width, const std::vector<DrawFillRLERunRow::Pairs>& rows,
                                               const std::vector<int>& colours) {
    // Regions are numbered by their position in colours, so a pair {3, 1} means three pixels of
    // the region coloured colours[1]. The length 0xffff is never used; as a region number it marks
    // pixels that belong to none.
    auto map = std::make_unique<DrawRegionLColourMap>(0);
    for (std::size_t r = 0; r < colours.size(); ++r) map->add_numbered(static_cast<int>(r), IntRect(), colours[r]);
    return std::make_unique<DrawFillRLERunArray>(width, static_cast<int>(rows.size()), rows, std::move(map));
}

// One recorded callback. Both x0 and x1 are inside the span, so a single pixel has x0 equal to x1.
struct Span {
    int row, x0, x1, tone, region, colour;
    bool literal;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Span& s) {
    return o << (s.literal ? "literal " : "run ") << s.row << ":" << s.x0 << "-" << s.x1 << " tone " << s.tone
             << " region " << s.region << " colour " << s.colour;
}

// Every row of the clip, collecting the tone spans; tones map to 255 - t.
class ToneSink : public DrawSpanSink {
public:
    // The base class is constructed first and receives table_ and this while the members are still
    // unset, so it must not read through them in its constructor. The table gets its values in the
    // body below.
    ToneSink(int rows, int c0, int c1) : DrawSpanSink(&ToneSink::run, &ToneSink::literal, table_, this),
                                         rows_(rows), c0_(c0), c1_(c1) {
        for (int i = 0; i < 256; ++i) table_[i] = static_cast<unsigned char>(255 - i);
    }
    // Starting over resets the row counter but keeps the collected spans, so each render in these
    // tests uses a new sink.
    std::uint16_t first_row() override { return row_ = 0; }
    std::uint16_t next_row() override { return ++row_ < rows_ ? row_ : kNoRow; }
    int clip_min_x() const override { return c0_; }
    // The right clip edge is exclusive, unlike x1 of a span: a clip of 2 to 4 yields the span 2-3.
    int clip_max_x() const override { return c1_; }
    std::vector<Span> spans;

private:
    // A run arrives with its tone already mapped, so a stored 40 is recorded here as 215 without
    // another lookup.
    static void run(void* u, DrawSpanSink&, int row, int x0, int x1, int tone, int region, int colour, const RegionSet&) {
        static_cast<ToneSink*>(u)->spans.push_back({row, x0, x1, tone, region, colour, false});
    }
    // A literal arrives as raw tones plus the table, so the lookup happens here. Only the first
    // tone is recorded; a literal span of several pixels would not have its later tones checked.
    static void literal(void* u, DrawSpanSink&, int row, int x0, int x1, const unsigned char* tones,
                        const unsigned char* table, int region, int colour, const RegionSet&) {
        static_cast<ToneSink*>(u)->spans.push_back({row, x0, x1, table[*tones], region, colour, true});
    }
    unsigned char table_[256];
    std::uint16_t row_ = 0;
    int rows_, c0_, c1_;
};

}  // namespace

TEST(GrayscaleHandle, TonesAreSplitByRegionAndMaskAndByTheRegUnderColour) {
    // Literal 10 20 30, a run of 3 x 40, 2 pixels of background.
    auto gray = gray_rows(8, {{0x03, 10, 20, 30, 0x43, 40, 0x80, 2}});
    GrayscaleHandle handle(*gray, nullptr);
    EXPECT_TRUE(handle.built_in_memory());
    EXPECT_EQ(handle.inq_width(), 8);
    auto fill = fill_rows(8, {{{2, 0}, {3, 1}, {3, 0xffff}}}, {5, 6});
    DrawOneBitRLERunArray mask(8, 1, 1);
    // The mask starts with every pixel at 1; this clears pixel 1 alone, which removes it from the
    // drawing.
    mask.line_row(0)->paint_span(1, 1, 0, rle_replace);

    ToneSink plain(1, 0, 8);
    handle.render_tones(plain, *fill, 0, mask, false);
    // Pixel 0 has tone 255 - 10 = 245. Pixel 1 is masked out, pixels 2 to 4 have colour 6, which
    // this pass leaves out, and pixels 5 to 7 have no region.
    EXPECT_EQ(plain.spans, (std::vector<Span>{{0, 0, 0, 245, 0, 5, true}}));

    // With the last argument true the choice is reversed: the colour 6 region is drawn and the
    // colour 5 region is left out. Pixel 2 ends the literal (255 - 30 = 225), and the run of 40
    // stops at 4 because pixel 5 has no region.
    ToneSink under(1, 0, 8);
    handle.render_tones(under, *fill, 0, mask, true);
    EXPECT_EQ(under.spans, (std::vector<Span>{{0, 2, 2, 225, 1, 6, true}, {0, 3, 4, 215, 1, 6, false}}));
}

TEST(GrayscaleHandle, ARunOverTwoRegionsIsSplitWhereTheRegionChanges) {
    auto gray = gray_rows(8, {{0x45, 40, 0x03, 1, 2, 3}});
    GrayscaleHandle handle(*gray, nullptr);
    auto fill = fill_rows(8, {{{1, 0}, {4, 2}, {3, 0xffff}}}, {7, 1, 9});
    DrawOneBitRLERunArray mask(8, 1, 1);
    ToneSink sink(1, 0, 8);
    handle.render_tones(sink, *fill, 0, mask, false);
    // The five equal tones form one packet but two spans, pixel 0 in region 0 and pixels 1 to 4 in
    // region 2. The literal that follows lies wholly outside any region and yields nothing.
    EXPECT_EQ(sink.spans, (std::vector<Span>{{0, 0, 0, 215, 0, 7, false}, {0, 1, 4, 215, 2, 9, false}}));

    // The clip cuts into the run from both sides, so the span must start at 2 rather than at the
    // start of the packet.
    ToneSink clipped(1, 2, 4);
    handle.render_tones(clipped, *fill, 0, mask, false);
    EXPECT_EQ(clipped.spans, (std::vector<Span>{{0, 2, 3, 215, 2, 9, false}}));
}

TEST(GrayscaleHandle, CoarseLevelsLookUpTheRegionOfEachBlock) {
    // Level 1 of a 4 x 2 drawing: one row of two pixels.
    auto gray = gray_rows(4, {{0x44, 50}, {0x44, 60}});
    GrayscaleHandle handle(*gray, nullptr);
    ASSERT_GE(handle.load_level(1, nullptr), 1);
    // The fill and mask stay at full size, 4 x 2, while the sink's clip counts pixels of level 1.
    // A coarse pixel therefore has to be scaled back to a 2 x 2 block before its region is looked
    // up.
    auto fill = fill_rows(4, {{{4, 0}}, {{4, 0}}}, {5});
    DrawOneBitRLERunArray mask(4, 2, 1);
    ToneSink sink(1, 0, 2);
    handle.render_tones(sink, *fill, 1, mask, false);
    // The size is asserted first because the lines below index spans[0]. The tone is left
    // unchecked, since it depends on how 50 and 60 are reduced.
    ASSERT_EQ(sink.spans.size(), 1u);
    EXPECT_EQ(sink.spans[0].x0, 0);
    EXPECT_EQ(sink.spans[0].x1, 1);
    EXPECT_EQ(sink.spans[0].region, 0);

    ToneSink none(1, 0, 2);
    handle.render_tones(none, *fill, 9, mask, false);  // no such level
    EXPECT_TRUE(none.spans.empty());
}

TEST(ClampedGreyLayer, TablesFromTheMembersClampsOrInvertedIdentity) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("A.drw"));
    {
        // The table member sits beside the gray member in the drawing directory. It must be closed
        // before the layer is constructed, so that all its bytes can be read back.
        BinaryOStream out(dir.file("A.drw/draw.lut").c_str());
        ClampHolder h(100, 100);
        out << static_cast<const QORObject*>(&h);
        out.close();
    }
    // No draw.gra is written, so this shows that the table is loaded even when the tones are
    // absent. Equal clamps of 100 give a hard step: 255 at 100 and 0 at 101.
    ClampedGreyLayer from_file(dir.file("A.drw/draw.gra").c_str(), nullptr, nullptr, nullptr, nullptr, -1, nullptr,
                               255);
    EXPECT_EQ(from_file.clamps()[100], 255);
    EXPECT_EQ(from_file.clamps()[101], 0);

    auto gray = gray_rows(2, {{0x42, 7}});
    ClampedGreyLayer in_memory(*gray, nullptr);
    for (int i : {0, 7, 255}) EXPECT_EQ(in_memory.clamps()[i], 255 - i);
    UCharLookUpTable given(30, 60);
    in_memory.set_clamp_table(given);
    for (int i : {0, 45, 255}) EXPECT_EQ(in_memory.clamps()[i], given[i]);  // not inverted
    EXPECT_EQ(in_memory.pyramid().width(), 2);
}
