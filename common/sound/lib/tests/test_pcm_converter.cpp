#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PcmConverter.h"
#include "SoundTestSupport.h"

namespace {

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
    WaveFormat adpcm = WaveFormat::pcm(1, 8000, 4);
    adpcm.format_tag = 2;
    WaveFormat odd_align = WaveFormat::pcm(2, 8000, 16);
    odd_align.block_align = 3;
    const WaveFormat to = WaveFormat::pcm(2, 8000, 16);
    EXPECT_EQ(pcm_convert_check(adpcm, to), kPcmConvertNotPossible);
    EXPECT_EQ(pcm_convert_check(WaveFormat::pcm(1, 8000, 12), to), kPcmConvertNotPossible);
    EXPECT_EQ(pcm_convert_check(odd_align, to), kPcmConvertBadParameter);
    EXPECT_EQ(pcm_convert_check(WaveFormat::pcm(1, 8000, 24), to), kPcmConvertOk);
    EXPECT_STREQ(pcm_convert_error_text(512), " The requested operation cannot be performed. \n");
    EXPECT_STREQ(pcm_convert_error_text(99), "UnKnown error\n");
}
