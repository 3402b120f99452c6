// The stream form of pixmaps through the real text and binary codecs, and the
// read constructor's refusal of inconsistent or short data.
#include <gtest/gtest.h>

#include <string>

#include "QORPixmap.h"
#include "QORStream.h"
#include "pixmap_test_support.h"
#include "StreamRoundTrip.h"

namespace {

// Stores pixmaps in text and binary form, reads them back, and then reads damaged copies of the
// same bytes. The round trip compares geometry and every stored byte of a patterned pixmap. The
// damaged copies are made by editing one number of the text form or by cutting off the end, and
// each must set the stream error and leave no loaded pixels behind. A pixmap whose loader fails
// must already be refused on writing.
QORPixmap patterned(int w, int h, uint32_t type) {
    QORPixmap p(w, h, type);
    // The pattern repeats only after 256 bytes, so shifted or swapped rows show up in the
    // comparison.
    for (size_t i = 0; i < p.data_size(); ++i) p.data()[i] = static_cast<unsigned char>(i * 7 + 3);
    return p;
}

TEST(PixmapStream, RoundTripKeepsPixelsAndGeometry) {
    for (bool binary : {false, true}) {
        for (uint32_t type : {0u, 1u, 3u, 6u, 9u, 13u}) {
            SCOPED_TRACE(std::to_string(type) + (binary ? " binary" : " text"));
            QORPixmap p = patterned(5, 3, type);
            p.set_dpi_and_aspect(72.0, 1.25);
            p.centre_origin();
            auto back = roundtrip::round_trip<QORPixmap>(binary, &p);
            ASSERT_EQ(back.error, 0);
            ASSERT_TRUE(back.object);
            const QORPixmap& q = *back.object;
            EXPECT_TRUE(q.is_loaded());
            EXPECT_EQ(q.width(), 5);
            EXPECT_EQ(q.height(), 3);
            EXPECT_EQ(q.type(), type);
            EXPECT_EQ(q.bytes_per_row(), p.bytes_per_row());
            EXPECT_EQ(q.samples_per_pixel(), p.samples_per_pixel());
            EXPECT_DOUBLE_EQ(q.dpi(), 72.0);
            EXPECT_DOUBLE_EQ(q.pixel_aspect_ratio(), 1.25);
            // The text form keeps six decimals.
            EXPECT_NEAR(q.origin().x, p.origin().x, 1e-6);
            EXPECT_NEAR(q.origin().y, p.origin().y, 1e-6);
            ASSERT_NE(q.data(), nullptr);
            EXPECT_EQ(std::memcmp(q.data(), p.data(), p.data_size()), 0);
        }
    }
}

class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

TEST(PixmapStream, PixmapWithoutPixelsIsNotStored) {
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    int error = 0;
    // The error is copied out inside the callback, where the stream is at hand.
    roundtrip::write(true, [&](QOROStream& out) {
        lazy.storer(out);
        error = out.error();
    });
    EXPECT_EQ(error, STREAM_BAD_OPERATION_ERROR);
}

// A stored pixmap in the text form with one of its numbers replaced.
std::string text_with(const std::string& original, const std::string& from, const std::string& to) {
    std::string s = original;
    // Replaces the first match. A missing pattern is reported as a failure, since the unedited
    // text would otherwise be read as good data.
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(PixmapStream, InconsistentOrShortDataIsRefused) {
    QORPixmap p = patterned(3, 2, QORPixmap::RGB8);  // 9 bytes a row, 18 in all
    p.set_dpi_and_aspect(61.5, 1.0);
    const std::string text = roundtrip::write_object(false, &p);
    const std::string binary = roundtrip::write_object(true, &p);
    // The edits below depend on this form of the block length, so its presence is checked first.
    ASSERT_NE(text.find("$18$"), std::string::npos) << text;

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Width 4 needs 4 x 3 x 2 = 24 bytes where 18 are stored. 65536 x 65536 x 3 is about 12.9 GB
    // and comes to exactly 0 in 32 bits, so the size must be checked in wider arithmetic. The
    // number before the final dollar sign is the type, preceded by the bytes per row.
    const Case cases[] = {
        {"block shorter than the rows", text_with(text, "$18$", "$17$")},
        {"wider than the block", text_with(text, " 3 2 3 8", " 4 2 3 8")},
        {"negative width", text_with(text, " 3 2 3 8", " -3 2 3 8")},
        {"negative height", text_with(text, " 3 2 3 8", " 3 -2 3 8")},
        {"invalid type", text_with(text, " 9 1 $", " 9 4 $")},
        {"type past the table", text_with(text, " 9 1 $", " 9 99 $")},
        {"rows past 2 GB", text_with(text, " 3 2 3 8", " 65536 65536 3 8")},
        {"truncated text", text.substr(0, text.size() - 12)},
        {"truncated binary", binary.substr(0, binary.size() - 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto back = roundtrip::read_object<QORPixmap>(c.bytes);
        EXPECT_NE(back.error, 0);
        // The reader may hand back an object in spite of the error, but then it has to be empty.
        if (back.object) {
            EXPECT_FALSE(back.object->is_loaded());
            EXPECT_EQ(back.object->data(), nullptr);
            EXPECT_EQ(back.object->data_size(), 0u);
        }
    }
    // The stored bytes per row is not trusted: the type and width decide.
    auto back = roundtrip::read_object<QORPixmap>(text_with(text, " 9 1 $", " 100 1 $"));
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.object->bytes_per_row(), 9u);
    EXPECT_DOUBLE_EQ(back.object->dpi(), 61.5);
    EXPECT_EQ(std::memcmp(back.object->data(), p.data(), 18), 0);
}

}  // namespace
