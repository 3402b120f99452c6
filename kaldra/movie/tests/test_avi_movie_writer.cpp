/*
 * Runs an AVI writer through begin, add_frame, add_sound or add_sounds, and close, then reads the
 * file back with read_avi_file and, where they are installed, with ffprobe and ffmpeg. Test frames
 * carry their number in the blue channel, so the first stored pixel byte of frame n is n, which
 * tells whether a frame landed where the index says. Sound goes in after the frames and before
 * close, over a range that starts at frame 1 and leaves out its end, so 1, 49 means 48 frames. WAV
 * sources and movies share a temporary folder, whose entries show whether a failed movie left
 * something behind. Two tests call packed_bitmap directly and need no file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "AVIMovieReader.h"
#include "AVIMovieWriter.h"
#include "CapturedStderr.h"
#include "MovieProbe.h"
#include "QORLinkedList.h"
#include "QORPixmap.h"
#include "Settings.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"

using namespace soundtest;

namespace {

// A frame whose pixel (x, y) is (x, y, frame, 255) in RGBA.
std::unique_ptr<QORPixmap> frame(int w, int h, int n) {
    auto p = std::make_unique<QORPixmap>(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The casts keep only the low byte, so coordinates past 255 wrap: row 287 is stored as
            // 31. Tests on larger frames have to expect the wrapped value.
            unsigned char* q = p->pixel_address(x, y);
            q[0] = static_cast<unsigned char>(x), q[1] = static_cast<unsigned char>(y);
            q[2] = static_cast<unsigned char>(n), q[3] = 255;
        }
    return p;
}

// A movie file read back whole. The frame and sound offsets in info index straight into bytes, so
// a test can look at the stored data without seeking or parsing again.
struct Movie {
    AVIMovieInfo info;
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// An empty error means the file was read. Tests assert that before using any offset, since after a
// failure info may not describe the bytes.
Movie read_movie(const std::string& path) {
    Movie m;
    m.error = read_avi_file(path.c_str(), m.info, m.bytes);
    return m;
}

}  // namespace

// The setting is a percentage stored times 100 and held to 1..10000: "75" gives 7500 without a
// message, while "0" gives 1 and "150" gives 10000, both with a complaint. "99999999" times 100
// would not fit in 32 bits, yet must still end at 10000. A codec the writer complains of does not
// stop the movie, and its letters are kept as the handler.
TEST(AVIMovieWriter, SettingsGiveQualityAndHandler) {
    struct Case {
        const char* compression;
        const char* codec;
        int quality;
        const char* handler;
        const char* err;
    };
    const Case cases[] = {
        {"0", nullptr, 1, "MSVC", "Invalid quality setting\n"},
        {"150", nullptr, 10000, "MSVC", "Invalid quality setting\n"},
        {"75", nullptr, 7500, "MSVC", ""},
        {"99999999", "CVID", 10000, "CVID", "Invalid quality setting\n"},
        {"50", "XVID", 5000, "XVID",
         "Invald codec: 'XVID'\nMovie frames are written as uncompressed 32-bit bitmaps whatever the codec.\n"},
        {"50", "AB", 5000, "AB\0\0",
         "Invald codec: 'AB'\nMovie frames are written as uncompressed 32-bit bitmaps whatever the codec.\n"},
    };
    TempFolder dir;
    auto sample = frame(8, 4, 0);
    for (const Case& c : cases) {
        // The setting is in place before the writer is made, so it counts whether it is looked up
        // at construction or in begin. Each case gets its own scope and its own writer, so no
        // options carry over.
        ScopedDefault q(QORString("*.AVICompression"), QORString(c.compression));
        AVIMovieWriter w;
        const std::string err = stderr_of([&] {
            EXPECT_TRUE(w.begin(QORString(dir.file("m.avi").c_str()), *sample, 24, c.codec));
        });
        EXPECT_EQ(err, c.err) << c.compression;
        EXPECT_EQ(w.options().quality, c.quality) << c.compression;
        // Comparing the four characters as raw memory avoids assuming a byte order. It always
        // reads four bytes, which is why the short name in the table is written out with its
        // padding zeros.
        std::uint32_t handler;
        std::memcpy(&handler, c.handler, 4);
        EXPECT_EQ(w.options().handler, handler) << c.compression;
        EXPECT_EQ(w.options().flags, 8u);
        // No frame has been added here, so this also holds close to succeeding on a movie that was
        // begun and left empty.
        EXPECT_TRUE(w.close());
    }
}

// The size is wider than 255 both ways, so a header field cut to one byte would show. A row takes
// 384 * 4 = 1536 bytes, and the pixels follow a 40-byte bitmap header whose first three 32-bit
// fields are its own size, the width and the height.
TEST(AVIMovieWriter, FramesAreBottomUpBlueGreenRedAlpha) {
    auto p = frame(384, 288, 7);
    const std::vector<std::uint8_t> b = AVIMovieWriter::packed_bitmap(*p);
    ASSERT_EQ(b.size(), 40u + 288u * 1536u);
    const std::uint32_t expect[] = {40, 384, 288};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + 4 * i, 4);
        EXPECT_EQ(v, expect[i]);
    }
    EXPECT_EQ(b[14], 32);  // bits per pixel
    EXPECT_EQ(b[16], 0);   // uncompressed
    // First stored row is the bottom row (y = 287); pixel x = 5 as B, G, R, A.
    const std::uint8_t* px = b.data() + 40 + 5 * 4;
    // Blue comes first in the stored pixel, and the source frame keeps its number there, hence 7.
    // Red, which holds x, moves to third place.
    EXPECT_EQ(px[0], 7);
    EXPECT_EQ(px[1], 287 & 0xff);
    EXPECT_EQ(px[2], 5);
    EXPECT_EQ(px[3], 255);
    // Skips 287 stored rows and reads the green byte of the first pixel, which holds y. It is 0
    // only if the rows were turned over; in top-down order it would be 31.
    EXPECT_EQ(b[40 + 287 * 1536 + 1], 0);  // the last row is the top one
}

// A 16-bit frame is packed as its high bytes, not dropped.
TEST(AVIMovieWriter, SixteenBitFramesArePackedAsEightBit) {
    auto p8 = frame(6, 4, 7);
    QORPixmap p16(6, 4, QORPixmap::RGBA16);
    // Each 16-bit sample is the 8-bit one as its high byte with 0x7F below it, so 255 becomes
    // 0xFF7F. Taking the high byte gives 255 back, whereas dividing by 257 and truncating would
    // give 254. A row has 6 pixels of 4 samples, hence 24 steps.
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 6 * 4; ++i)
            reinterpret_cast<std::uint16_t*>(p16.row(y))[i] = static_cast<std::uint16_t>(p8->row(y)[i] * 256 + 0x7F);
    const std::vector<std::uint8_t> want = AVIMovieWriter::packed_bitmap(*p8);
    const std::vector<std::uint8_t> got = AVIMovieWriter::packed_bitmap(p16);
    ASSERT_EQ(got.size(), 40u + 6u * 4u * 4u);
    EXPECT_EQ(got, want);
}

// Three seconds of sound meet 48 frames at 24 fps, which last two, so the last second has to be
// cut off. The checks cover the stream headers, both indexes and the sound length.
TEST(AVIMovieWriter, AMovieWithSoundReadsBackWhole) {
    TempFolder dir;
    WavShape w;
    w.rate = 44100;
    w.data = dc(44100 * 3, 2, 16, 300);
    SoundTrack track(dir.write("s.wav", wav(w)).c_str());
    ASSERT_TRUE(track.is_loaded());
    const std::string path = dir.file("movie.avi");
    AVIMovieWriter writer;
    auto sample = frame(64, 48, 0);
    ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 24, "MSVC"));
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(writer.add_frame(*frame(64, 48, i)));
    EXPECT_EQ(writer.frame_counter(), 48);
    writer.add_sound(track, 1, 49);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears when it is whole";
    ASSERT_TRUE(writer.close());

    Movie m = read_movie(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.info.riff_count, 1);
    EXPECT_EQ(m.info.width, 64);
    EXPECT_EQ(m.info.height, 48);
    EXPECT_EQ(m.info.bit_count, 32);
    EXPECT_EQ(m.info.video_rate, 24u);
    EXPECT_EQ(m.info.video_scale, 1u);
    EXPECT_EQ(m.info.video_length, 48u);
    EXPECT_EQ(m.info.total_frames, 48u);
    ASSERT_EQ(m.info.frames.size(), 48u);
    // The old index lists sound chunks along with frames, while the standard index figure on the
    // next line counts frames alone.
    EXPECT_EQ(m.info.old_index_entries, 48 + static_cast<int>(m.info.sound.size()));
    EXPECT_EQ(m.info.standard_index_frames, 48);
    // Frame 10's bottom-left pixel.
    EXPECT_EQ(m.bytes[m.info.frames[10].offset], 10);
    ASSERT_TRUE(m.info.has_audio);
    // The scale is one sample frame, 2 channels of 2 bytes, and the rate is bytes per second. Rate
    // over scale gives 44100 sample frames a second, and the length is counted in the same unit:
    // 352800 / 4 = 88200.
    EXPECT_EQ(m.info.audio_scale, 4u);
    EXPECT_EQ(m.info.audio_rate, 44100u * 4);
    EXPECT_EQ(m.info.audio_sample_size, 4u);
    EXPECT_EQ(m.info.sound_bytes, 352800u);  // frames 1..48 at 24 fps: two seconds
    EXPECT_EQ(m.info.audio_length, 352800u / 4);

    auto p = probe(path);
    // Skipping leaves the test at once, so the checks that need no outside program have to stand
    // above this line.
    if (p.empty()) GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(p["error"], "");
    EXPECT_EQ(p["v:nb_read_frames"], "48");
    EXPECT_EQ(p["v:width"], "64");
    EXPECT_EQ(p["v:height"], "48");
    EXPECT_EQ(p["v:r_frame_rate"], "24/1");
    EXPECT_EQ(p["a:sample_rate"], "44100");
    EXPECT_EQ(p["a:channels"], "2");
    EXPECT_EQ(p["a:bytes"], "352800");
}

// Sound that starts late or ends early must still fill the whole two seconds of picture. Silence
// depends on the sample size: 16-bit samples are signed and rest at 0, 8-bit samples are unsigned
// and rest at 128.
TEST(AVIMovieWriter, SoundIsPaddedWithSilence) {
    struct Case {
        const char* name;
        unsigned bits, rate;
        int frames;     // of sound
        float offset;
        std::int64_t lead;  // silent bytes before the sound
        std::uint8_t silence;
    };
    const Case cases[] = {
        {"16-bit, starting a second in", 16, 11025, 11025 * 3, 1.0f, 22050, 0},
        {"8-bit, shorter than the range", 8, 8000, 4000, 0.0f, 0, 128},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        WavShape w;
        w.channels = 1;
        w.bits = c.bits;
        w.rate = c.rate;
        // Both bytes of 0x0505 are the same, so the byte checks below hold whether they land on
        // the low or the high half of a sample.
        w.data = dc(c.frames, 1, c.bits, c.bits == 8 ? 200 : 0x0505);
        SoundTrack track(dir.write("s.wav", wav(w)).c_str());
        track.set_offset(c.offset);
        const std::string path = dir.file("m.avi");
        AVIMovieWriter writer;
        auto sample = frame(16, 16, 0);
        ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 24, nullptr));
        for (int i = 0; i < 48; ++i) writer.add_frame(*frame(16, 16, i));
        writer.add_sound(track, 1, 49);
        ASSERT_TRUE(writer.close());
        Movie m = read_movie(path);
        ASSERT_EQ(m.error, "") << c.name;
        std::string sound;
        for (const auto& ch : m.info.sound) sound.append(reinterpret_cast<const char*>(&m.bytes[ch.offset]), ch.size);
        const std::size_t expected = 2 * c.rate * (c.bits / 8);
        ASSERT_EQ(sound.size(), expected) << c.name;
        // End is where the sound would stop if nothing cut it. In the first case that is 22050 +
        // 66150 = 88200, past the 44100 bytes the movie holds, hence the min below; in the second
        // it is 4000 of 16000.
        const std::size_t end = static_cast<std::size_t>(c.lead) + w.data.size();
        // Looks at the bytes on either side of each change between silence and sound, and at both
        // ends. The second case checks bytes 0, 3999, 4000 and 15999, where sound turns to silence
        // at 4000.
        for (std::size_t i : {std::size_t{0}, static_cast<std::size_t>(c.lead) - 1, static_cast<std::size_t>(c.lead),
                              std::min(end, expected) - 1, std::min(end, expected), expected - 1}) {
            // With no lead, lead - 1 becomes the largest size_t and is skipped. An end at or past
            // the movie's length has no byte after it to look at, so that index is skipped too.
            if (i >= expected || (c.lead == 0 && i == static_cast<std::size_t>(-1))) continue;
            const bool silent = i < static_cast<std::size_t>(c.lead) || i >= end;
            EXPECT_EQ(static_cast<std::uint8_t>(sound[i]), silent ? c.silence : static_cast<std::uint8_t>(w.data[0]))
                << c.name << " byte " << i;
        }
        auto p = probe(path);
        if (!p.empty()) {
            EXPECT_EQ(p["a:bytes"], std::to_string(expected)) << c.name;
            EXPECT_EQ(p["v:nb_read_frames"], "48") << c.name;
        }
    }
}

// The second track differs in rate, channels and sample size and has to be converted to 22050 Hz,
// stereo, 16 bits. Its constant 128 is 8-bit silence, so it adds nothing to the sum but still
// counts as a track.
TEST(AVIMovieWriter, MixedTracksMakeOneStream) {
    TempFolder dir;
    WavShape a, b;
    a.rate = b.rate = 22050;
    a.data = dc(22050, 2, 16, 1000);
    b.channels = 1;
    b.bits = 8;
    b.rate = 11025;
    b.data = dc(11025, 1, 8, 128);
    QORLinkedList tracks(true);
    tracks.append(new SoundTrack(dir.write("a.wav", wav(a)).c_str()));
    tracks.append(new SoundTrack(dir.write("b.wav", wav(b)).c_str()));
    const std::string path = dir.file("m.avi");
    AVIMovieWriter writer;
    auto sample = frame(16, 16, 0);
    ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 24, nullptr));
    for (int i = 0; i < 24; ++i) writer.add_frame(*frame(16, 16, i));
    writer.add_sounds(tracks, 1, 25);
    ASSERT_TRUE(writer.close());
    Movie m = read_movie(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.info.audio_format.channels, 2);
    EXPECT_EQ(m.info.audio_format.samples_per_second, 22050u);
    // 24 frames at 24 fps are one second: 22050 sample frames of 4 bytes.
    EXPECT_EQ(m.info.sound_bytes, 88200u);
    std::int16_t first;
    std::memcpy(&first, &m.bytes[m.info.sound[0].offset], 2);
    // The tracks are averaged, not added: (1000 + 0) / 2 = 500.
    EXPECT_EQ(first, 500);
    auto p = probe(path);
    if (!p.empty()) {
        EXPECT_EQ(p["a:bytes"], "88200");
    }
}

TEST(AVIMovieWriter, LongMoviesGoOnInOpenDMLLists) {
    TempFolder dir;
    WavShape w;
    w.rate = 8000;
    w.channels = 1;
    w.data = dc(8000 * 10, 1, 16, 77);
    SoundTrack track(dir.write("s.wav", wav(w)).c_str());
    const std::string path = dir.file("long.avi");
    AVIMovieWriter writer;
    // Has to come before begin and the frames. A frame is 64 * 48 * 4 = 12288 bytes, so eight take
    // 98304 of the 102400 allowed, and 100 frames need more than ten lists.
    writer.set_riff_limit(100 * 1024);  // about eight frames of 64 x 48 a list
    auto sample = frame(64, 48, 0);
    ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 25, nullptr));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(writer.add_frame(*frame(64, 48, i)));
    writer.add_sound(track, 1, 101);
    ASSERT_TRUE(writer.close());
    Movie m = read_movie(path);
    ASSERT_EQ(m.error, "");
    EXPECT_GT(m.info.riff_count, 10);
    // One entry per list holding frames; the sound may fill a list of its own.
    EXPECT_LE(m.info.super_index_entries, m.info.riff_count);
    EXPECT_GE(m.info.super_index_entries, m.info.riff_count - 1);
    ASSERT_EQ(m.info.frames.size(), 100u);
    EXPECT_EQ(m.info.standard_index_frames, 100);
    EXPECT_EQ(m.info.total_frames, 100u);
    EXPECT_LT(m.info.old_index_entries, 100);  // the old index covers the first list only
    // Takes a frame from the start, the middle and the end, so that offsets in later lists are
    // checked as well as those in the first.
    for (int i : {0, 57, 99}) EXPECT_EQ(m.bytes[m.info.frames[i].offset], i);
    // 100 frames at 25 fps last four seconds, so only four of the track's ten are stored, at 8000
    // samples of 2 bytes a second.
    EXPECT_EQ(m.info.sound_bytes, 4u * 8000 * 2);
    auto p = probe(path);
    if (p.empty()) GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(p["error"], "");
    EXPECT_EQ(p["v:nb_read_frames"], "100");
    EXPECT_EQ(p["a:bytes"], std::to_string(4 * 8000 * 2));
}

// After a failed begin the writer must stay harmless to use: add_frame and close return false, the
// frame counter is -1, and the folder stays empty, with no partly written file in it.
TEST(AVIMovieWriter, AMovieThatCannotBeginWritesNothing) {
    TempFolder dir;
    auto sample = frame(16, 16, 0);
    struct Case {
        const char* name;
        std::string path;
        int rate;
        int width;
    };
    const Case cases[] = {
        {"no such folder", dir.file("none/m.avi"), 24, 16},
        {"a folder in the way", dir.path, 24, 16},
        {"no frame rate", dir.file("m.avi"), 0, 16},
        {"an empty sample", dir.file("m.avi"), 24, 0},
    };
    for (const Case& c : cases) {
        AVIMovieWriter w;
        // Width 0 stands for an empty pixmap, built directly with no pixels to fill.
        auto s = c.width > 0 ? frame(c.width, 16, 0) : std::make_unique<QORPixmap>(0, 0, QORPixmap::RGBA8);
        EXPECT_FALSE(w.begin(QORString(c.path.c_str()), *s, c.rate, nullptr)) << c.name;
        EXPECT_FALSE(w.add_frame(*sample)) << c.name;
        EXPECT_EQ(w.frame_counter(), -1);
        EXPECT_FALSE(w.close()) << c.name;
        EXPECT_EQ(dir.entry_count(), 0) << c.name;
    }
    // A frame of another size is refused; the movie goes on.
    AVIMovieWriter w;
    ASSERT_TRUE(w.begin(QORString(dir.file("m.avi").c_str()), *sample, 24, nullptr));
    EXPECT_FALSE(w.add_frame(*frame(8, 8, 0)));
    EXPECT_TRUE(w.add_frame(*sample));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(read_movie(dir.file("m.avi")).info.frames.size(), 1u);
}

namespace {

// An extensible format record (tag 0xFFFE) with its 22-byte extension: valid
// bits, channel mask and the PCM sub-format.
WaveFormat extensible(int channels, int rate, int bits, int valid_bits, std::uint32_t mask) {
    // Starts from a plain PCM record so that the rate and block size are worked out as usual, then
    // changes the tag and adds the extension. Valid bits and mask go in low byte first: a mask of
    // 0x3f is stored as 3f 00 00 00.
    WaveFormat f = WaveFormat::pcm(channels, rate, bits);
    f.format_tag = 0xfffe;
    const std::uint8_t ext[22] = {static_cast<std::uint8_t>(valid_bits), static_cast<std::uint8_t>(valid_bits >> 8),
                                  static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(mask >> 8),
                                  static_cast<std::uint8_t>(mask >> 16), static_cast<std::uint8_t>(mask >> 24),
                                  0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                  0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    f.extra.assign(ext, ext + sizeof ext);
    return f;
}

// WAV bytes holding the format record as given, extra bytes and all.
std::string wav_of(const WaveFormat& f, const std::string& data) {
    // The string gets its full size first because header_bytes writes through a bare pointer and
    // cannot make it grow. The extra bytes must follow directly, inside the same chunk.
    std::string fmt(WaveFormat::kHeaderSize, '\0');
    f.header_bytes(reinterpret_cast<std::uint8_t*>(fmt.data()));
    fmt.append(f.extra.begin(), f.extra.end());
    return riff(chunk("fmt ", fmt) + chunk("data", data));
}

// n sample frames of the format, each byte its place modulo 251.
std::string pattern(const WaveFormat& f, int n) {
    // 251 is prime and shares no factor with the block sizes used here, so sound that is shifted,
    // dropped or repeated by a few sample frames no longer matches. A constant level would hide
    // such a mistake.
    std::string s(static_cast<std::size_t>(n) * f.block_align, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// The movie's sound chunks joined in file order.
std::string sound_of(const Movie& m) {
    std::string s;
    for (const auto& ch : m.info.sound) s.append(reinterpret_cast<const char*>(&m.bytes[ch.offset]), ch.size);
    return s;
}

// A movie of `frames` frames of 16 x 16 at 24 fps, with the sound of
// sound_frames frames of the format (in a WAV file of the folder) over
// frames 1 .. end - 1: what add_sound and close said, and the stderr text.
struct Written {
    std::string path;
    // Both stay false if begin fails, because write_movie then leaves its lambda before setting
    // them.
    bool added = false, written = false;
    std::string err;
};

Written write_movie(const TempFolder& dir, const WaveFormat& format, int sound_frames, int frames, int end) {
    Written w;
    w.path = dir.file("m.avi");
    SoundTrack track(dir.write("s.wav", wav_of(format, pattern(format, sound_frames))).c_str());
    EXPECT_TRUE(track.is_loaded());
    // Makes sure the WAV reader kept the extension; without this, a record that lost it on reading
    // could be blamed on the movie writer.
    EXPECT_EQ(track.wave_format().extra.size(), format.extra.size());
    // The writer lives and dies inside the capture, so messages from begin through to its
    // destruction end up in err.
    w.err = stderr_of([&] {
        AVIMovieWriter writer;
        auto sample = frame(16, 16, 0);
        if (!writer.begin(QORString(w.path.c_str()), *sample, 24, nullptr)) return;
        for (int i = 0; i < frames; ++i) writer.add_frame(*frame(16, 16, i));
        w.added = writer.add_sound(track, 1, end);
        w.written = writer.close();
    });
    return w;
}

// A refused sound fails the movie, leaves no file and says why on stderr.
void expect_refused(const char* name, const Written& w, const char* why) {
    EXPECT_FALSE(w.added) << name;
    EXPECT_FALSE(w.written) << name;
    EXPECT_FALSE(std::filesystem::exists(w.path)) << name;
    const auto folder = std::filesystem::path(w.path).parent_path();
    // Counts every entry in the folder, so a leftover temporary file under another name is caught
    // too. The one allowed is s.wav, the sound source.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << name << ": only the sound file is left";
    EXPECT_NE(w.err.find(why), std::string::npos) << name << ": " << w.err;
    EXPECT_NE(w.err.find("so the movie is not written"), std::string::npos) << name << ": " << w.err;
}

}  // namespace

// Sound in an extensible format record reaches the movie in a form ffmpeg
// decodes: plain PCM where that says the same, else the whole record with its
// extension. (A record that lacks its extension is refused when the WAV file
// is read.)
TEST(AVIMovieWriter, ExtensibleSoundIsStoredSoPlayersDecodeIt) {
    struct Case {
        const char* name;
        WaveFormat format;
        std::uint16_t stored_tag;
    };
    // The plain tag 1 is expected where the extension adds nothing: all bits valid, and one or two
    // channels with the usual mask or none. Six channels need their mask, and 20 valid bits of 24
    // cannot be told in a plain record, so those keep the extension.
    const Case cases[] = {
        {"stereo 16 bits in the usual layout", extensible(2, 44100, 16, 16, 3), 1},
        {"mono 8 bits with no channel mask", extensible(1, 22050, 8, 8, 0), 1},
        {"six channels of 24 bits", extensible(6, 48000, 24, 24, 0x3f), 0xfffe},
        {"20 valid bits of 24", extensible(2, 48000, 24, 20, 3), 0xfffe},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const int rate = static_cast<int>(c.format.samples_per_second);
        // Two seconds of sound for 48 frames at 24 fps is an exact fit. Nothing is cut or padded,
        // so the stored bytes can be compared with the whole pattern.
        const Written w = write_movie(dir, c.format, 2 * rate, 48, 49);
        ASSERT_TRUE(w.added) << c.name;
        ASSERT_TRUE(w.written) << c.name;
        const std::string& path = w.path;
        Movie m = read_movie(path);
        ASSERT_EQ(m.error, "") << c.name;
        EXPECT_EQ(m.info.audio_format.format_tag, c.stored_tag) << c.name;
        if (c.stored_tag == 0xfffe) {
            EXPECT_EQ(m.info.audio_format.extra, c.format.extra) << c.name;
        } else {
            EXPECT_TRUE(m.info.audio_format.extra.empty()) << c.name;
        }
        EXPECT_EQ(sound_of(m), pattern(c.format, 2 * rate)) << c.name;
        const DecodedSound d = decode_sound(path, c.format.channels);
        // Goes on to the next case instead of skipping the test, so the checks on the stored
        // record still run for every format without ffmpeg.
        if (d.frames < 0) continue;  // ffmpeg is not installed
        EXPECT_EQ(d.errors, "") << c.name;
        EXPECT_EQ(d.frames, 2 * rate) << c.name;
    }
}

// The sound goes into the movie a frame's worth before each frame, so that a
// player reads picture and sound together; the index and ffmpeg agree.
TEST(AVIMovieWriter, SoundIsInterleavedWithTheFrames) {
    TempFolder dir;
    const WaveFormat f = WaveFormat::pcm(2, 44100, 16);
    const std::string samples = pattern(f, 44100 * 2);
    const Written w = write_movie(dir, f, 44100 * 2, 48, 49);
    ASSERT_TRUE(w.written);
    const std::string& path = w.path;
    Movie m = read_movie(path);
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.info.frames.size(), 48u);
    ASSERT_EQ(m.info.sound.size(), 48u);
    std::uint64_t before = 0;  // sound bytes before frame i
    for (std::size_t i = 0; i < 48; ++i) {
        // Together with the check against the previous frame, this fixes the file order as sound
        // 0, frame 0, sound 1, frame 1 and so on.
        EXPECT_LT(m.info.sound[i].offset, m.info.frames[i].offset) << i;
        if (i > 0) {
            EXPECT_GT(m.info.sound[i].offset, m.info.frames[i - 1].offset) << i;
        }
        before += m.info.sound[i].size;
        // A frame lasts 1837.5 sample frames, so chunk sizes have to vary. The running total is
        // rounded down, not each chunk: 1837 after the first frame, 3675 after the second, then
        // times 4 bytes. Rounding each chunk instead would lose half a sample frame every time.
        EXPECT_EQ(before, (i + 1) * 44100 / 24 * 4) << "through frame " << i;
    }
    EXPECT_EQ(sound_of(m), samples);
    EXPECT_EQ(m.info.old_index_entries, 96);
    EXPECT_EQ(m.bytes[m.info.frames[30].offset], 30);
    auto p = probe(path);
    if (p.empty()) GTEST_SKIP() << "ffprobe is not installed";
    EXPECT_EQ(p["error"], "");
    EXPECT_EQ(p["v:nb_read_frames"], "48");
    EXPECT_EQ(p["a:bytes"], std::to_string(samples.size()));
    const DecodedSound d = decode_sound(path, 2);
    EXPECT_EQ(d.errors, "");
    EXPECT_EQ(d.frames, 44100 * 2);
}

// The writer bounds the sound by the movie's frames and refuses sound that
// would be absurdly large, saying why, before it writes any of it.
TEST(AVIMovieWriter, SoundIsBoundedByTheMovieAndSoundItCannotHoldIsRefused) {
    struct Case {
        const char* name;
        WaveFormat format;
        int frames, end;
        std::int64_t bytes;  // of sound in the movie; -1: refused
    };
    // Rates and sizes past the writer's bounds are refused when the WAV file is
    // read; a coded format the file reader keeps, the writer refuses.
    WaveFormat coded = WaveFormat::pcm(1, 8000, 16);
    // Only the tag changes and the other fields still describe valid PCM, so the refusal can come
    // from nothing but the tag.
    coded.format_tag = 2;
    // At one byte a sample the expected sizes are 8000 * 10 / 24 = 3333 and 8000 * 5 / 24 = 1666,
    // rounded down. The first range asks for 1440 frames but the movie has ten. The track's 4000
    // samples cover both, so the limit is the movie's or the range's, not the sound's.
    const Case cases[] = {
        {"a range of a minute over ten frames", WaveFormat::pcm(1, 8000, 8), 10, 24 * 60 + 1, 8000 * 10 / 24},
        {"a range ending inside the movie", WaveFormat::pcm(1, 8000, 8), 10, 6, 8000 * 5 / 24},
        {"a coded format", coded, 2, 3, -1},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const Written w = write_movie(dir, c.format, 4000, c.frames, c.end);
        if (c.bytes < 0) {
            expect_refused(c.name, w, "a format a movie cannot hold (tag 0x0002)");
            continue;
        }
        EXPECT_TRUE(w.added) << c.name;
        ASSERT_TRUE(w.written) << c.name;
        Movie m = read_movie(w.path);
        ASSERT_EQ(m.error, "") << c.name;
        EXPECT_EQ(m.info.sound_bytes, static_cast<std::uint64_t>(c.bytes)) << c.name;
    }
}

// Mixed with another track, an extensible track is heard: converted like PCM.
TEST(AVIMovieWriter, MixedExtensibleTracksAreHeard) {
    TempFolder dir;
    WavShape plain;
    plain.data = dc(22050, 2, 16, 3000);
    const WaveFormat ext = extensible(2, 22050, 16, 16, 3);
    QORLinkedList tracks(true);
    tracks.append(new SoundTrack(dir.write("a.wav", wav(plain)).c_str()));
    tracks.append(new SoundTrack(dir.write("b.wav", wav_of(ext, dc(22050, 2, 16, 1000))).c_str()));
    const std::string path = dir.file("m.avi");
    AVIMovieWriter writer;
    auto sample = frame(16, 16, 0);
    ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 24, nullptr));
    for (int i = 0; i < 24; ++i) writer.add_frame(*frame(16, 16, i));
    std::string err;
    err = stderr_of([&] { EXPECT_TRUE(writer.add_sounds(tracks, 1, 25)); });
    EXPECT_EQ(err, "");
    ASSERT_TRUE(writer.close());
    Movie m = read_movie(path);
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.info.sound_bytes, 88200u);
    std::int16_t first;
    std::memcpy(&first, &m.bytes[m.info.sound[0].offset], 2);
    // The average of 3000 and 1000. If the extensible track were left out or taken as silence,
    // this would be 3000 or 1500.
    EXPECT_EQ(first, 2000);
}

// A sound that cannot be written whole (the file may grow no further) fails
// the movie: close says so and neither the movie nor a part of it is left.
TEST(AVIMovieWriter, ASoundThatCannotBeWrittenFailsTheMovie) {
    TempFolder dir;
    const WaveFormat f = WaveFormat::pcm(2, 44100, 16);
    SoundTrack track(dir.write("s.wav", wav_of(f, pattern(f, 44100 * 2))).c_str());
    const std::string path = dir.file("m.avi");
    AVIMovieWriter writer;
    auto sample = frame(64, 48, 0);
    ASSERT_TRUE(writer.begin(QORString(path.c_str()), *sample, 24, nullptr));
    // All frames are accepted before the limit is lowered, so a failure later on can only come
    // from adding the sound or closing.
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(writer.add_frame(*frame(64, 48, i)));
    // Room for the frames once more, not for their sound as well.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the writer can report.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Comes to 48 * 12352 + 65536 = 658432 bytes. The pictures take 589824 and the two seconds of
    // sound 352800 more, which does not fit. Only the soft limit is lowered, so it can be raised
    // again without privileges.
    tight.rlim_cur = 48 * (64 * 48 * 4 + 64) + 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The results are kept and checked only after the limit and the handler are put back. An
    // assertion that returned from here would leave later tests running under the small limit.
    const bool added = writer.add_sound(track, 1, 49);
    const bool written = writer.close();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(added);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.entry_count(), 1) << "only the sound file";
}
