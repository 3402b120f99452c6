// The operation engines of the run-length rasters DG_RUNS_LINE and DG_RUNS_FILL
// into DG_RGBA8 and DG_BGRA8: stream decoding, colour order, the pixel rules of
// each operation, placed and scaled areas (checked against the generic path on
// the same picture held as DG_RGBA8), and damaged blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "dg_test_support.h"
#include "DGImage.h"
#include "DGRegistry.h"
#include "DGSampling.h"
#include "DGTables.h"
#include "Matrix.h"
#include "test_run_length_builders.h"

namespace {

using rlt::Block;
using rlt::RunImage;

// A run-length picture and what it shows: the colour index of every pixel.
struct Picture {
    int type = DG_RUNS_FILL;
    int width = 0, height = 0;
    Block block;
    std::vector<uint32_t> index;  // width * height, memory rows from the top

    // The picture as DG_RGBA8 words: the colour of each index, 0 where transparent.
    std::vector<uint32_t> rgba() const {
        std::vector<uint32_t> out(index.size(), 0);
        for (size_t i = 0; i < index.size(); ++i)
            if (index[i] != 0 && index[i] <= block.colours.size()) out[i] = block.colours[index[i] - 1];
        return out;
    }
};

// A random picture made of random runs: fill runs of one index (often 0) and,
// for DG_RUNS_LINE, literal runs whose indices share their high bits.
Picture random_picture(int type, int width, int height, uint32_t seed) {
    dgt::Bytes rnd(seed);
    Picture p;
    p.type = type;
    p.width = width;
    p.height = height;
    const int colours = type == DG_RUNS_LINE ? 700 : 40;  // LINE indices reach past one byte
    for (int i = 0; i < colours; ++i) p.block.colours.push_back(rlt::premultiplied_word(rnd.next()));
    for (int r = 0; r < height; ++r) {
        std::vector<uint32_t> words;
        for (int x = 0; x < width;) {
            const int n = std::min(width - x, 1 + rnd.below(rnd.below(4) == 0 ? 40 : 6));
            const bool literal = type == DG_RUNS_LINE && rnd.below(2) == 0;
            if (literal) {
                const uint32_t high = static_cast<uint32_t>(rnd.below(colours / 256 + 1)) << 8;
                std::vector<uint32_t> indices;
                for (int k = 0; k < n; ++k) {
                    uint32_t i = high | static_cast<uint32_t>(rnd.below(256));
                    if (i > static_cast<uint32_t>(colours)) i = high;
                    indices.push_back(i);
                    p.index.push_back(i);
                }
                const std::vector<uint32_t> run = rlt::line_literal(indices);
                words.insert(words.end(), run.begin(), run.end());
            } else {
                const uint32_t i = rnd.below(3) == 0 ? 0 : 1 + static_cast<uint32_t>(rnd.below(colours));
                words.push_back(type == DG_RUNS_LINE ? rlt::line_fill(n, i) : rlt::fill_run(n, i));
                for (int k = 0; k < n; ++k) p.index.push_back(i);
            }
            x += n;
        }
        p.block.rows.push_back(words);
    }
    return p;
}

uint32_t word_at(DGImage& image, int x, int row = 0) {
    uint32_t w;
    std::memcpy(&w, dgt::at(image, x, row), 4);
    return w;
}

// One operation, the same on the run-length source and on its DG_RGBA8 picture.
struct Operation {
    const char* name;
    int kind;  // 0 drawAt, 1 compositeAt, 2 compositeAt replace, 3 drawIn, 4 compositeIn, 5 compositeIn replace
    void run(DGImage& source, DGBitmap& dst, double x, double y, double w, double h) const {
        switch (kind) {
            case 0: source.drawAt(dg_round(x), dg_round(y), dst); break;
            case 1: source.compositeAt(dg_round(x), dg_round(y), dst); break;
            case 2: source.compositeAt(dg_round(x), dg_round(y), dst, true); break;
            case 3: source.drawIn(x, y, w, h, dst); break;
            case 4: source.compositeIn(x, y, w, h, dst); break;
            default: source.compositeIn(x, y, w, h, dst, true); break;
        }
    }
};

constexpr Operation kOperations[] = {{"drawAt", 0},      {"compositeAt", 1}, {"compositeAtReplace", 2},
                                     {"drawIn", 3},      {"compositeIn", 4}, {"compositeInReplace", 5}};

// Every registered pair and operation, over random pictures, placements,
// source windows and clip rectangles: the engine gives exactly the pixels the
// generic path gives for the same picture as DG_RGBA8 (whose visible colours
// all have alpha above 0, where the run-length engine's rules and the generic ones agree).
TEST(RunLengthEngines, AgreeWithTheGenericPathOnTheSamePicture) {
    dgt::Bytes rnd(77);
    int drawn = 0;
    for (int type : {DG_RUNS_LINE, DG_RUNS_FILL}) {
        for (int dst_type : {DG_RGBA8, DG_BGRA8}) {
            for (const Operation& op : kOperations) {
                for (int trial = 0; trial < 40; ++trial) {
                    const int w = 1 + rnd.below(37), h = 1 + rnd.below(23);
                    Picture p = random_picture(type, w, h, rnd.next());
                    p.block.bgra = rnd.below(2) == 0;  // the table may start in either order
                    std::vector<uint32_t> colours = p.block.colours;
                    if (p.block.bgra)
                        for (uint32_t& c : p.block.colours)
                            c = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
                    RunImage runs(type, w, h, p.block.words());
                    p.block.colours = colours;
                    std::vector<uint32_t> rgba = p.rgba();
                    DGImage picture(DG_RGBA8, rgba.data(), w, h);
                    if (rnd.below(3) == 0) {
                        const int sx = rnd.below(w), sy = rnd.below(h);
                        const int sw = 1 + rnd.below(w - sx), sh = 1 + rnd.below(h - sy);
                        runs.image->set_source_rect(sx, sy, sw, sh);
                        picture.set_source_rect(sx, sy, sw, sh);
                    }
                    const int dw = 1 + rnd.below(50), dh = 1 + rnd.below(30);
                    DGImage expected(dst_type, nullptr, dw, dh), actual(dst_type, nullptr, dw, dh);
                    const uint32_t background = rnd.next();
                    dgt::fill_premultiplied(expected, background);
                    dgt::fill_premultiplied(actual, background);
                    if (rnd.below(3) == 0) {
                        const int cx = rnd.below(dw), cy = rnd.below(dh), cw = 1 + rnd.below(dw), ch = 1 + rnd.below(dh);
                        expected.bitmap().set_clip(cx, cy, cw, ch);
                        actual.bitmap().set_clip(cx, cy, cw, ch);
                    }
                    // Scaled forms at whole enlargements, where the run-length column boundaries
                    // and the generic nearest-pixel sampling meet (elsewhere they differ by
                    // the engine's own rule: see ScaledFormsFollowTheColumnBoundaries).
                    const double x = rnd.below(dw + w) - w + 1, y = rnd.below(dh + h) - h + 1;
                    const double sw = double(1 + rnd.below(4)) * runs.image->source_width();
                    const double sh = double(1 + rnd.below(4)) * runs.image->source_height();
                    {
                        DGOpEngineBypass generic;
                        op.run(picture, expected.bitmap(), x, y, sw, sh);
                    }
                    op.run(*runs.image, actual.bitmap(), x, y, sw, sh);
                    ASSERT_EQ(dgt::bytes_of(actual), dgt::bytes_of(expected))
                        << op.name << " " << type << " -> " << dst_type << " trial " << trial << " source " << w << "x"
                        << h << " at " << x << "," << y << " size " << sw << "x" << sh;
                    // An engine that ran leaves the table in its destination's order.
                    if (runs.image->clipped_width() > 0 && runs.image->clipped_height() > 0) {
                        ++drawn;
                        EXPECT_EQ((runs.table(h)[0] >> 31) != 0, dst_type == DG_BGRA8);
                    }
                }
            }
        }
    }
    EXPECT_GT(drawn, 2 * 2 * 6 * 40 / 2);  // most placements overlap the destination
}

TEST(RunLengthEngines, LiteralRunsOccupyTheirPaddedBytes) {
    // A literal run of n pixels is its word and n - 1 bytes padded to words; the
    // fill run after it must decode from the right place.
    const struct {
        int n;
        size_t bytes;
    } cases[] = {{1, 4}, {2, 8}, {5, 8}, {6, 12}, {9, 12}, {10, 16}};
    for (const auto& c : cases) {
        std::vector<uint32_t> indices;
        for (int k = 0; k < c.n; ++k) indices.push_back(0x200u | static_cast<uint32_t>(k + 1));
        std::vector<uint32_t> row = rlt::line_literal(indices);
        ASSERT_EQ(row.size() * 4, c.bytes) << c.n;
        row.push_back(rlt::line_fill(3, 0x201));
        Block b;
        b.rows = {row};
        for (uint32_t i = 1; i <= 0x220; ++i) b.colours.push_back(0xFF000000u | i);
        RunImage runs(DG_RUNS_LINE, c.n + 3, 1, b.words());
        DGImage dst(DG_RGBA8, nullptr, c.n + 3, 1);
        runs.image->drawAt(0, 0, dst.bitmap());
        for (int k = 0; k < c.n; ++k) EXPECT_EQ(word_at(dst, k), 0xFF000200u | (k + 1)) << c.n << " " << k;
        for (int k = c.n; k < c.n + 3; ++k) EXPECT_EQ(word_at(dst, k), 0xFF000201u) << c.n << " " << k;
    }
}

TEST(RunLengthEngines, LiteralIndicesTakeTheirHighBitsFromTheWord) {
    Block b;
    b.rows = {{(3u << 19) | 0x345u, 0x2010u}};  // bytes 0x10, 0x20 and padding
    for (uint32_t i = 1; i <= 0x345; ++i) b.colours.push_back(0xFF000000u | i);
    RunImage runs(DG_RUNS_LINE, 3, 1, b.words());
    DGImage dst(DG_RGBA8, nullptr, 3, 1);
    runs.image->drawAt(0, 0, dst.bitmap());
    EXPECT_EQ(word_at(dst, 0), 0xFF000345u);
    EXPECT_EQ(word_at(dst, 1), 0xFF000310u);
    EXPECT_EQ(word_at(dst, 2), 0xFF000320u);
}

TEST(RunLengthEngines, EachDestinationGetsItsOwnColourOrder) {
    Block b;
    b.rows = {{rlt::fill_run(2, 1)}};
    b.colours = {0xFF302010u};  // R 0x10, G 0x20, B 0x30
    RunImage runs(DG_RUNS_FILL, 2, 1, b.words());
    DGImage bgra(DG_BGRA8, nullptr, 2, 1), rgba(DG_RGBA8, nullptr, 2, 1);
    runs.image->drawAt(0, 0, bgra.bitmap());
    EXPECT_EQ(dgt::rgba(bgra, 1, 0), (std::array<uint8_t, 4>{0x30, 0x20, 0x10, 0xFF}));
    EXPECT_EQ(runs.table(1)[0], 0x80000002u);
    runs.image->drawAt(0, 0, rgba.bitmap());
    EXPECT_EQ(dgt::rgba(rgba, 1, 0), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(runs.table(1)[0], 0x00000002u);
    EXPECT_EQ(runs.table(1)[1], 0xFF302010u);
}

TEST(RunLengthEngines, PixelRulesOfEachOperation) {
    const uint8_t* T = dg_product_table();
    const uint32_t dest = 0xC8649664u;  // bytes 0x64, 0x96, 0x64, 0xC8
    const uint32_t half = 0x80402010u;  // alpha 0x80
    const uint32_t blended = (0x10u + T[(0x80 << 8) | 0x64]) | ((0x20u + T[(0x80 << 8) | 0x96]) << 8) |
                             ((0x40u + T[(0x80 << 8) | 0x64]) << 16) | ((0x80u + T[(0x80 << 8) | 0xC8]) << 24);
    const struct {
        const char* what;
        int kind;  // as kOperations
        uint32_t index;
        uint32_t expected;
    } cases[] = {
        {"draw transparent writes 0", 0, 0, 0},
        {"draw writes the colour unblended", 0, 2, half},
        {"draw of an index past the table is transparent", 0, 9, 0},
        {"composite leaves a transparent pixel", 1, 0, dest},
        {"composite writes an opaque colour", 1, 1, 0xFF0000FFu},
        {"composite blends the others", 1, 2, blended},
        {"composite leaves an index past the table", 1, 9, dest},
        {"replace leaves a transparent pixel", 2, 0, dest},
        {"replace writes a colour of alpha 0", 2, 3, 0x00000000u},
        {"replace writes a partial colour unblended", 2, 2, half},
    };
    for (const auto& c : cases) {
        Block b;
        b.rows = {{rlt::fill_run(1, c.index)}};
        b.colours = {0xFF0000FFu, half, 0x00000000u};
        RunImage runs(DG_RUNS_FILL, 1, 1, b.words());
        DGImage dst(DG_RGBA8, nullptr, 1, 1);
        std::memcpy(dst.record().data, &dest, 4);
        kOperations[c.kind].run(*runs.image, dst.bitmap(), 0, 0, 1, 1);
        EXPECT_EQ(word_at(dst, 0), c.expected) << c.what;
    }
}

TEST(RunLengthEngines, AnAreaStartingInsideALiteralRunStartsAtItsFirstColumn) {
    Block b;
    const std::vector<uint32_t> literal = rlt::line_literal({1, 2, 3, 4, 5, 6});
    b.rows = {literal, literal};
    for (uint32_t i = 1; i <= 6; ++i) b.colours.push_back(0xFF000000u | i);
    RunImage runs(DG_RUNS_LINE, 6, 2, b.words());
    // Cut at the left of the destination, and by a source window.
    DGImage left(DG_RGBA8, nullptr, 4, 2), window(DG_RGBA8, nullptr, 3, 2);
    runs.image->drawAt(-2, 0, left.bitmap());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(word_at(left, x, 1), 0xFF000000u | (x + 3)) << x;
    runs.image->set_source_rect(3, 0, 2, 2);
    runs.image->drawAt(1, 0, window.bitmap());
    EXPECT_EQ(word_at(window, 0, 0), 0u);
    EXPECT_EQ(word_at(window, 1, 0), 0xFF000004u);
    EXPECT_EQ(word_at(window, 2, 0), 0xFF000005u);
}

TEST(RunLengthEngines, DrawingAtTwiceTheSizeWritesEachColumnTwice) {
    for (int type : {DG_RUNS_LINE, DG_RUNS_FILL}) {
        Block b;
        if (type == DG_RUNS_LINE) b.rows = {{rlt::line_fill(1, 1)}, rlt::line_literal({2, 3})};
        else b.rows = {{rlt::fill_run(1, 1), rlt::fill_run(1, 2)}, {rlt::fill_run(2, 3)}};
        b.colours = {0xFF000001u, 0xFF000002u, 0xFF000003u};
        if (type == DG_RUNS_LINE) b.rows[0].push_back(rlt::line_fill(1, 2));
        RunImage runs(type, 2, 2, b.words());
        DGImage dst(DG_RGBA8, nullptr, 4, 4);
        runs.image->drawIn(0, 0, 4, 4, dst.bitmap());
        const uint32_t top = 1, bottom_left = type == DG_RUNS_LINE ? 2 : 3;
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) {
                const uint32_t expected = row < 2 ? (x < 2 ? top : 2) : (x < 2 ? bottom_left : 3);
                EXPECT_EQ(word_at(dst, x, row), 0xFF000000u | expected) << type << " " << x << "," << row;
            }
    }
}

// Source column t begins at destination column trunc((t + sx / 2) / sx - fx) of
// the rectangle: enlarged, each column is repeated; reduced, a destination
// column shows the first source column that begins in it; at a half-pixel
// position the boundaries fall on the pixel edges below them.
TEST(RunLengthEngines, ScaledFormsFollowTheColumnBoundaries) {
    const struct {
        double x, w;
        std::vector<int> expected;  // source column in each of 10 destination columns, -1 unwritten
    } cases[] = {
        {0, 8, {0, 0, 1, 1, 2, 2, 3, 3, -1, -1}},
        {0, 2, {0, 2, -1, -1, -1, -1, -1, -1, -1, -1}},
        {1, 3, {-1, 0, 1, 3, -1, -1, -1, -1, -1, -1}},
        {0.5, 8, {-1, 0, 0, 1, 1, 2, 2, 3, 3, -1}},
        {-1.5, 8, {0, 1, 1, 2, 2, 3, 3, -1, -1, -1}},
    };
    for (int type : {DG_RUNS_LINE, DG_RUNS_FILL}) {
        Block b;
        std::vector<uint32_t> row;
        for (uint32_t i = 1; i <= 4; ++i) row.push_back(type == DG_RUNS_LINE ? rlt::line_fill(1, i) : rlt::fill_run(1, i));
        b.rows = {row};
        b.colours = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
        RunImage runs(type, 4, 1, b.words());
        for (const auto& c : cases) {
            DGImage dst(DG_RGBA8, nullptr, 10, 1);
            runs.image->drawIn(c.x, 0, c.w, 1, dst.bitmap());
            for (int x = 0; x < 10; ++x) {
                const int t = c.expected[static_cast<size_t>(x)];
                EXPECT_EQ(word_at(dst, x), t < 0 ? 0u : 0xFF000001u + static_cast<uint32_t>(t))
                    << type << " at " << c.x << " width " << c.w << ", column " << x;
            }
        }
    }
}

// Damaged blocks are read only inside their bytes; a row whose stream breaks
// off is transparent from there on, and a block without a readable colour table
// shows nothing. The damaged row is the last, so its stream runs into the
// colour table (a row's stream has no end of its own).
// A perspective map cannot be drawn from the runs directly: the picture is
// drawn one to one into DG_RGBA8 first, so it looks exactly like the same
// picture held as DG_RGBA8 under the same matrix and source rectangle.
TEST(RunLengthEngines, PerspectiveDrawingShowsThePicture) {
    Block b;
    b.rows = {{rlt::fill_run(2, 1), rlt::fill_run(2, 2)}, {rlt::fill_run(4, 3)}, {rlt::fill_run(1, 0), rlt::fill_run(3, 1)}};
    b.colours = {0xFF2040C0u, 0x80402010u, 0xFF00FF00u};
    RunImage runs(DG_RUNS_FILL, 4, 3, b.words());
    DGImage plain(DG_RGBA8, nullptr, 4, 3);
    runs.image->drawAt(0, 0, plain.bitmap());
    const Matrix33 m(3.0, 0.4, 2.0, 0.2, 2.5, 1.0, 0.02, 0.03, 1.0);
    for (bool window : {false, true}) {
        if (window) {
            runs.image->set_source_rect(1, 1, 3, 2);
            plain.set_source_rect(1, 1, 3, 2);
        }
        for (bool composite : {false, true}) {
            DGImage got(DG_RGBA8, nullptr, 20, 14), expected(DG_RGBA8, nullptr, 20, 14);
            if (composite) {
                EXPECT_NE(runs.image->compositeTransformed(m, got.bitmap()), 0);
                plain.compositeTransformed(m, expected.bitmap());
            } else {
                EXPECT_NE(runs.image->drawTransformed(m, got.bitmap()), 0);
                plain.drawTransformed(m, expected.bitmap());
            }
            int shown = 0;
            for (int row = 0; row < 14; ++row)
                for (int x = 0; x < 20; ++x) {
                    EXPECT_EQ(word_at(got, x, row), word_at(expected, x, row)) << window << composite << x << "," << row;
                    shown += word_at(expected, x, row) != 0;
                }
            EXPECT_GT(shown, 10);
        }
    }
}

TEST(RunLengthEngines, DamagedBlocksStayInsideTheirBytes) {
    const uint32_t red = 0xFF0000FFu;
    struct Case {
        const char* what;
        int type;
        std::vector<std::vector<uint32_t>> rows;
        int64_t table_bias;   // added to the stored table offset
        int64_t cut_words;    // words cut from the end of the block
        uint32_t row_offset;  // when not 0: stored as the damaged row's offset
        std::vector<uint32_t> expected;  // the damaged row, 4 pixels
    };
    const Case cases[] = {
        {"runs cover less than the row", DG_RUNS_FILL, {{rlt::fill_run(2, 1)}}, 0, 0, 0, {red, red, 0, 0}},
        {"a run of length 0 ends the row", DG_RUNS_FILL, {{rlt::fill_run(1, 1), 0x00000001u, rlt::fill_run(3, 1)}}, 0, 0, 0,
         {red, 0, 0, 0}},
        {"runs beyond the width are not drawn", DG_RUNS_FILL, {{rlt::fill_run(3, 1), rlt::fill_run(9, 1)}}, 0, 0, 0,
         {red, red, red, red}},
        {"a literal cut by the end of the block", DG_RUNS_LINE, {{rlt::line_fill(1, 1), (60u << 19) | 1u}}, 0, 0, 0,
         {red, 0, 0, 0}},
        {"a literal of length 0", DG_RUNS_LINE, {{rlt::line_fill(1, 1), 1u, rlt::line_fill(3, 1)}}, 0, 0, 0,
         {red, 0, 0, 0}},
        {"a row offset past the block", DG_RUNS_FILL, {{rlt::fill_run(4, 1)}}, 0, 0, 0x7FFFFFF0u, {0, 0, 0, 0}},
        {"a table offset past the block", DG_RUNS_FILL, {{rlt::fill_run(4, 1)}}, 4000, 0, 0, {0, 0, 0, 0}},
        {"a table offset off the word grid", DG_RUNS_FILL, {{rlt::fill_run(4, 1)}}, 2, 0, 0, {0, 0, 0, 0}},
        {"a table cut short", DG_RUNS_FILL, {{rlt::fill_run(4, 1)}}, 0, 1, 0, {0, 0, 0, 0}},
        {"an index the table does not hold", DG_RUNS_LINE, {{rlt::line_fill(2, 1), rlt::line_fill(2, 0x7FFFF)}}, 0, 0, 0,
         {red, red, 0, 0}},
    };
    for (const Case& c : cases) {
        Block b;
        b.rows = {{c.type == DG_RUNS_LINE ? rlt::line_fill(4, 1) : rlt::fill_run(4, 1)}};
        b.rows.insert(b.rows.end(), c.rows.begin(), c.rows.end());
        b.colours = {red};
        std::vector<uint32_t> words = b.words(c.table_bias);
        words.resize(words.size() - static_cast<size_t>(c.cut_words));
        if (c.row_offset) words[1] = c.row_offset;
        for (int op = 0; op < 6; ++op) {
            RunImage runs(c.type, 4, 2, words);
            DGImage dst(DG_RGBA8, nullptr, 4, 2);
            std::vector<uint8_t> before;
            if (op != 0 && op != 3) {
                dgt::fill_premultiplied(dst, 5);
                before = dgt::bytes_of(dst);
            }
            kOperations[op].run(*runs.image, dst.bitmap(), 0, 0, op >= 3 ? 4.0 : 4, op >= 3 ? 2.0 : 2);
            for (int x = 0; x < 4; ++x) {
                uint32_t expected = c.expected[static_cast<size_t>(x)];
                if (expected == 0 && !before.empty()) std::memcpy(&expected, before.data() + 16 + 4 * x, 4);
                EXPECT_EQ(word_at(dst, x, 1), expected) << c.what << ", " << kOperations[op].name << ", x " << x;
            }
        }
    }
}

}  // namespace
