/*
 * Tests the conversion of PCM samples between depths, channel counts and rates. Small cases with
 * results worked out by hand pin down the arithmetic, and a table of formats checks which
 * conversions are refused and with which code. The last test feeds a long ramp to PcmStream in
 * uneven pieces and compares the result with a single pcm_convert() call, so it relies on the
 * first test for the values themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PcmConverter.h"
#include "SoundTestSupport.h"

namespace {

// Converts into a buffer of room bytes and gives the samples as integers, 8-bit ones unsigned and
// others read as signed 16-bit. The 0xee fill makes a byte that is counted but not written show up
// as something other than silence.
std::vector<int> convert(const WaveFormat& from, const std::string& in, const WaveFormat& to, std::size_t room) {
    std::vector<std::uint8_t> out(room, 0xee);
    const std::uint64_t n = pcm_convert(from, reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), to,
                                        out.data(), out.size());
    std::vector<int> values;
    const int b = to.bits_per_sample / 8;
    for (std::uint64_t i = 0; i + b <= n; i += b) {
        if (b == 1) {
            values.push_back(out[i]);
        } else {
            std::int16_t v;
            std::memcpy(&v, &out[i], 2);
            values.push_back(v);
        }
    }
    return values;
}

std::string s16(std::initializer_list<int> values) {
    std::string s;
    // Negative values go in as two's complement: -7 becomes 0xfff9, stored as f9 ff.
    for (int v : values) soundtest::put16(s, static_cast<unsigned>(v) & 0xffff);
    return s;
}

}  // namespace

TEST(PcmConverter, DepthChannelsAndRateConvert) {
    struct Case {
        const char* name;
        WaveFormat from, to;
        std::string in;
        std::size_t room;
        std::vector<int> out;
    };
    // 8-bit samples are centred on 0x80, so 0xc0 becomes 64 * 256 = 16384. Raising the rate by 3/2
    // reads the input at steps of 2/3: position 0.67 between 0 and 300 gives 200, and positions
    // past the last sample repeat it, hence the final 900. A room of 5 bytes holds two whole
    // 16-bit samples.
    const Case cases[] = {
        {"8 to 16 bits", WaveFormat::pcm(1, 8000, 8), WaveFormat::pcm(1, 8000, 16), std::string("\x80\xc0\x00", 3), 64,
         {0, 16384, -32768}},
        {"16 to 8 bits", WaveFormat::pcm(1, 8000, 16), WaveFormat::pcm(1, 8000, 8), s16({0, 16384, -32768}), 64,
         {128, 192, 0}},
        {"mono to stereo", WaveFormat::pcm(1, 8000, 16), WaveFormat::pcm(2, 8000, 16), s16({5, -7}), 64,
         {5, 5, -7, -7}},
        {"stereo to mono averages", WaveFormat::pcm(2, 8000, 16), WaveFormat::pcm(1, 8000, 16), s16({100, 300, -5, -7}),
         64, {200, -6}},
        {"rate raised by 3/2 interpolates", WaveFormat::pcm(1, 8000, 16), WaveFormat::pcm(1, 12000, 16),
         s16({0, 300, 600, 900}), 64, {0, 200, 400, 600, 800, 900}},
        {"rate halved", WaveFormat::pcm(2, 22050, 16), WaveFormat::pcm(2, 11025, 16), s16({1, 2, 3, 4, 5, 6, 7, 8}), 64,
         {1, 2, 5, 6}},
        {"raised 8-bit goes the general way", WaveFormat::pcm(1, 8000, 8), WaveFormat::pcm(1, 16000, 16), "\x80\xc0", 64,
         {0, 8192, 16384, 16384}},
        {"the room bounds the output", WaveFormat::pcm(1, 8000, 16), WaveFormat::pcm(1, 12000, 16),
         s16({0, 300, 600, 900}), 5, {0, 200}},
        {"a half frame is not converted", WaveFormat::pcm(2, 8000, 16), WaveFormat::pcm(2, 8000, 16), s16({1, 2, 3}), 64,
         {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(c.from, c.in, c.to, c.room), c.out) << c.name;
}

TEST(PcmConverter, OnlyIntegerPcmConverts) {
    // 4 bits make no whole byte, so the block size here is 0; the refusal expected below is for
    // the format, not a bad parameter.
    WaveFormat adpcm = WaveFormat::pcm(1, 8000, 4);
    adpcm.format_tag = 2;
    WaveFormat odd_align = WaveFormat::pcm(2, 8000, 16);
    // Two 16-bit channels need 4 bytes. A wrong block size is a bad parameter, unlike a coding or
    // depth that cannot be converted.
    odd_align.block_align = 3;
    const WaveFormat to = WaveFormat::pcm(2, 8000, 16);
    EXPECT_EQ(pcm_convert_check(adpcm, to), kPcmConvertNotPossible);
    EXPECT_EQ(pcm_convert_check(WaveFormat::pcm(1, 8000, 12), to), kPcmConvertNotPossible);
    EXPECT_EQ(pcm_convert_check(odd_align, to), kPcmConvertBadParameter);
    EXPECT_EQ(pcm_convert_check(WaveFormat::pcm(1, 8000, 24), to), kPcmConvertOk);
    // An extensible record converts by its sub-format, which its extension names.
    const std::uint8_t pcm_ext[22] = {16, 0, 3, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    WaveFormat ext = WaveFormat::pcm(2, 8000, 16);
    ext.format_tag = 0xfffe;
    ext.extra.assign(pcm_ext, pcm_ext + 22);
    EXPECT_EQ(pcm_kind(ext), PcmKind::kInteger);
    EXPECT_EQ(pcm_convert_check(ext, to), kPcmConvertOk);
    // Byte 6 is the low byte of the sub-format tag, after the 2 bytes of valid bits and the 4 of
    // the mask.
    ext.extra[6] = 3;  // IEEE float
    EXPECT_EQ(pcm_kind(ext), PcmKind::kFloat);
    EXPECT_EQ(pcm_convert_check(ext, to), kPcmConvertNotPossible);
    // One byte short of the 22 of the extension, so the sub-format no longer counts even though
    // its bytes are still there.
    ext.extra.resize(21);  // cut short
    EXPECT_EQ(pcm_kind(ext), PcmKind::kOther);
    EXPECT_EQ(pcm_convert_check(ext, to), kPcmConvertNotPossible);
    // The texts are compared exactly, with their spaces and line ends.
    EXPECT_STREQ(pcm_convert_error_text(512), " The requested operation cannot be performed. \n");
    EXPECT_STREQ(pcm_convert_error_text(99), "UnKnown error\n");
}

namespace {

// n frames of a ramp in every channel, each channel apart from the others.
std::string ramp(const WaveFormat& f, int n) {
    std::string s;
    const int bytes = f.bits_per_sample / 8;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < f.channels; ++c) {
            // Stays within 30000 either way, so it fits 16 bits. Odd channels are negative, which
            // makes swapped channels show.
            const std::int32_t v = (i * 97 + c * 5000) % 30000 * (c % 2 ? -1 : 1);
            // Moves the low bytes of v to the top of the word; going unsigned first keeps the
            // shift of a negative value well defined.
            const auto u = static_cast<std::uint32_t>(v) << (32 - 8 * bytes);
            for (int b = 0; b < bytes; ++b) {
                // Bytes come out lowest first: -5000 in 16 bits is 0xec78, written as 78 ec.
                auto byte = static_cast<std::uint8_t>(u >> (32 - 8 * bytes + 8 * b));
                // Flipping the top bit turns a signed byte into the unsigned form of 8-bit PCM,
                // where silence is 0x80.
                if (bytes == 1) byte ^= 0x80;
                s += static_cast<char>(byte);
            }
        }
    return s;
}

}  // namespace

// A stream given in pieces of any size, half frames included, converts to
// the same bytes as the whole at once.
TEST(PcmConverter, PiecesOfAStreamJoinIntoTheWholeConversion) {
    struct Case {
        const char* name;
        WaveFormat from, to;
    };
    const Case cases[] = {
        {"44.1 to 48 kHz stereo", WaveFormat::pcm(2, 44100, 16), WaveFormat::pcm(2, 48000, 16)},
        {"48 to 44.1 kHz stereo", WaveFormat::pcm(2, 48000, 16), WaveFormat::pcm(2, 44100, 16)},
        {"22.05 kHz 8-bit mono to 44.1 kHz stereo", WaveFormat::pcm(1, 22050, 8), WaveFormat::pcm(2, 44100, 16)},
        {"24-bit stereo to 16-bit mono", WaveFormat::pcm(2, 32000, 24), WaveFormat::pcm(1, 32000, 16)},
        {"a sixth of the rate", WaveFormat::pcm(2, 48000, 16), WaveFormat::pcm(2, 8000, 16)},
        {"the same format", WaveFormat::pcm(2, 44100, 16), WaveFormat::pcm(2, 44100, 16)},
    };
    // Mostly odd sizes, so pieces end inside samples and frames and the stream must carry the rest
    // over.
    const std::vector<std::size_t> pieces = {1, 3, 7, 1001, 2, 4095, 5};
    for (const Case& c : cases) {
        const std::string in = ramp(c.from, 9000);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
        // Eight times the input is the largest growth in the table: 8-bit mono to 16-bit stereo at
        // twice the rate is 2 * 2 * 2.
        std::vector<std::uint8_t> whole(in.size() * 8);
        whole.resize(pcm_convert(c.from, bytes, in.size(), c.to, whole.data(), whole.size()));
        // Without this, two empty results would pass as equal.
        ASSERT_GT(whole.size(), 0u) << c.name;

        // One stream serves all pieces of a case, as its state has to last from one piece to the
        // next.
        PcmStream stream(c.from, c.to);
        std::vector<std::uint8_t> joined;
        std::size_t at = 0;
        for (std::size_t k = 0; at < in.size(); ++k) {
            const std::size_t n = std::min(pieces[k % pieces.size()], in.size() - at);
            // room_for() must promise enough space before the piece is converted; the assertion
            // below checks that the result kept within it.
            std::vector<std::uint8_t> out(stream.room_for(n));
            const std::uint64_t got = stream.convert(bytes + at, n, out.data(), out.size());
            ASSERT_LE(got, out.size()) << c.name;
            joined.insert(joined.end(), out.begin(), out.begin() + static_cast<long>(got));
            at += n;
        }
        std::vector<std::uint8_t> rest(stream.room_for(0));
        // finish() fills rest while the arguments are evaluated, before insert() copies from it.
        // Output still held back after the last piece comes out here.
        joined.insert(joined.end(), rest.begin(),
                      rest.begin() + static_cast<long>(stream.finish(rest.data(), rest.size())));
        ASSERT_EQ(joined.size(), whole.size()) << c.name;
        // Finds the first differing byte, so a failure prints one position instead of two long
        // buffers. The full size stands for no difference.
        std::size_t first_wrong = whole.size();
        for (std::size_t i = 0; i < whole.size(); ++i)
            if (joined[i] != whole[i]) {
                first_wrong = i;
                break;
            }
        EXPECT_EQ(first_wrong, whole.size()) << c.name;
    }
}
