/*
 * Checks how pixel formats are described, how bitmaps hold and stream their pixels, and how disk
 * images keep rows in a plain file. A descriptor maps to a bitmap type number and determines row
 * and raster sizes, which allocation and reading rely on. Stream tests write an object in text and
 * binary form and read it back; a subclass writes false sizes to show that the reader compares the
 * byte block with the descriptor. The ownership tests distinguish memory allocated by the image
 * from memory lent to it, and an image's own file from that of its copy.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DiskImage.h"
#include "QORBitmap.h"
#include "QORImageDescriptor.h"

#include "StreamRoundTrip.h"

namespace {
using D = QORImageDescriptor;

// Program-error lines written while f runs, without their location prefix.
template <class F>
std::string errors_of(F f) {
    // Everything f writes to stderr is held back and returned, so f should do no more than the
    // call under test.
    testing::internal::CaptureStderr();
    f();
    std::string text = testing::internal::GetCapturedStderr();
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The line keeps its newline, which is why the expected messages end in one. A last line
        // without a newline is taken as it is.
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
        // The text up to and including "): " is dropped, three characters past the match. A line
        // without that marker is kept whole, so unexpected output still shows up in the
        // comparison.
        size_t cut = line.find("): ");
        out += cut == std::string::npos ? line : line.substr(cut + 3);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}
}  // namespace

TEST(ImageDescriptor, BitmapTypesOfDescriptors) {
    struct Case {
        D desc;
        int type;
        // Size of a row of 10 pixels, worked out from the descriptor alone, so it is right even
        // for formats without a bitmap type: RGB at 12 bits is 10 * 36 = 360 bits, or 45 bytes.
        long long row_bytes_of_10;
        const char* message;
    };
    const Case cases[] = {
        {D(0, D::RGB, 8, true), 0, 40, ""},
        {D(0, D::RGB, 8, false), 1, 30, ""},
        {D(0, D::RGB, 16, true), 2, 80, ""},
        {D(0, D::RGB, 16, false), 3, 60, ""},
        {D(0, D::RGB, 4, false), 4, 15, ""},
        {D(0, D::RGB, 4, true), 5, 20, ""},
        {D(0, D::BGR, 8, true), 6, 40, ""},
        {D(0, D::BGR, 16, true), 7, 80, ""},
        {D(0, D::BGR, 4, true), 8, 20, ""},
        {D(0, D::GREY, 8, false), 9, 10, ""},
        {D(0, D::GREY, 8, true), 10, 20, ""},
        {D(0, D::GREY, 16, false), 11, 20, ""},
        {D(0, D::GREY, 16, true), 12, 40, ""},
        {D(0, D::BGR, 8, false), 0, 30, "BGR type without alpha in QORBitmap\n"},
        {D(0, D::FOUR_COMPONENT, 8, false), 0, 40, "Colour space not supported by QORBitmap: 3\n"},
        {D(0, 5, 8, true), 0, 40, "Colour space not supported by QORBitmap: 5\n"},
        {D(0, D::RGB, 12, false), 0, 45, "Component_depth not supported by QORBitmap: 0\n"},
        {D(0, D::GREY, 4, false), 0, 5, "Component_depth not supported by QORBitmap: 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Starting from -1 tells a real answer of 0, which is also the fallback for unsupported
        // formats, from a call that did not happen.
        int type = -1;
        EXPECT_EQ(errors_of([&] { type = QORBitmap::type_for(c.desc); }), c.message);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(c.desc.row_bytes(10), c.row_bytes_of_10);
    }
}

TEST(ImageDescriptor, DescriptorForTypeInvertsTypeFor) {
    // Walking all types proves that the two mappings are inverse to each other for kind 0 with the
    // variant flag set.
    for (int t = 0; t < QORBitmap::TYPE_COUNT; ++t) {
        D d = QORBitmap::descriptor_for_type(t);
        EXPECT_EQ(d.kind(), 0);
        EXPECT_TRUE(d.variant_flag());
        EXPECT_EQ(QORBitmap::type_for(d), t);
    }
    EXPECT_EQ(QORBitmap::descriptor_for_type(11), D(0, D::GREY, 16, false, true));
    EXPECT_EQ(QORBitmap::descriptor_for_type(8), D(0, D::BGR, 4, true, true));
    // The types run from 0 to 12; a number on either side of that range gives the descriptor of
    // type 0.
    EXPECT_EQ(QORBitmap::descriptor_for_type(13), QORBitmap::descriptor_for_type(0));
    EXPECT_EQ(QORBitmap::descriptor_for_type(-1), QORBitmap::descriptor_for_type(0));
}

TEST(ImageDescriptor, ChannelsEqualityAndGenericCopy) {
    EXPECT_EQ(D(0, D::GREY, 8, false).channels(), 1);
    // Four colour components plus alpha make five channels. An unknown colour space, as in the
    // next check, counts as three.
    EXPECT_EQ(D(0, D::FOUR_COMPONENT, 8, true).channels(), 5);
    EXPECT_EQ(D(0, 6, 8, false).channels(), 3);

    EXPECT_FALSE(D(0, D::GREY, 8, false, true) == D(0, D::GREY, 8, false, false));
    EXPECT_FALSE(D(0, D::GREY, 8, false).is_equal(nullptr));

    // A descriptor of kind 0 is already generic, so there is nothing to produce and the result is
    // null. Callers have to expect that.
    EXPECT_EQ(D(0, D::RGB, 8, true).generic_copy(), nullptr);
    std::unique_ptr<D> g(D(6, D::RGB, 8, true, false).generic_copy());
    ASSERT_NE(g, nullptr);
    // Just the kind is reset to 0; the variant flag stays false and is not replaced by a default.
    EXPECT_EQ(*g, D(0, D::RGB, 8, true, false));

    // Rounding to bytes happens once for the whole raster: 3 * 2 pixels of 12 bits are 72 bits, or
    // 9 bytes. Rounding each row of 36 bits up would give 10.
    EXPECT_EQ(D(0, D::RGB, 4, false).raster_bytes(3, 2), 9);
    // -1 reports a size that cannot be used, so the result must be tested before it is cast to an
    // unsigned type.
    EXPECT_EQ(D(0, D::RGB, 8, true).raster_bytes(-1, 2), -1);
    EXPECT_EQ(D(0, D::RGB, 16, true).raster_bytes(1 << 20, 1 << 20), -1);  // more than memory can hold
}

TEST(ImageDescriptor, StreamRoundTripReadsAnyNonZeroFlagAsTrue) {
    for (bool binary : {false, true}) {
        D d(6, D::BGR, 16, true, false);
        auto back = roundtrip::round_trip<D>(binary, &d);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(*back.object, d);

        // The fields are written in stream order: kind, colour space, depth, alpha, variant flag.
        // The flags 5 and -3 both have to read back as true.
        std::string bytes = roundtrip::write(binary, [](QOROStream& o) { o << 8 << 2 << 8 << 5 << -3; });
        roundtrip::Reading r(bytes);
        D read;
        ASSERT_TRUE(read.read_fields(r.in));
        EXPECT_EQ(read, D(8, D::GREY, 8, true, true));
    }
}

TEST(Bitmap, MemoryOwnershipSizeAndCopy) {
    QORBitmap rgb4(3, 2, QORBitmap::RGB4);
    EXPECT_EQ(rgb4.byte_count(), 9);

    // Grey with alpha at 16 bits takes 4 bytes a pixel, hence 20 bytes a row and 80 for the four
    // rows.
    QORBitmap fresh(5, 4, D(0, D::GREY, 16, true));
    EXPECT_EQ(fresh.type(), 12);
    EXPECT_EQ(fresh.row_bytes(), 20);
    ASSERT_NE(fresh.data(), nullptr);
    EXPECT_TRUE(fresh.owns_pixels());
    EXPECT_TRUE(fresh.is_valid());
    // New bitmaps hold no leftovers of earlier memory.
    EXPECT_EQ(std::vector<unsigned char>(fresh.data(), fresh.data() + 80), std::vector<unsigned char>(80, 0));

    std::vector<unsigned char> memory(3 * 4 * 2);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i + 1);
    // A bitmap built on a given pointer uses that memory directly and does not own it, so the
    // vector has to outlive it.
    QORBitmap borrowed(4, 2, QORBitmap::RGB8, memory.data());
    EXPECT_FALSE(borrowed.owns_pixels());
    EXPECT_EQ(borrowed.data(), memory.data());
    EXPECT_EQ(borrowed.row(1), memory.data() + 12);
    // Row numbers end at height - 1; beyond that the answer is null rather than an address past
    // the pixels.
    EXPECT_EQ(borrowed.row(2), nullptr);
    // Copying a borrowed bitmap gives one that owns its pixels, so the copy no longer depends on
    // the vector.
    std::unique_ptr<QORObject> c(borrowed.copy());
    auto* copy = dynamic_cast<QORBitmap*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->owns_pixels());
    EXPECT_NE(copy->data(), memory.data());
    EXPECT_EQ(0, std::memcmp(copy->data(), memory.data(), memory.size()));
    EXPECT_EQ(copy->image_descriptor(), borrowed.image_descriptor());

    // An impossible size still yields an object, but an invalid one without pixels. Its copy is
    // null, so callers of copy() must be ready for that.
    QORBitmap impossible(-1, 4, QORBitmap::RGB8);
    EXPECT_FALSE(impossible.is_valid());
    EXPECT_EQ(impossible.data(), nullptr);
    EXPECT_EQ(impossible.copy(), nullptr);
}

TEST(Bitmap, StreamRoundTrip) {
    for (bool binary : {false, true}) {
        for (int type : {QORBitmap::RGBA8, QORBitmap::RGB4, QORBitmap::GREY16}) {
            QORBitmap b(3, 2, type);
            // The factor 7 gives each byte of these small bitmaps its own value, so bytes lost or
            // swapped in the stream are noticed.
            for (long long i = 0; i < b.byte_count(); ++i) b.data()[i] = static_cast<unsigned char>(7 * i + 1);
            auto back = roundtrip::round_trip<QORBitmap>(binary, &b);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            EXPECT_TRUE(back.object->is_valid());
            EXPECT_TRUE(back.object->owns_pixels());
            EXPECT_EQ(back.object->type(), type);
            EXPECT_EQ(back.object->width(), 3);
            ASSERT_EQ(back.object->byte_count(), b.byte_count());
            EXPECT_EQ(0, std::memcmp(back.object->data(), b.data(), static_cast<size_t>(b.byte_count())));
        }
    }
}

namespace {
// Writes the record of an RGB 8-bit bitmap with the given size and a byte block
// of n bytes, whatever the size implies.
class ForgedBitmap : public QORBitmap {
public:
    // The base is an ordinary 1 x 1 bitmap, so the object itself is sound; the three numbers
    // affect just what storer writes.
    ForgedBitmap(int w, int h, int n) : QORBitmap(1, 1, QORBitmap::RGB8), w_(w), h_(h), n_(n) {}
    // Calls QORObject::storer directly and skips QORBitmap's, then writes the bitmap's fields by
    // hand. The order has to match what the bitmap reader expects, so a change to the stream
    // format must be repeated here.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << 1 << 1 << w_ << h_;
        QORBitmap::descriptor_for_type(QORBitmap::RGB8).store_fields(out);
        std::vector<unsigned char> block(static_cast<size_t>(n_), 9);
        out << ByteBuffer(block.data(), n_);
    }

private:
    int w_, h_, n_;
};
}  // namespace

TEST(Bitmap, ReadRefusesBlocksThatDoNotFitTheDescriptor) {
    struct Case {
        const char* what;
        int width, height, block;
    };
    // A 3 x 2 RGB bitmap needs 18 bytes, so 17 and 19 miss by one on either side. The last case
    // claims 2^40 pixels with a block of 4 bytes and must be refused without trying to allocate
    // them.
    const Case cases[] = {
        {"short block", 3, 2, 17},
        {"long block", 3, 2, 19},
        {"negative width", -3, 2, 0},
        {"size beyond memory", 1 << 20, 1 << 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool binary : {false, true}) {
            ForgedBitmap forged(c.width, c.height, c.block);
            auto back = roundtrip::read_object<QORBitmap>(roundtrip::write_object(binary, &forged));
            EXPECT_NE(back.error, 0);
            // The reader may return no object or an invalid one. In the second case it must hold
            // no pixels that could be used by mistake.
            if (back.object) {
                EXPECT_FALSE(back.object->is_valid());
                EXPECT_EQ(back.object->data(), nullptr);
            }
        }
    }
    // The forgery itself is read back when it tells the truth.
    ForgedBitmap honest(3, 2, 18);
    auto back = roundtrip::read_object<QORBitmap>(roundtrip::write_object(true, &honest));
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.error, 0);
    EXPECT_TRUE(back.object->is_valid());
    // Index 17 is the last of the 18 bytes, so the block has arrived in full.
    EXPECT_EQ(back.object->data()[17], 9);
}

TEST(DiskImage, RowsInAFileWithoutHeader) {
    const D rgb(0, D::RGB, 8, false);
    std::vector<unsigned char> rows(4 * 3 * 2);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i);
    std::unique_ptr<DiskImage> disk(DiskImage::create_temporary(4, 2, rgb, rows.data()));
    ASSERT_NE(disk, nullptr);
    // The image takes the format it was given but replaces kind 0 with 8, its own kind.
    EXPECT_EQ(disk->image_descriptor(), D(8, D::RGB, 8, false));
    EXPECT_TRUE(disk->is_valid());
    // Kept as a separate string because it is needed after the image has been destroyed.
    const std::string path = disk->path().c_str();
    EXPECT_EQ(access(path.c_str(), F_OK), 0);

    FILE* f = disk->open_file();
    ASSERT_NE(f, nullptr);
    // Moves the position away from the start so that the next call has something to rewind.
    std::fseek(f, 5, SEEK_SET);
    EXPECT_EQ(disk->open_file(), f);  // an open file is rewound
    EXPECT_EQ(std::ftell(f), 0);
    // One byte more than the rows need: if anything followed them in the file, fread would return
    // 25 instead of 24.
    std::vector<unsigned char> all(rows.size() + 1);
    EXPECT_EQ(std::fread(all.data(), 1, all.size(), f), rows.size());  // no header, nothing after the rows
    all.pop_back();
    EXPECT_EQ(all, rows);

    std::vector<unsigned char> row(12, 0xAB), back(12);
    // Overwrites the second row, 12 bytes for 4 RGB pixels. With a height of 2 the valid rows are
    // 0 and 1, so 2 and -1 are refused next.
    EXPECT_TRUE(disk->write_row(1, row.data()));
    EXPECT_FALSE(disk->write_row(2, row.data()));
    EXPECT_FALSE(disk->read_row(-1, back.data()));
    EXPECT_TRUE(disk->read_row(1, back.data()));
    EXPECT_EQ(back, row);
    disk->close_file();
    EXPECT_EQ(disk->file(), nullptr);

    // Made after the file was closed, so copying has to reach the data without an open handle. The
    // copy gets a file of its own, including the overwritten row 1.
    std::unique_ptr<QORObject> c(disk->copy());
    auto* copy = dynamic_cast<DiskImage*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->path(), disk->path());
    EXPECT_TRUE(copy->read_row(1, back.data()));
    EXPECT_EQ(back, row);
    EXPECT_TRUE(copy->read_row(0, back.data()));
    // Row 0 still has its first values, so the write to row 1 went to the right offset.
    EXPECT_EQ(back, std::vector<unsigned char>(rows.begin(), rows.begin() + 12));

    disk.reset();  // an owned file goes with its image
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    // Construction does not fail for a path that cannot be opened; the failure shows up as null
    // from open_file and copy.
    DiskImage missing("/nonexistent-dir/x.raw", 2, 2, rgb);
    EXPECT_EQ(missing.open_file(), nullptr);
    EXPECT_EQ(missing.copy(), nullptr);
}
