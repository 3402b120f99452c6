// What every reader does around its format's read: depth conversion,
// premultiplying, the side file's gamma, white stripping, dimming and a
// caller's operation, and the result of each load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PixOp.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "TempFolder.h"

namespace {

// A reader producing a fixed image; fails its next read when asked to.
class ScriptedReader : public QORPixmapReader {
public:
    // The image is one row of width pixels; bytes holds its samples in order, and type fixes how
    // many samples and bits a pixel has.
    ScriptedReader(std::string file, int width, uint32_t type, std::vector<unsigned char> bytes)
        : file_(std::move(file)), width_(width), type_(type), bytes_(std::move(bytes)) {}
    void read(QORPixmap* pixmap, bool header_only) override {
        // Counted before the failure check, so a failed attempt counts as a read too.
        ++reads;
        if (fail_next) {
            // Clearing the flag first limits the failure to one read. The early return leaves the
            // pixmap as it was passed in.
            fail_next = false;
            report_error(file_.c_str(), PIXMAP_READ_FAILED, "scripted");
            return;
        }
        uint32_t samples = 0;
        int bits = 0;
        QORPixmap::layout_of(type_, &samples, &bits);
        pixmap->reset(width_, 1, samples, bits, 0);
        // Read before the header-only return, so a load without pixels takes in the side file's
        // keywords as well.
        read_side_file(file_.c_str(), pixmap);
        if (header_only || !pixmap->allocate_data()) return;
        // The smaller of the two sizes bounds the copy, so a byte list that doesn't match the
        // layout overruns neither buffer.
        std::memcpy(pixmap->data(), bytes_.data(), std::min(bytes_.size(), pixmap->data_size()));
    }
    int reads = 0;
    bool fail_next = false;

private:
    std::string file_;
    int width_;
    uint32_t type_;
    std::vector<unsigned char> bytes_;
};

// Widens the bytes to int so they compare with plain number lists. Call it only once pixels are
// loaded, as it reads data_size() bytes from data().
std::vector<int> samples8(const QORPixmap& p) {
    return std::vector<int>(p.data(), p.data() + p.data_size());
}

TEST(ReaderLoad, RequestedDepthConvertsPixelsOrHeader) {
    for (bool header_only : {false, true}) {
        SCOPED_TRACE(header_only);
        auto* reader = new ScriptedReader("none.x", 2, QORPixmap::RGB8, {0, 128, 255, 1, 2, 3});
        // Bit depth 2 asks for 16 bits per sample.
        QORPixmap p(reader, header_only, nullptr, 2, false, false);
        EXPECT_EQ(p.bits_per_sample(), 16);
        EXPECT_EQ(p.samples_per_pixel(), 3u);
        EXPECT_EQ(p.type(), QORPixmap::RGB16);
        // Two pixels of three 16-bit samples: 2 * 3 * 2 = 12 bytes, reported even when no pixels
        // were read.
        EXPECT_EQ(p.bytes_per_row(), 12u);
        if (header_only) {
            EXPECT_EQ(p.data(), nullptr);
            continue;
        }
        ASSERT_TRUE(p.is_loaded());
        const auto* s = reinterpret_cast<const uint16_t*>(p.data());
        // The range maps end to end: 0 stays 0 and 255, the third sample, becomes 65535.
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(s[2], 65535);
    }
}

TEST(ReaderLoad, SidePremultiplyHoldsForEveryLaterLoad) {
    TempFolder dir;
    const std::string image = dir.file("straight.x");
    dir.write("straight.ali", "PremultiplyNeeded\n");
    auto* reader = new ScriptedReader(image, 1, QORPixmap::RGBA8, {200, 100, 50, 128});
    QORPixmap p(reader, false, nullptr, 0, false, false);
    ASSERT_TRUE(p.is_loaded());
    // Colour is scaled by alpha / 255: 200 * 128 / 255 = 100.4 gives 100, 100 gives 50 and 50
    // gives 25. Alpha itself stays 128.
    EXPECT_EQ(samples8(p), (std::vector<int>{100, 50, 25, 128}));
    // The flag belongs to the reader: gone side file, pixels reloaded, still premultiplied.
    std::remove(dir.file("straight.ali").c_str());
    // Dropping the pixels forces ensure_loaded() to go back to the reader, which the count of 2
    // confirms.
    p.free_data();
    ASSERT_TRUE(p.ensure_loaded());
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(samples8(p), (std::vector<int>{100, 50, 25, 128}));
}

TEST(ReaderLoad, SideGammaIsApplied) {
    TempFolder dir;
    dir.write("g.ali", "Gamma = 2\n");
    QORPixmap p(new ScriptedReader(dir.file("g.x"), 2, QORPixmap::GREY8, {128, 255}), false, nullptr, 0, false,
                false);
    ASSERT_TRUE(p.is_loaded());
    // Gamma 2 squares the normalised sample: (128 / 255)^2 * 255 = 64.3 gives 64, while full scale
    // stays 255.
    EXPECT_EQ(samples8(p), (std::vector<int>{64, 255}));
}

TEST(ReaderLoad, StripWhiteAndDimFlags) {
    // One combination of flags with the type and bytes expected from the same white and black
    // pixel pair. Stripping adds an alpha channel, turning white into transparent black and
    // keeping black opaque; dimming lifts black to 128 and leaves white at 255.
    struct Case {
        bool dim;
        bool strip;
        uint32_t type;
        std::vector<int> bytes;
    } cases[] = {
        {false, false, QORPixmap::RGB8, {255, 255, 255, 0, 0, 0}},
        {false, true, QORPixmap::RGBA8, {0, 0, 0, 0, 0, 0, 0, 255}},
        {true, false, QORPixmap::RGB8, {255, 255, 255, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        // The trace shows dim, then strip, as two digits: "01" is the stripping case.
        SCOPED_TRACE(std::to_string(c.dim) + std::to_string(c.strip));
        QORPixmap p(new ScriptedReader("none.x", 2, QORPixmap::RGB8, {255, 255, 255, 0, 0, 0}), false, nullptr,
                    0, c.dim, c.strip);
        ASSERT_TRUE(p.is_loaded());
        EXPECT_EQ(p.type(), c.type);
        EXPECT_EQ(samples8(p), c.bytes);
    }
}

// Counts its applications and its own deletion.
class CountingOp : public PixOp {
public:
    // Both pointers are borrowed, so the variables behind them must outlive the operation and its
    // copies.
    CountingOp(int* applied, bool* deleted) : applied_(applied), deleted_(deleted) {}
    ~CountingOp() override { *deleted_ = true; }
    // A copy shares the counter and the flag, so its use and its deletion show up in the same two
    // variables.
    PixOp* copy() const override { return new CountingOp(applied_, deleted_); }
    bool apply_in_place(QORPixmap*) override {
        ++*applied_;
        return true;
    }

private:
    int* applied_;
    bool* deleted_;
};

TEST(ReaderLoad, PostReadOperationRunsOnEveryFullLoadAndIsOwned) {
    int applied = 0;
    bool deleted = false;
    {
        // The inner block ends the pixmap's life before the last check, while applied and deleted
        // outlive it.
        auto* reader = new ScriptedReader("none.x", 1, QORPixmap::GREY8, {7});
        // Set before the pixmap is built, because the pixmap's constructor already runs the first
        // load.
        reader->set_post_read_operation(new CountingOp(&applied, &deleted));
        QORPixmap p(reader, true, nullptr, 0, false, false);
        EXPECT_EQ(applied, 0);  // header only
        ASSERT_TRUE(p.ensure_loaded());
        EXPECT_EQ(applied, 1);
        p.free_data();
        ASSERT_TRUE(p.ensure_loaded());
        EXPECT_EQ(applied, 2);
        EXPECT_FALSE(deleted);
    }
    // Nothing in the test deletes the reader or the operation, so the flag proves that destroying
    // the pixmap released both.
    EXPECT_TRUE(deleted);
}

TEST(ReaderLoad, FailureIsReportedAndDoesNotStickToTheNextLoad) {
    auto* reader = new ScriptedReader("bad.x", 1, QORPixmap::GREY8, {9});
    reader->fail_next = true;
    // Capturing has to start before the constructor, since the failing load happens inside it.
    testing::internal::CaptureStderr();
    QORPixmap p(reader, false, nullptr, 0, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad.x: Failed to read (scripted).\n");
    EXPECT_FALSE(p.is_loaded());
    EXPECT_EQ(reader->error_code(), PIXMAP_READ_FAILED);
    // A later load that succeeds answers true.
    ASSERT_TRUE(p.ensure_loaded());
    // The successful load has also cleared the code left by the failed one.
    EXPECT_EQ(reader->error_code(), PIXMAP_NO_ERROR);
    EXPECT_EQ(samples8(p), (std::vector<int>{9}));
}

}  // namespace
