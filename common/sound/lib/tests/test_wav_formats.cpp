/*
 * Pins which WAV formats are taken, how their samples are changed on loading and which headers are
 * refused. Each test builds a file in memory with one trait of interest, passes it through the
 * parser or a track or both, and compares the format record and samples. Formats that are already
 * integer PCM keep their bytes, while float and law-coded samples become integers, so the mixing
 * tests at the end can join them with plain ones. Written files are also read by ffprobe where it
 * is installed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "CapturedStderr.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "WavFile.h"

using namespace soundtest;

namespace {

WavError parse(const std::string& bytes, WavInfo& info) {
    return parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), info);
}

// Reads a signed little-endian sample of 16, 24 or 32 bits. The bytes are placed at the top of a
// 32-bit word, so the shift back down copies the sign: three bytes ff ff ff become 0xffffff00 and
// then -1.
std::int32_t sample_at(const std::uint8_t* p, int bits, std::int64_t i) {
    const int bytes = bits / 8;
    std::uint32_t u = 0;
    for (int b = 0; b < bytes; ++b) u |= static_cast<std::uint32_t>(p[i * bytes + b]) << (8 * (b + 4 - bytes));
    return static_cast<std::int32_t>(u) >> (32 - bits);
}

// Packs the values as the raw bytes of floats or, for any width other than 32, of doubles.
std::string floats(std::initializer_list<double> values, int bits) {
    std::string s;
    for (double v : values) {
        if (bits == 32) {
            const float f = static_cast<float>(v);
            s.append(reinterpret_cast<const char*>(&f), 4);
        } else {
            s.append(reinterpret_cast<const char*>(&v), 8);
        }
    }
    return s;
}

// What ffprobe reads of a sound file's first stream, by key; empty when it
// is not installed.
std::map<std::string, std::string> probe(const std::string& path) {
    std::map<std::string, std::string> out;
    // An empty map tells the caller to skip its comparison, so the tests also pass where the tool
    // is missing.
    if (!std::filesystem::exists("/usr/bin/ffprobe")) return out;
    // The output is plain key=value lines. Error messages are sent into the same pipe so that they
    // can be seen by the loop below.
    const std::string cmd = "/usr/bin/ffprobe -v error -select_streams a:0 -show_entries "
                            "stream=codec_name,channels,channel_layout,sample_rate -of default=nw=1 '" + path + "' 2>&1";
    FILE* f = ::popen(cmd.c_str(), "r");
    char line[512];
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // A line with no equals sign is no answer but a message, and is gathered under "error".
        const auto eq = s.find('=');
        if (eq == std::string::npos)
            out["error"] += s;
        else
            out[s.substr(0, eq)] = s.substr(eq + 1);
    }
    if (f != nullptr) ::pclose(f);
    return out;
}

}  // namespace

TEST(WaveFormat, SilenceIsTheMiddleValueOnlyOfUnsignedBytes) {
    // The first pair names its type because the bare braces after it give nothing to deduce one
    // from.
    for (const auto& [bits, silence] : {std::pair{8, 128}, {16, 0}, {24, 0}, {32, 0}}) {
        EXPECT_EQ(WaveFormat::pcm(2, 8000, bits).silence_byte(), silence) << bits;
        // The extensible form must agree with the plain one, as its silence depends on the sample
        // width too.
        EXPECT_EQ(WaveFormat::extensible_pcm(2, 8000, bits, bits, 3).silence_byte(), silence) << bits;
    }
}

TEST(WavFile, ExtensibleFilesKeepTheirSubFormatValidBitsAndMaskWhenReadAndWritten) {
    struct Case {
        const char* name;
        unsigned channels, bits, valid;
        std::uint32_t mask;
        const char* codec;
        const char* layout;
    };
    const Case cases[] = {
        {"24-bit stereo", 2, 24, 24, 0x3, "pcm_s24le", "stereo"},
        {"24 bits in 32", 1, 32, 24, 0x4, nullptr, nullptr},  // a form the other readers take for floats or refuse
        {"5.1 at 16 bits", 6, 16, 16, 0x3f, "pcm_s16le", "5.1"},
        {"8-bit mono", 1, 8, 8, 0x4, "pcm_u8", "mono"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        WavShape w;
        w.channels = c.channels;
        w.rate = 48000;
        w.bits = c.bits;
        w.sub_format = 1;
        // Valid bits may be fewer than the bits stored: one case keeps 24 in a 32-bit sample, and
        // both numbers must survive.
        w.valid_bits = c.valid;
        w.mask = c.mask;
        w.data = dc(480, static_cast<int>(c.channels), static_cast<int>(c.bits), c.bits == 8 ? 200 : 1000);
        SoundTrack t(dir.write("ext.wav", wav(w)).c_str());
        ASSERT_TRUE(t.is_loaded()) << c.name;
        const WaveFormat& f = t.wave_format();
        EXPECT_EQ(f.format_tag, WaveFormat::kExtensible) << c.name;
        EXPECT_TRUE(f.is_pcm()) << c.name;
        EXPECT_EQ(f.valid_bits(), c.valid) << c.name;
        EXPECT_EQ(f.channel_mask(), c.mask) << c.name;
        EXPECT_EQ(f.extra.size(), WaveFormat::kExtensibleSize) << c.name;
        ASSERT_EQ(t.data_size(), static_cast<std::int64_t>(w.data.size())) << c.name;
        // Integer samples are not touched on loading.
        EXPECT_EQ(std::memcmp(t.samples(), w.data.data(), w.data.size()), 0) << c.name;

        // Written back whole, a form other readers decode too.
        const std::string out = dir.file("back.wav");
        t.write_wave_file(QORString(out.c_str()));
        const std::string bytes = TempFolder::contents(out);
        // An extensible record has 40 bytes: 18 as in the plain written form, then 22 of
        // extension. After the 20 bytes of headers it ends at 60, where "data" stands, and the
        // samples start at 68.
        ASSERT_GE(bytes.size(), 68u) << c.name;
        EXPECT_EQ(bytes.substr(12, 4), "fmt ");
        EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 40) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[36]), 22) << c.name;
        EXPECT_EQ(bytes.substr(60, 4), "data") << c.name;
        SoundTrack back(out.c_str());
        ASSERT_TRUE(back.is_loaded()) << c.name;
        // Comparing the whole extension covers the valid bits, the mask and the sub-format at
        // once.
        EXPECT_EQ(back.wave_format().extra, f.extra) << c.name;
        const auto p = c.codec != nullptr ? probe(out) : std::map<std::string, std::string>();
        // Empty for a case with no codec to compare, or when the tool is not installed.
        if (p.empty()) continue;
        // The message is built only if the check fails, and then the key exists, so at() does not
        // throw.
        EXPECT_EQ(p.count("error"), 0u) << c.name << ": " << p.at("error");
        EXPECT_EQ(p.count("codec_name") ? p.at("codec_name") : "", c.codec) << c.name;
        EXPECT_EQ(p.count("channels") ? p.at("channels") : "", std::to_string(c.channels)) << c.name;
        EXPECT_EQ(p.count("channel_layout") ? p.at("channel_layout") : "", c.layout) << c.name;
    }
}

TEST(WavFile, FloatAndLawSamplesBecomeIntegerPcm) {
    struct Case {
        const char* name;
        WavShape shape;
        unsigned bits;
        std::vector<std::int32_t> samples;
    };
    // A sub-format other than 0 asks for an extensible record with that coding; otherwise the tag
    // itself names it. The mask is chosen to have one bit per channel.
    auto shape = [](unsigned tag, unsigned channels, unsigned bits, std::string data, unsigned sub = 0) {
        WavShape w;
        w.tag = tag;
        w.channels = channels;
        w.rate = 8000;
        w.bits = bits;
        w.sub_format = sub;
        w.valid_bits = bits;
        w.mask = channels == 2 ? 3 : 4;
        w.data = std::move(data);
        return w;
    };
    const double nan = std::nan("");
    // Floats are scaled by 2^31, so 0.5 is 0x40000000. Here 1 would be 2^31, one more than fits,
    // and is held at INT32_MAX, as are larger values; those below -1 stop at INT32_MIN, and a NaN
    // becomes 0. Law bytes widen to 16 bits. The first mu-law text gives its length because it
    // contains a zero byte.
    const Case cases[] = {
        {"32-bit float", shape(3, 1, 32, floats({0, 0.5, -1, 1, 2, -3, nan}, 32)), 32,
         {0, 0x40000000, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0}},
        {"64-bit float", shape(3, 1, 64, floats({0.25, -0.5, 1e300}, 64)), 32, {0x20000000, -0x40000000, INT32_MAX}},
        {"extensible float", shape(1, 2, 32, floats({0.5, -0.5}, 32), 3), 32, {0x40000000, -0x40000000}},
        {"mu-law", shape(7, 1, 8, std::string("\xff\x80\x00\x7f", 4)), 16, {0, 32124, -32124, 0}},
        {"A-law", shape(6, 1, 8, "\xd5\x55\xaa\x2a"), 16, {8, -8, 32256, -32256}},
        {"extensible mu-law", shape(1, 2, 8, "\xff\x80", 7), 16, {0, 32124}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SoundTrack t(dir.write("coded.wav", wav(c.shape)).c_str());
        ASSERT_TRUE(t.is_loaded()) << c.name;
        const WaveFormat& f = t.wave_format();
        EXPECT_TRUE(f.is_pcm()) << c.name;
        // The record must describe the converted samples, yet an extensible file stays extensible
        // and keeps its mask.
        EXPECT_EQ(f.format_tag, c.shape.sub_format != 0 ? WaveFormat::kExtensible : WaveFormat::kPcm) << c.name;
        EXPECT_EQ(t.bits_per_sample(), static_cast<int>(c.bits)) << c.name;
        // The valid bits follow the new width: 16 for law samples that were stored in 8.
        EXPECT_EQ(f.valid_bits(), c.bits) << c.name;
        EXPECT_EQ(f.channel_mask(), c.shape.sub_format != 0 ? 3u : 0u) << c.name;
        EXPECT_EQ(f.block_align, c.shape.channels * c.bits / 8) << c.name;
        EXPECT_EQ(f.average_bytes_per_second, 8000 * f.block_align) << c.name;
        ASSERT_EQ(t.data_size(), static_cast<std::int64_t>(c.samples.size() * c.bits / 8)) << c.name;
        // Samples are counted over all channels, so they are divided by the channels to get
        // frames.
        EXPECT_FLOAT_EQ(t.duration(), static_cast<float>(c.samples.size()) / c.shape.channels / 8000) << c.name;
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(sample_at(t.samples(), static_cast<int>(c.bits), static_cast<std::int64_t>(i)), c.samples[i])
                << c.name << " " << i;
    }
}

TEST(WavFile, DataIsReadToTheLastWholeFrame) {
    WavShape w;  // 16-bit stereo: frames of 4 bytes
    w.data = dc(10, 2, 16, 5);
    // Builds a file whose two size fields are free to disagree with the samples that follow.
    auto streamed = [&](std::uint32_t form, std::uint32_t data, const std::string& samples) {
        std::string s = "RIFF";
        put32(s, form);
        s += "WAVE" + fmt_chunk(w) + "data";
        put32(s, data);
        return s + samples;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t size;
    };
    // These sizes mean that the writer did not know the length, so the data runs to the end of the
    // file. In the second case the form size is right: 36 bytes of headers after the size field
    // plus 40 of samples. Bytes that do not fill a frame are dropped: 43 give 40, and 2 give 0.
    const Case cases[] = {
        {"both sizes unknown", streamed(0xffffffff, 0xffffffff, w.data), 40},
        {"the data's size unknown", streamed(36 + 40, 0xffffffff, w.data), 40},
        {"a streaming writer's placeholder sizes", streamed(0x7ffff048, 0x7ffff000, w.data), 40},
        {"unknown size, ending in part of a frame", streamed(0xffffffff, 0xffffffff, w.data + "abc"), 40},
        {"a partial frame at the end", wav(WavShape{1, 2, 22050, 16, w.data + "ab"}), 40},
        {"no whole frame", wav(WavShape{1, 2, 22050, 16, "ab"}), 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        WavInfo info;
        ASSERT_EQ(parse(c.bytes, info), WavError::kNone) << c.name;
        EXPECT_EQ(info.data_size, c.size) << c.name;
        EXPECT_EQ(info.data_offset, 44u) << c.name;
        SoundTrack t(dir.write("s.wav", c.bytes).c_str());
        // A file with no whole frame still loads, as a sound of length 0.
        ASSERT_TRUE(t.is_loaded()) << c.name;
        EXPECT_EQ(t.data_size(), static_cast<std::int64_t>(c.size)) << c.name;
        EXPECT_FLOAT_EQ(t.duration(), static_cast<float>(c.size) / 88200) << c.name;
    }
}

TEST(WavFile, FieldsOutsideTheFormatsAreRefused) {
    // Starts from a mono 8-bit sound that loads and applies one change, so a refusal can be laid
    // to that change.
    auto shape = [](auto change) {
        WavShape w;
        w.channels = 1;
        w.bits = 8;
        w.data = dc(16, 1, 8, 128);
        change(w);
        return wav(w);
    };
    auto extensible = [](WavShape& w) {
        w.sub_format = 1;
        w.valid_bits = w.bits;
        w.mask = 4;
    };
    // Makes a file whose sizes all agree but whose extension has 12 bytes where 22 are needed. The
    // record starts at 20 and now ends at 50, so the ten bytes from there are cut and the form
    // size is lowered by the same ten.
    std::string short_extension = shape([&](WavShape& w) { extensible(w); });
    short_extension[16] = 30;  // a 30-byte record with an extra size of 12
    short_extension[36] = 12;
    short_extension.erase(50, 10);
    short_extension[4] = static_cast<char>(short_extension[4] - 10);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The block and byte rate are set by hand where the case is about their agreement. With a
    // block of 2 and 44100 bytes a second those two fit each other, but a mono 8-bit frame has
    // only one byte.
    const Case cases[] = {
        {"40 bits", shape([](WavShape& w) { w.bits = 40; })},
        {"12 bits", shape([](WavShape& w) { w.bits = 12; w.block = 2; })},
        {"4 bits", shape([](WavShape& w) { w.bits = 4; w.block = 1; })},
        {"65535 channels", shape([](WavShape& w) { w.channels = 65535; })},
        {"2^31 samples a second", shape([](WavShape& w) { w.rate = 0x80000000u; })},
        {"2^32 - 1 samples a second", shape([](WavShape& w) { w.rate = 0xffffffffu; })},
        {"10 samples a second", shape([](WavShape& w) { w.rate = 10; })},
        {"bytes a second off the block", shape([](WavShape& w) { w.byte_rate = 22051; })},
        {"block larger than a frame", shape([](WavShape& w) { w.block = 2; w.byte_rate = 44100; })},
        {"16-bit float", shape([](WavShape& w) { w.tag = 3; w.bits = 16; })},
        {"16-bit mu-law", shape([](WavShape& w) { w.tag = 7; w.bits = 16; })},
        {"valid bits above the sample's", shape([&](WavShape& w) { extensible(w); w.valid_bits = 9; })},
        {"an extension too short", short_extension},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        WavInfo info;
        EXPECT_EQ(parse(c.bytes, info), WavError::kBadFormat) << c.name;
        SoundTrack t(dir.write("bad.wav", c.bytes).c_str());
        EXPECT_FALSE(t.is_loaded()) << c.name;
        EXPECT_TRUE(t.has_failed()) << c.name;
        EXPECT_EQ(t.samples(), nullptr) << c.name;
    }
}

// ---- mixing

TEST(SoundMixing, ExtensibleTracksMixWithPlainOnes) {
    TempFolder dir;
    WavShape ext, plain;
    ext.sub_format = 1;
    ext.bits = ext.valid_bits = 24;
    ext.mask = 3;
    ext.data = dc(2205, 2, 24, 0x120000);
    plain.data = dc(2205, 2, 16, 0x1000);  // 0x100000 at 24 bits
    QORLinkedList tracks(true);
    tracks.append(new SoundTrack(dir.write("ext.wav", wav(ext)).c_str()));
    tracks.append(new SoundTrack(dir.write("plain.wav", wav(plain)).c_str()));
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    const std::string err = stderr_of([&] { mix_sound_tracks(tracks, 1, 2, 24, format, buffer, length); });
    // No message means that neither track was skipped.
    EXPECT_EQ(err, "");
    EXPECT_EQ(format.bits_per_sample, 24);
    EXPECT_EQ(format.channels, 2);
    // Two frames at 24 a second are 1837.5 sample frames; the half is dropped, and each frame has
    // 2 channels of 3 bytes.
    ASSERT_EQ(length, 1837 * 6);
    // The plain track's 0x1000 widens to 0x100000, and its average with 0x120000 is 0x110000.
    // Index 3673 is the last value.
    for (std::int64_t i : {0, 1, 2000, 3673}) EXPECT_EQ(sample_at(buffer.get(), 24, i), 0x110000) << i;
}

TEST(SoundMixing, TheMixEndsWithTheLastSound) {
    // Sounds of 2 KB or so over a range of 100 s: the mix holds them and the
    // silence before them, not the silence after (the movie adds that).
    TempFolder dir;
    WavShape w;
    w.channels = 1;
    w.rate = 8000;
    w.data = dc(800, 1, 16, 300);  // 0.1 s
    QORLinkedList tracks(true);
    // The later sound is added first, so the end cannot simply be taken from the last track in the
    // list.
    for (float offset : {0.5f, 0.25f}) {
        auto* t = new SoundTrack(dir.write("t" + std::to_string(tracks.count()) + ".wav", wav(w)).c_str());
        t->set_offset(offset);
        tracks.append(t);
    }
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    // 2400 frames at 24 a second ask for 100 s, but the last sound ends at 0.6 s, which is 4000 +
    // 800 frames of 2 bytes.
    mix_sound_tracks(tracks, 1, 2400, 24, format, buffer, length);
    ASSERT_EQ(length, (4000 + 800) * 2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(sample_at(buffer.get(), 16, 1999), 0);
    // The sounds do not overlap, yet each is halved to 150, because the sum is divided by the
    // number of tracks and not by those sounding at that moment.
    EXPECT_EQ(sample_at(buffer.get(), 16, 2000), 150);
    EXPECT_EQ(sample_at(buffer.get(), 16, 4000), 150);
    EXPECT_EQ(sample_at(buffer.get(), 16, 4799), 150);
}
