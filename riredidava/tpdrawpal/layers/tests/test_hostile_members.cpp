// Every truncation and a spread of bit flips of small members of each kind:
// the read finishes, and what it answers keeps its rows inside the layer.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "DrawBeautyFillRLERunArray.h"
#include "DrawBeautyLineRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "GrayscaleLayer.h"
#include "GrayscalePyramid.h"
#include "QORStreamErrManager.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"
#include "gra_writer.h"
#include "old_layouts.h"

namespace {

// The whole member, then every prefix, then every byte with one bit flipped.
std::vector<std::string> damaged(const std::string& whole) {
    // A member of n bytes gives 2n + 1 strings: itself, n prefixes starting with the empty one,
    // and n copies with one flipped bit.
    std::vector<std::string> out{whole};
    for (std::size_t n = 0; n < whole.size(); ++n) out.push_back(whole.substr(0, n));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::string f = whole;
        // The bit moves with the position, so byte 0 loses or gains bit 0, byte 9 bit 1, and all
        // eight positions are tried in any eight neighbouring bytes.
        f[i] = static_cast<char>(f[i] ^ (1 << (i % 8)));
        out.push_back(f);
    }
    return out;
}

// T has to be named at each call, because it cannot be deduced from a lambda passed as
// std::function.
template <class T>
void read_each(const std::string& whole, const std::function<void(const T&)>& check) {
    for (const auto& bytes : damaged(whole)) {
        auto back = roundtrip::read_object<T>(bytes);
        // A read that yields no object is an accepted outcome; the check applies only to what was
        // actually built. An ASSERT inside the check leaves just that call, and the loop goes on
        // with the next damaged copy.
        if (back.object) check(*back.object);
    }
}

// Returns void because ASSERT_TRUE needs it. A failure ends this helper and not the calling test,
// so callers still reach their cleanup.
void gray_rows_fit(const GrayscaleLayer& g) {
    for (int y = 0; y < g.height(); ++y) ASSERT_TRUE(g.row(y).is_well_formed());
}

}  // namespace

TEST(HostileMembers, FillLayersInBothMapForms) {
    // Each inner list is a row of region labels, with -1 for pixels without a region.
    auto l = fill_from({{0, 0, 1, -1}, {2, 1, 1, 1}, {2, 2, -1, 0}}, {0, 5, 1});
    // The old layout is written out by hand, since it is a body the current layer does not produce
    // here. The first rectangle holds the end row, start row, start column and end column, ends
    // exclusive: two rows of three columns.
    roundtrip::Record old(DrawFillRLERunArray::descriptor(), [](QOROStream& o) {
        o.store(IntRect(2, 0, 0, 3));
        o << 2 << 0 << 4;
        o.store(IntRect(1, 0, 0, 2));
        o << 1 << 6;
        o.store(IntRect(2, 0, 1, 3));
        o << 2 << 0 << 1 << 1 << 3 << 1;
    });
    for (const std::string& whole : {roundtrip::write_object(true, l.get()), roundtrip::write_object(false, l.get()),
                                     roundtrip::write_object(true, &old, 60)})
        read_each<DrawFillRLERunArray>(whole, [](const DrawFillRLERunArray& f) {
            // A layer of width 0 is expected to have rows of length 1, so the comparison uses 1
            // there. A negative width would turn into a huge unsigned number and fail the check.
            const std::uint32_t w = f.inq_width() == 0 ? 1 : static_cast<std::uint32_t>(f.inq_width());
            for (int y = 0; y < f.inq_height(); ++y) ASSERT_EQ(f.fill_row(y)->length(), w);
        });
}

TEST(HostileMembers, GrayLayersAndOldRuns) {
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    // The row mixes a repeated tone, background (255) and two differing tones, so damage can
    // strike different kinds of packet.
    const unsigned char px[6] = {1, 1, 255, 255, 9, 3};
    for (int y = 0; y < 3; ++y) rows.push_back(std::make_unique<RunLengthRow>(px, 6, 1));
    const GrayscaleLayer g(6, 3, std::move(rows));
    read_each<GrayscaleLayer>(roundtrip::write_object(true, &g), gray_rows_fit);

    // The integers mean: two per-pixel tones, tone 9, a length of 257 - 255 = 2, then four
    // per-pixel tones for the second row. The six bytes supply the 2 + 4 per-pixel tones, and a
    // flipped bit can make the two disagree.
    auto body = [](QOROStream& o) { old_layouts::beauty_body(o, 4, 2, {2, -9, -257, 4}, std::string("\x01\x02\x03\x04\x05\x06", 6)); };
    for (const std::string& whole : {old_layouts::beauty_object(90, body), old_layouts::beauty_object(90, body, false)})
        read_each<DrawBeautyLineRLERunArray>(whole, [](const DrawBeautyLineRLERunArray& l) {
            // The conversion is checked too, because damaged runs may be read without error and
            // only matter once they are expanded. The temporary layer lives until the call
            // returns.
            gray_rows_fit(*l.to_grayscale_layer());
        });
    roundtrip::Record fill(DrawBeautyFillRLERunArray::descriptor(), [](QOROStream& o) {
        o.store(IntRect(2, 0, 0, 5));
        // Pairs of count and value: 2 x 7 and 3 x 9 fill the first row. A count of 0 sets one
        // pixel to 4, and 4 x 5 completes the second.
        for (int v : {2, 7, 3, 9, 0, 4, 4, 5}) o << v;
    });
    read_each<DrawBeautyFillRLERunArray>(roundtrip::write_object(true, &fill), [](const DrawBeautyFillRLERunArray& a) {
        // The product is formed as long, since damaged dimensions could overflow an int before the
        // limit is compared.
        ASSERT_LE(static_cast<long>(a.width()) * a.height(), DrawBeautyFillRLERunArray::kMaxPixels);
    });
}

TEST(HostileMembers, GrayscaleFiles) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("hostile_gra_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "h.gra").string();
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    const unsigned char px[4] = {7, 255, 255, 8};
    for (int y = 0; y < 4; ++y) rows.push_back(std::make_unique<RunLengthRow>(px, 4, 1));
    const GrayscaleLayer l0(4, 4, std::move(rows));
    const std::string whole = gra::file(121, gra::size(4, 4), {gra::level(l0), gra::level(GrayscaleLayer(l0, 0))});
    // Damaged levels are reported as they are met; the reports are not the point here.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (const auto& bytes : damaged(whole)) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the pyramid opens it. Truncating matters because a prefix is shorter than
        // the copy before it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        QORStreamErrManager errors;
        GrayscalePyramid p(QORString(path.c_str()), nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        for (int k = 0; k < p.level_count(); ++k) {
            // The result is the level that was really loaded, or negative for none. It can differ
            // from k, so the rows of level(got) are checked.
            const int got = p.load_level(k, &errors);
            if (got >= 0) gray_rows_fit(*p.level(got));
        }
    }
    // Both captures must be ended here, or a later capture in the same process would abort.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
}
