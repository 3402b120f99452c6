/*
 * Checks the packet code that stores rows of 8-bit pixels as runs and literals, together with the
 * cursor that reads it, the image that holds such rows and its stream form. Most tests encode
 * pixels, compare the packet bytes, and decode them again through pixels_of, which also watches
 * for writes past the row. Shifting and halving are compared with slow versions that work pixel by
 * pixel, on random rows from fixed seeds so that a failure repeats. Value 255 is the background:
 * it has a packet form of its own and stands in wherever pixels are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "ByteChain.h"
#include "RunLengthImage.h"
#include "RunLengthRow.h"

#include "StreamRoundTrip.h"

namespace {
using Bytes = std::vector<unsigned char>;

Bytes packets(const RunLengthRow& row) { return Bytes(row.bytes(), row.bytes() + row.length()); }

Bytes pixels_of(const RunLengthRow& row) {
    // The guard byte catches a write past the row, and also keeps the buffer non-empty for a row
    // of width 0.
    Bytes out(static_cast<size_t>(row.width()) + 1, 0xEE);  // one guard byte
    unsigned char* p = out.data();
    EXPECT_TRUE(row.decode(p));
    // decode moves the pointer it is given, and must leave it exactly one row further on.
    EXPECT_EQ(p, out.data() + row.width());
    EXPECT_EQ(out.back(), 0xEE);
    out.pop_back();
    return out;
}

Bytes repeat(int n, unsigned char v) { return Bytes(static_cast<size_t>(n), v); }

// The row keeps its own packet code, so the pixels may be a temporary.
RunLengthRow encode(const Bytes& px) { return RunLengthRow(px.data(), static_cast<int>(px.size()), 1); }

// The reduction by its definition, pixel by pixel.
Bytes reference_reduction(const Bytes& a, const Bytes& b, unsigned s) {
    // Each output pixel averages a 2 x 2 block, two neighbours from each row, leaving out pixels
    // equal to s; a block made of s alone stays s. Both rows must have the same width, since b is
    // indexed by the length of a.
    Bytes out;
    for (size_t q = 0; q < a.size(); q += 2) {
        // An odd width leaves the last block without right-hand pixels; s takes their place and so
        // drops out of the average.
        unsigned v[4] = {a[q], q + 1 < a.size() ? a[q + 1] : s, b[q], q + 1 < b.size() ? b[q + 1] : s};
        unsigned sum = 0, n = 0;
        for (unsigned x : v)
            if (x != s) sum += x, ++n;
        // The division truncates: 1, 2 and 4 give 7 / 3 = 2.
        out.push_back(static_cast<unsigned char>(n == 0 ? s : sum / n));
    }
    return out;
}

// Mostly background with short strokes and long runs of ink, like a drawing layer.
Bytes ink_row(std::mt19937& rng, int width) {
    Bytes row;
    while (static_cast<int>(row.size()) < width) {
        int kind = static_cast<int>(rng() % 4);
        // Background runs reach 20000 pixels, more than the 16383 one packet can count, so that
        // splitting is exercised too. The other stretches stay at 70 or fewer, around the limit of
        // 63 for short packets.
        int n = 1 + static_cast<int>(rng() % (kind == 0 ? 20000 : 70));
        for (int i = 0; i < n && static_cast<int>(row.size()) < width; ++i) {
            if (kind == 0) row.push_back(255);
            else if (kind == 1) row.push_back(static_cast<unsigned char>(rng()));
            else row.push_back(static_cast<unsigned char>(kind == 2 ? 7 : 0));
        }
    }
    return row;
}
}  // namespace

// The top two bits of a packet's first byte choose its form: 00 is a literal of up to 63 bytes, 01
// a run of up to 63 followed by its value, 10 a background run and 11 a run with a value, both
// counting in 14 bits over two bytes.
TEST(RunLengthEncoding, PacketCodeOfKnownRows) {
    struct Case {
        const char* what;
        Bytes pixels;
        Bytes code;
    };
    // The six 4s at the end become a run of their own, whereas in the last case below five 9s
    // followed by another value stay in a literal. The final pixel of a row ends up in a run even
    // when it stands alone.
    Bytes mixed = {1, 2, 3, 4, 4, 4, 4, 4, 4};
    // Counts above 16383 are split: 20000 = 16383 + 3617, giving 0xFF 0xFF for the first part and,
    // as 3617 is 0x0E21, 0xCE 0x21 for the second. A background of 16384 likewise becomes 16383 +
    // 1.
    const Case cases[] = {
        {"background run", repeat(10, 255), {0x80, 0x0A}},
        {"short run", repeat(10, 7), {0x4A, 0x07}},
        {"long run", repeat(100, 7), {0xC0, 0x64, 0x07}},
        {"long run in chunks", repeat(20000, 7), {0xFF, 0xFF, 0x07, 0xCE, 0x21, 0x07}},
        {"background run in chunks", repeat(16384, 255), {0xBF, 0xFF, 0x80, 0x01}},
        {"literal then run", mixed, {0x03, 1, 2, 3, 0x46, 0x04}},
        {"last pixel is a run", {5, 6}, {0x01, 5, 0x41, 6}},
        {"single background pixel", {255}, {0x80, 0x01}},
        {"five equal then other", {9, 9, 9, 9, 9, 8}, {0x05, 9, 9, 9, 9, 9, 0x41, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunLengthRow row = encode(c.pixels);
        EXPECT_EQ(row.x(), 0);
        EXPECT_EQ(row.width(), static_cast<int>(c.pixels.size()));
        EXPECT_EQ(packets(row), c.code);
        EXPECT_EQ(pixels_of(row), c.pixels);
    }
}

TEST(RunLengthEncoding, NegativeStepReadsBackwards) {
    const unsigned char px[] = {1, 2, 3};
    // The pointer names the first pixel to read, which for step -1 is the last in memory.
    RunLengthRow row(px + 2, 3, -1);
    EXPECT_EQ(packets(row), (Bytes{0x02, 3, 2, 0x41, 0x01}));
    EXPECT_EQ(pixels_of(row), (Bytes{3, 2, 1}));
}

TEST(RunLengthEncoding, StridedPixelsAndLongLiterals) {
    // Every third byte of a block; 130 distinct pixels need three literal chunks.
    Bytes block(390);
    // Each value fills three neighbouring bytes, so a step of 3 reads 0, 1, 2 up to 129, with no
    // two equal neighbours to form a run.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i / 3);
    RunLengthRow row(block.data(), 130, 3);
    Bytes expect(130);
    for (int i = 0; i < 130; ++i) expect[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    EXPECT_EQ(pixels_of(row), expect);
    // The first packet is its count byte plus 63 pixels, so the next count byte is at index 64.
    EXPECT_EQ(row.bytes()[0], 63);
    EXPECT_EQ(row.bytes()[64], 63);
}

TEST(RunLengthEncoding, DecodeOfEncodeIsIdentityOnRandomRows) {
    std::mt19937 rng(1234);
    for (int t = 0; t < 200; ++t) {
        int width = static_cast<int>(rng() % 50000);
        Bytes px = ink_row(rng, width);
        RunLengthRow row = encode(px);
        ASSERT_EQ(pixels_of(row), px) << "row " << t;
        ASSERT_TRUE(row.is_well_formed());
        // A copied row must carry the same packets, not merely decode to the same pixels.
        RunLengthRow copy(row);
        ASSERT_EQ(packets(copy), packets(row));
    }
}

TEST(RunLengthEncoding, ConstantRowAndWriters) {
    // A row built from a width and a value must have the same code as the encoder gives for those
    // pixels, chunks included.
    RunLengthRow row(20000, 7);
    EXPECT_EQ(packets(row), (Bytes{0xFF, 0xFF, 0x07, 0xCE, 0x21, 0x07}));

    ChainWriter sink;
    // A count of 0 writes nothing, and the null pointer is acceptable because no pixel is read.
    // The expected bytes therefore begin with the literal of two.
    emit_run(sink, 0, 7);
    emit_literal(sink, 0, nullptr);
    const unsigned char lit[] = {1, 2};
    emit_literal(sink, 2, lit);
    // The value 255 selects the background form, 0x80 0x01, without a value byte.
    emit_run(sink, 1, 255);
    row.write_to(sink);
    // The writer is closed before a reader is put on its blocks.
    sink.close();
    ChainReader reader(sink.first_block(), false);
    auto all = reader.contents();
    EXPECT_EQ(Bytes(all->data(), all->data() + all->size()),
              (Bytes{0x02, 1, 2, 0x80, 0x01, 0xFF, 0xFF, 0x07, 0xCE, 0x21, 0x07}));
}

TEST(RunLengthDecoding, MalformedCodeNeverOverrunsAndPadsWithBackground) {
    struct Case {
        const char* what;
        int width;
        Bytes code;
        Bytes pixels;
    };
    // Whatever the code says, exactly width pixels are written. Packets that are too long are cut
    // at the row's end, a packet with bytes missing is dropped whole, and the rest becomes 255.
    // Thus 0x05 followed by two bytes yields no 1 or 2 at all.
    const Case cases[] = {
        {"run longer than the row", 3, {0x4A, 7}, {7, 7, 7}},
        {"literal cut by the end of the code", 4, {0x05, 1, 2}, {255, 255, 255, 255}},
        {"long run without its value byte", 2, {0xC0, 0x05}, {255, 255}},
        {"code ends before the row", 4, {0x42, 9}, {9, 9, 255, 255}},
        {"zero-count packets", 2, {0x00, 0x40, 1, 0x80, 0x00, 0x42, 3}, {3, 3}},
        {"literal longer than the row", 2, {0x03, 1, 2, 3}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes code = c.code;
        // Passing false leaves the bytes with the vector, which has to outlive the row.
        RunLengthRow row(0, c.width, code.data(), false, static_cast<int>(code.size()));
        Bytes out(static_cast<size_t>(c.width) + 1, 0xEE);
        unsigned char* p = out.data();
        bool ok = row.decode(p);
        EXPECT_EQ(p, out.data() + c.width);
        EXPECT_EQ(out.back(), 0xEE);
        out.pop_back();
        EXPECT_EQ(out, c.pixels);
        // Packets of count 0 are legal and merely skipped, so this is the one case that fills the
        // row exactly. The others write a full row but still answer false, and decode and
        // is_well_formed must agree on that.
        const bool well_formed = std::string(c.what) == "zero-count packets";
        EXPECT_EQ(ok, well_formed);
        EXPECT_EQ(row.is_well_formed(), well_formed);
    }
}

TEST(RunLengthDecoding, LengthFoundByWalkingStopsAtAvailableBytes) {
    // Two 9s, then a run of 256 background pixels covers the width of 3.
    Bytes code = {0x42, 9, 0x81, 0x00, 0x01, 5};
    // A length of 0 asks the row to find it. The walk counts 2 pixels after two bytes and 2 + 256
    // after four, which passes the width of 3, so the trailing 0x01 and 5 are left out.
    RunLengthRow row(0, 3, code.data(), false, 0);
    EXPECT_EQ(row.length(), 4);
    // A packet that would run past the bytes given is not counted.
    Bytes cut = {0x42, 9, 0xC1};
    // The last argument limits the walk. A long-form run needs three bytes and only 0xC1 is there,
    // so the length stays at 2 although 300 pixels are not covered.
    RunLengthRow bounded(0, 300, cut.data(), false, 0, static_cast<int>(cut.size()));
    EXPECT_EQ(bounded.length(), 2);
}

TEST(RunLengthRows, ShiftAndResize) {
    struct Case {
        Bytes pixels;
        int shift, width;
        unsigned char fill;
        Bytes expect;
    };
    // Result pixel j is old pixel j - shift, or the fill value where that lies outside the old
    // row. With shift -1 and width 4, pixels 0 and 1 take old pixels 1 and 2, that is 2 and 3, and
    // the last two become 9.
    const Case cases[] = {
        {{1, 2, 3}, 2, 5, 255, {255, 255, 1, 2, 3}},
        {{1, 2, 3}, -1, 4, 9, {2, 3, 9, 9}},
        {{1, 2, 3}, 0, 2, 9, {1, 2}},
        {{1, 2, 3}, 5, 3, 4, {4, 4, 4}},
        {{1, 2, 3}, -5, 2, 4, {4, 4}},
        {{1, 2, 3}, 0, 0, 4, {}},
        {repeat(100, 7), -98, 4, 1, {7, 7, 1, 1}},
    };
    for (const Case& c : cases) {
        RunLengthRow row = encode(c.pixels);
        row.shift_and_resize(c.shift, c.width, c.fill);
        EXPECT_EQ(row.width(), c.width);
        EXPECT_TRUE(row.is_well_formed());
        EXPECT_EQ(pixels_of(row), c.expect) << "shift " << c.shift << " width " << c.width;
    }
}

TEST(RunLengthRows, ShiftAndResizeMatchesPixelDefinitionOnRandomRows) {
    std::mt19937 rng(77);
    for (int t = 0; t < 300; ++t) {
        Bytes px = ink_row(rng, static_cast<int>(rng() % 3000));
        // Shifts run from -2000 to 1999 against rows of up to 2999 pixels, so some rows move out
        // of view entirely.
        int shift = static_cast<int>(rng() % 4000) - 2000;
        int width = static_cast<int>(rng() % 4000);
        RunLengthRow row = encode(px);
        row.shift_and_resize(shift, width, 200);
        Bytes expect(static_cast<size_t>(width));
        for (int j = 0; j < width; ++j) {
            long long k = static_cast<long long>(j) - shift;
            expect[static_cast<size_t>(j)] = (k >= 0 && k < static_cast<long long>(px.size())) ? px[static_cast<size_t>(k)] : 200;
        }
        ASSERT_EQ(pixels_of(row), expect) << "case " << t;
    }
}

TEST(RunLengthRows, HalfWidthReduction) {
    struct Case {
        Bytes a, b;
        Bytes expect;
    };
    // In the first case (10 + 20 + 40 + 50) / 4 = 30, and the odd last column averages 30 and 60
    // alone to 45.
    const Case cases[] = {
        {{10, 20, 30}, {40, 50, 60}, {30, 45}},
        {{255, 100}, {255, 255}, {100}},
        {{255, 255}, {255, 255}, {255}},
        {{9, 255}, {255, 255}, {9}},
        {{1, 2}, {255, 4}, {2}},  // three values: 7 / 3
    };
    for (const Case& c : cases) {
        RunLengthRow a = encode(c.a), b = encode(c.b);
        RunLengthRow r(a, b, 255);
        EXPECT_EQ(r.x(), 0);
        EXPECT_EQ(pixels_of(r), c.expect);
    }
}

TEST(RunLengthRows, HalfWidthReductionMatchesDefinitionOnRandomRows) {
    std::mt19937 rng(99);
    for (int t = 0; t < 300; ++t) {
        int width = static_cast<int>(rng() % 40000);
        Bytes a = ink_row(rng, width), b = ink_row(rng, width);
        // Both 255 and 7 occur as runs in the rows, so blocks made only of the skipped value turn
        // up with either; 7 also checks that skipping is not tied to the background.
        for (unsigned s : {255u, 7u}) {
            RunLengthRow ra = encode(a), rb = encode(b);
            RunLengthRow r(ra, rb, static_cast<unsigned char>(s));
            ASSERT_EQ(r.width(), (width + 1) / 2);
            ASSERT_TRUE(r.is_well_formed());
            ASSERT_EQ(pixels_of(r), reference_reduction(a, b, s)) << "case " << t << " s " << s;
        }
    }
    // Long runs stay runs: two rows of 20000 pixels give a few packets, not literals.
    RunLengthRow a(20000, 100), b(20000, 50);
    // Each input splits into packets at pixel 16383, in the middle of a block. The result, (100 +
    // 100 + 50 + 50) / 4 = 75 over 10000 pixels, would fit one run of three bytes; the limit of 6
    // leaves room for two.
    RunLengthRow r(a, b, 255);
    EXPECT_EQ(pixels_of(r), repeat(10000, 75));
    EXPECT_LE(r.length(), 6);
}

TEST(RunLengthRows, ReductionOfRowsOfDifferentWidthsIsDefined) {
    RunLengthRow a = encode({1, 1, 1, 1}), b = encode({3});
    // The wider row sets the result's width. The first block averages 1, 1 and 3 to 5 / 3 = 1, and
    // the second has only the 1s of the upper row.
    RunLengthRow r(a, b, 255);
    EXPECT_EQ(pixels_of(r), (Bytes{1, 1}));  // missing pixels count as background
}

TEST(RunLengthCursor, SeekFindsTheCoveringPacket) {
    // Packets: literal 1,2,3 (0..2), run of six 4s (3..8), run of 255 (9..18).
    Bytes px = {1, 2, 3, 4, 4, 4, 4, 4, 4};
    for (int i = 0; i < 10; ++i) px.push_back(255);
    RunLengthRow row = encode(px);
    RunLengthRowCursor c(row);
    struct Step {
        int p, position, count;
    };
    // position() is the first pixel of the covering packet and count() its length, not the pixel
    // asked for: seeking 5 gives 3 and 6. The order mixes forward and backward seeks, since
    // packets can only be walked from the front.
    for (Step s : {Step{5, 3, 6}, Step{9, 9, 10}, Step{2, 0, 3}, Step{8, 3, 6}, Step{0, 0, 3}}) {
        c.seek(s.p);
        EXPECT_EQ(c.position(), s.position) << "seek " << s.p;
        EXPECT_EQ(c.count(), s.count) << "seek " << s.p;
    }
    c.seek(100);  // past the row: stops at the end of the code
    EXPECT_TRUE(c.at_end());
    // The cursor stands at the end here, so the first pixel_at has to find its way back.
    for (int p = 0; p < 19; ++p) EXPECT_EQ(c.pixel_at(p), px[static_cast<size_t>(p)]) << p;
    EXPECT_EQ(c.pixel_at(19), 255);

    // Sequential reading starts on a new cursor at pixel 0, crosses packet ends by itself and
    // continues with background after the last pixel.
    RunLengthRowCursor reader(row);
    for (int p = 0; p < 19; ++p) ASSERT_EQ(reader.next_pixel(), px[static_cast<size_t>(p)]) << p;
    EXPECT_EQ(reader.next_pixel(), 255);
}

TEST(RunLengthCursor, MalformedCodeStopsTheCursor) {
    // The row claims 2 + 5 = 7 pixels but the literal's bytes run out, so pixels 0 and 1 remain
    // readable and later ones count as background.
    Bytes code = {0x42, 9, 0x05, 1};  // the literal needs five bytes
    RunLengthRow row(0, 7, code.data(), false, static_cast<int>(code.size()));
    RunLengthRowCursor c(row);
    c.seek(4);
    EXPECT_TRUE(c.at_end());
    EXPECT_EQ(c.pixel_at(1), 9);
    EXPECT_EQ(c.pixel_at(3), 255);
}

TEST(RunLengthImages, RowsAreOwnedAndIndexesChecked) {
    RunLengthImage image(4, 3);
    EXPECT_EQ(image.image_descriptor(), QORImageDescriptor(1, QORImageDescriptor::GREY, 8, false, true));
    EXPECT_TRUE(image.is_valid());
    EXPECT_TRUE(image.owns_pixels());
    EXPECT_STREQ(image.class_name(), "QORImage_VBC");

    // One row serves three calls: the two refused ones leave it with the test and the accepted one
    // passes it to the image, so it is not deleted here.
    auto* row = new RunLengthRow(4, 9);
    EXPECT_FALSE(image.set_row(-1, row));  // stays the caller's
    EXPECT_FALSE(image.set_row(3, row));
    EXPECT_TRUE(image.set_row(1, row));
    EXPECT_EQ(image.row(1), row);
    EXPECT_EQ(image.row(-1), nullptr);
    EXPECT_EQ(image.row(3), nullptr);
    EXPECT_TRUE(image.set_row(1, new RunLengthRow(4, 8)));  // replaces, deleting the old one

    std::unique_ptr<QORObject> copy(image.copy());
    auto* c = dynamic_cast<RunLengthImage*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->row(1), nullptr);
    // Copying an image copies its rows; a shared pointer would be deleted twice.
    EXPECT_NE(c->row(1), image.row(1));

    Bytes out(4);
    EXPECT_TRUE(image.decode_row(0, out.data()));
    EXPECT_EQ(out, repeat(4, 255));  // an absent row is background
    EXPECT_TRUE(image.decode_row(1, out.data()));
    EXPECT_EQ(out, repeat(4, 8));

    // take_row hands ownership back and leaves the slot empty, so the caller must delete the row.
    std::unique_ptr<RunLengthRow> taken(image.take_row(1));
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(image.row(1), nullptr);
    EXPECT_EQ(image.take_row(7), nullptr);
}

TEST(RunLengthImages, StreamFormRoundTripsAndRefusesBadInput) {
    RunLengthImage image(5, 3);
    Bytes px = {1, 2, 3, 3, 3};
    image.set_row(0, encode(px).width() == 5 ? new RunLengthRow(px.data(), 5, 1) : nullptr);
    image.set_row(2, new RunLengthRow(5, 255));
    // Text and binary streams must give the same image. The row never set has to come back as null
    // and not as a row of background, and packets are carried over byte for byte.
    for (bool binary : {false, true}) {
        std::string bytes = roundtrip::write(binary, [&](QOROStream& o) { image.store_rows(o); });
        roundtrip::Reading r(bytes);
        std::unique_ptr<RunLengthImage> back(RunLengthImage::read_from(r.in));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(r.in.error(), 0);
        EXPECT_EQ(back->height(), 3);
        ASSERT_NE(back->row(0), nullptr);
        EXPECT_EQ(back->row(1), nullptr);
        EXPECT_EQ(pixels_of(*back->row(0)), px);
        EXPECT_EQ(packets(*back->row(2)), (Bytes{0x80, 0x05}));
    }

    // Each case is written field by field; every one must be refused whole.
    struct Bad {
        const char* what;
        std::function<void(QOROStream&)> write;
    };
    // The stream holds width and height, then for each row a presence flag followed, if it is 1,
    // by 0, the row's width and its packets. Each entry breaks one rule only; in the fourth, 0x43
    // does cover the stated 3 pixels, but the image is 2 wide.
    const Bad bad[] = {
        {"negative height", [](QOROStream& o) { o << 4 << -1; }},
        {"huge height, no rows", [](QOROStream& o) { o << 4 << 2000000000; }},
        {"presence flag not 0 or 1", [](QOROStream& o) { o << 1 << 1 << 7; }},
        {"row of another width", [](QOROStream& o) {
             o << 2 << 1 << 1 << 0 << 3;
             unsigned char c[] = {0x43, 1};
             o << ByteBuffer(c, 2);
         }},
        {"packets short of the width", [](QOROStream& o) {
             // 0x43 covers 3 pixels of the 4 stated.
             o << 4 << 1 << 1 << 0 << 4;
             unsigned char c[] = {0x43, 1};
             o << ByteBuffer(c, 2);
         }},
        {"packet past the block", [](QOROStream& o) {
             // The literal announces four bytes and the block holds two.
             o << 4 << 1 << 1 << 0 << 4;
             unsigned char c[] = {0x04, 1, 2};
             o << ByteBuffer(c, 3);
         }},
        {"width without packets", [](QOROStream& o) {
             o << 4 << 1 << 1 << 0 << 4;
             o << ByteBuffer();
         }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        for (bool binary : {false, true}) {
            roundtrip::Reading r(roundtrip::write(binary, b.write));
            std::unique_ptr<RunLengthImage> back(RunLengthImage::read_from(r.in));
            // A refusal shows twice, as a null image and as an error left on the stream; rows read
            // before the fault are not handed out.
            EXPECT_EQ(back, nullptr);
            EXPECT_NE(r.in.error(), 0);
        }
    }
}

namespace {
// A row made of random packets of every form, including neighbours the encoder
// would merge (equal runs side by side, runs inside literals), so that blocks
// straddle packet ends in every way.
RunLengthRow random_packets(std::mt19937& rng, int width, unsigned char special) {
    // The pinned digests depend on the number and order of the rng() calls here, so an added,
    // dropped or reordered draw changes every figure.
    Bytes code;
    int covered = 0;
    while (covered < width) {
        // Each count is capped by what is left, so the packets add up to the width exactly and the
        // row is well formed.
        const int left = width - covered;
        const unsigned kind = rng() % 6;
        // About a third of the values are the special one and a sixth are 255, so blocks often mix
        // skipped and counted pixels.
        const unsigned char v = rng() % 3 == 0 ? special : static_cast<unsigned char>(rng() % 4 == 0 ? 255 : rng());
        int n = 0;
        if (kind == 0) {  // literal, now and then holding a run
            n = std::min(left, 1 + static_cast<int>(rng() % 63));
            code.push_back(static_cast<unsigned char>(n));
            for (int i = 0; i < n; ++i) code.push_back(rng() % 3 == 0 ? v : static_cast<unsigned char>(rng()));
        } else if (kind == 1) {  // short run
            n = std::min(left, 1 + static_cast<int>(rng() % 63));
            code.push_back(static_cast<unsigned char>(0x40 | n));
            code.push_back(v);
        } else if (kind <= 3) {  // run of background, often long, often odd
            n = std::min(left, 1 + static_cast<int>(rng() % (kind == 2 ? 9 : 600)));
            // The count is split into its upper bits beside the form bits and a low byte: 600 is
            // 0x258 and gives 0x82 0x58.
            code.push_back(static_cast<unsigned char>(0x80 | (n >> 8)));
            code.push_back(static_cast<unsigned char>(n & 0xFF));
        } else {  // long-form run, of any length
            // The long form is used even where a short run would do, and may carry 255, which the
            // encoder writes in the background form.
            n = std::min(left, 1 + static_cast<int>(rng() % 300));
            code.push_back(static_cast<unsigned char>(0xC0 | (n >> 8)));
            code.push_back(static_cast<unsigned char>(n & 0xFF));
            code.push_back(v);
        }
        covered += n;
    }
    // The spare byte keeps the array non-empty when the width is 0. Passing true below gives the
    // array to the row, which is why nothing deletes it here.
    auto* bytes = new unsigned char[code.size() + 1];
    std::copy(code.begin(), code.end(), bytes);
    return RunLengthRow(0, width, bytes, true, static_cast<int>(code.size()));
}

// 64-bit FNV-1a, to pin the packet bytes of many reductions in one figure.
void digest(uint64_t& h, const RunLengthRow& row) {
    for (int i = 0; i < row.length(); ++i) h = (h ^ row.bytes()[i]) * 0x100000001b3ull;
    // Mixing in the length after the bytes marks where a row ends, so moving a byte from one row
    // to the next changes the digest.
    h = (h ^ static_cast<uint64_t>(row.length())) * 0x100000001b3ull;
}
}  // namespace

// The reduction's packet code is stored in level files: its bytes must not
// change with the way it is computed. The figures were taken from the plain
// block-by-block reduction; the decoded pixels are checked by definition too.
TEST(RunLengthRows, HalfWidthReductionPacketBytesArePinned) {
    struct Case {
        unsigned seed;
        unsigned char special;
        int max_width;
        uint64_t digest;
    };
    // Widths below 64 bring many tiny and odd rows, while those up to 40000 bring long ones; the
    // special values 7 and 0 keep the background from being the only one skipped.
    const Case cases[] = {
        {1, 255, 64, 0xb7b83e8cc57bb17eull},
        {2, 7, 64, 0x4118f9a82c44808full},
        {3, 255, 3000, 0x75fc2d579b9e58ebull},
        {4, 0, 3000, 0x85245f7c081c145eull},
        {5, 255, 40000, 0xc4cdc7f56625cbb2ull},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        uint64_t h = 0xcbf29ce484222325ull;
        for (int t = 0; t < 400; ++t) {
            const int width = static_cast<int>(rng() % static_cast<unsigned>(c.max_width));
            // The two rows are drawn in separate statements, which fixes the order in which they
            // use the generator.
            RunLengthRow a = random_packets(rng, width, c.special);
            RunLengthRow b = random_packets(rng, width, c.special);
            ASSERT_TRUE(a.is_well_formed() && b.is_well_formed());
            RunLengthRow r(a, b, c.special);
            ASSERT_TRUE(r.is_well_formed()) << "seed " << c.seed << " case " << t;
            ASSERT_EQ(pixels_of(r), reference_reduction(pixels_of(a), pixels_of(b), c.special))
                << "seed " << c.seed << " case " << t;
            digest(h, r);
            // The same rows as the encoder writes them.
            RunLengthRow ea = encode(pixels_of(a)), eb = encode(pixels_of(b));
            // Equal pixels in different packets may reduce to different bytes, so this result goes
            // into the digest as well and is not compared with r. Each figure thus covers 800
            // reductions.
            digest(h, RunLengthRow(ea, eb, c.special));
        }
        // The message prints the digest in hexadecimal, the form used in the table.
        EXPECT_EQ(h, c.digest) << "seed " << c.seed << " digest 0x" << std::hex << h;
    }
}
