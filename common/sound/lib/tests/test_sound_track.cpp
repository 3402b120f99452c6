/*
 * Follows a sound from its file to the mixed buffer. Small WAV files are built in a temporary
 * folder, opened as tracks, and checked for their samples, their phoneme marks, their stored form
 * and the way other file types pass through an external converter. The mixing tests then put
 * several tracks in a list and compare the common format, the length and single samples with
 * values worked out by hand. A track's offset in seconds runs through most of this: it shifts the
 * marks and puts silence before the sound.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "CapturedStderr.h"
#include "HeaderOStream.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "Settings.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "WavFile.h"

using namespace soundtest;

namespace {

std::unique_ptr<SoundTrack> open_track(const std::string& path) { return std::make_unique<SoundTrack>(path.c_str()); }

std::vector<std::string> phoneme_list(SoundTrack& t) {
    std::vector<std::string> out;
    QORLinkedList* marks = t.phonemes();
    if (marks == nullptr) return out;
    for (QORLinkOb* l = marks->head(); l; l = l->next()) {
        // The list stores plain objects, so the cast relies on each of them being a PhonemeMark.
        auto* m = static_cast<PhonemeMark*>(l->object());
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s@%.3f", m->name().c_str(), m->start());
        out.emplace_back(buf);
    }
    return out;
}

}  // namespace

TEST(WavFile, WrittenFileReadsBackWithAnEighteenByteFormat) {
    TempFolder dir;
    WavShape w;
    // 100 stereo 16-bit frames are 400 bytes; one more frame with four different bytes makes 404
    // and would show a lost or swapped end.
    w.data = dc(100, 2, 16, 1234) + std::string("\x01\x02\x03\x04", 4);
    auto track = open_track(dir.write("in.wav", wav(w)));
    ASSERT_TRUE(track->is_loaded());
    EXPECT_EQ(track->channels(), 2);
    EXPECT_DOUBLE_EQ(track->sample_rate(), 22050.0);
    EXPECT_EQ(track->bits_per_sample(), 16);
    EXPECT_EQ(track->bytes_per_sample(), 2);
    EXPECT_EQ(track->data_size(), 404);
    EXPECT_EQ(track->wave_format().extra.size(), 0u);
    // 22050 frames a second of 4 bytes each are 88200 bytes a second.
    EXPECT_FLOAT_EQ(track->duration(), 404.0f / 88200.0f);

    const std::string out = dir.file("out.wav");
    track->write_wave_file(QORString(out.c_str()));
    const std::string bytes = TempFolder::contents(out);
    // Guards the fixed offsets below. The form header takes 12 bytes, the format chunk's header 8
    // and its record 18, which puts "data" at 38 and the first sample at 46.
    ASSERT_GE(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 18);  // chunk size
    EXPECT_EQ(bytes[36], 0);                              // extra size
    EXPECT_EQ(bytes.substr(38, 4), "data");
    auto back = open_track(out);
    ASSERT_TRUE(back->is_loaded());
    ASSERT_EQ(back->data_size(), track->data_size());
    EXPECT_EQ(std::memcmp(back->samples(), track->samples(), 404), 0);
}

// Each damaged file goes first to the parser, which names the error, and then to a track, which
// must end as failed with no samples.
TEST(WavFile, DamagedFilesDoNotLoad) {
    WavShape good;
    good.data = dc(10, 2, 16, 7);
    WavShape bits0 = good, channels0 = good;
    bits0.bits = 0;
    channels0.channels = 0;
    // The chunk claims 1000 bytes but only 40 follow.
    std::string longer_data = fmt_chunk(good) + "data";
    put32(longer_data, 1000);
    longer_data += good.data;
    std::string long_fmt = "fmt ";
    put32(long_fmt, 4000);
    struct Case {
        const char* name;
        std::string bytes;
        WavError error;
    };
    // Cutting 3 bytes off the end leaves a data chunk that claims 40 bytes and holds 37, which is
    // an error and not a shorter sound.
    const std::string whole = wav(good);
    const Case cases[] = {
        {"empty", "", WavError::kNotWave},
        {"truncated header", whole.substr(0, 10), WavError::kNotWave},
        {"not a wave form", "RIFF\x04\0\0\0AVI ", WavError::kNotWave},
        {"no format", riff(chunk("data", good.data)), WavError::kNoFormat},
        {"no data", riff(fmt_chunk(good)), WavError::kNoData},
        {"data larger than the file", riff(longer_data), WavError::kTruncated},
        {"format larger than the file", riff(long_fmt + "abcd"), WavError::kTruncated},
        {"bits 0", wav(bits0), WavError::kBadFormat},
        {"channels 0", wav(channels0), WavError::kBadFormat},
        {"cut inside the data", whole.substr(0, whole.size() - 3), WavError::kTruncated},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        WavInfo info;
        EXPECT_EQ(parse_wav(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), info), c.error)
            << c.name;
        auto track = open_track(dir.write("bad.wav", c.bytes));
        EXPECT_FALSE(track->is_loaded()) << c.name;
        EXPECT_TRUE(track->has_failed()) << c.name;
        EXPECT_EQ(track->samples(), nullptr) << c.name;
    }
}

TEST(WavFile, ChunksBeforeTheDataAreSkippedWithTheirPadding) {
    WavShape w;
    w.channels = 1;
    w.bits = 8;
    w.data = "abc";
    // An odd-sized chunk is followed by a pad byte; a form size past the end
    // of the file (a streaming writer's) is bounded by the file.
    std::string bytes = riff(chunk("LIST", "xyz") + fmt_chunk(w) + chunk("data", w.data));
    // Sets all four bytes of the form size to 0xff, far more than the file holds.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = '\xff';
    WavInfo info;
    ASSERT_EQ(parse_wav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), info), WavError::kNone);
    EXPECT_EQ(info.data_size, 3u);
    // The data starts at 56: 12 for the form header, 12 for the padded LIST chunk, 24 for the
    // format chunk and 8 for the data's own header. Forgetting the pad byte would put every later
    // chunk off by one.
    EXPECT_EQ(bytes.substr(info.data_offset, 3), "abc");
}

TEST(SoundTrack, BytesOfARangeFollowTheOffset) {
    TempFolder dir;
    WavShape w;  // 16-bit stereo 22050 Hz, 2 s
    w.data = dc(44100, 2, 16, 1);
    auto track = open_track(dir.write("t.wav", wav(w)));
    ASSERT_TRUE(track->is_loaded());
    struct Case {
        float offset;
        double first;
        std::int64_t lead, skip, length;
    };
    // At 24 frames a second and 88200 bytes a second, frame 24 is one second in, so it skips 88200
    // of the 176400 bytes. An offset of one second gives the same number as lead instead. Lead
    // counts bytes of silence before the sound and does not shorten the length.
    const Case cases[] = {
        {1.0f, 0, 88200, 0, 176400},      // starts a second into the range
        {0.0f, 24, 0, 88200, 88200},      // the range starts a second in
        {0.0f, 0, 0, 0, 176400},
        {0.0f, 48, 0, 0, 0},              // the range starts at the sound's end
        {0.0f, 1e12, 0, 0, 0},            // far past it
        {1e9f, 0, 88200000000000, 0, 176400},  // far later: 64-bit silence
    };
    for (const Case& c : cases) {
        // The track is shared by the cases, so each one sets its own offset before asking.
        track->set_offset(c.offset);
        std::uint8_t* data = nullptr;
        std::int64_t length = -1, lead = -1;
        track->samples_for_range(24, c.first, data, length, lead);
        EXPECT_EQ(lead, c.lead) << c.offset << " " << c.first;
        EXPECT_EQ(length, c.length) << c.offset << " " << c.first;
        // With nothing to play only the length and lead are pinned, not the pointer.
        if (c.length > 0) {
            EXPECT_EQ(data, track->samples() + c.skip);
        }
    }
}

TEST(SoundTrack, PhonemeMarksFollowTheFileAndTheOffset) {
    TempFolder dir;
    WavShape w;
    w.data = dc(10, 2, 16, 0);
    struct Case {
        const char* name;
        float offset;
        std::string text;
        std::vector<std::string> marks;
    };
    // Far longer than a symbol may be. The kept part is the first kMaxPhonemeLength characters,
    // and the rest must be swallowed too, so that the 10 after it is still read as the duration
    // and M starts at 0.010.
    const std::string huge(10240, 'X');
    // The text is pairs of a symbol and a duration in milliseconds, and each mark starts where the
    // one before ends: with offset 0.5, AA is at 0.5 and B at 0.5 + 0.1. An offset also brings a
    // "!" mark at 0 for the silence, even when the file has no symbols. A symbol whose duration
    // cannot be read gets no mark.
    const Case cases[] = {
        {"offset", 0.5f, "AA  100\nB 50\n", {"!@0.000", "AA@0.500", "B@0.600"}},
        {"no offset", 0.0f, "AA 100 B 50", {"AA@0.000", "B@0.100"}},
        {"empty", 0.0f, "", {}},
        {"empty after an offset", 0.25f, "  \n", {"!@0.000"}},
        {"a duration that is no number ends the list", 0.0f, "SIL 10 AA x B 5", {"SIL@0.000"}},
        {"a huge symbol is cut", 0.0f, huge + " 10 M 1",
         {std::string(SoundTrack_PBC::kMaxPhonemeLength, 'X') + "@0.000", "M@0.010"}},
    };
    for (const Case& c : cases) {
        // The track reaches the reader through a stream, so the offset and the file name must
        // survive storage for the marks to be right.
        std::string stream = roundtrip::write(false, [&](QOROStream& out) {
            SoundTrack t(dir.write("s.wav", wav(w)).c_str());
            t.set_phoneme_file_name("s.phn");
            t.set_offset(c.offset);
            out << static_cast<const QORObject*>(&t);
        });
        dir.write("s.phn", c.text);
        auto back = roundtrip::read_object<SoundTrack>(stream);
        ASSERT_NE(back.object, nullptr) << c.name;
        // The phoneme file is named without a folder, so the track must be told where to look
        // before its marks are asked for.
        back.object->set_folder(QORString((dir.path + "/").c_str()));
        EXPECT_EQ(phoneme_list(*back.object), c.marks) << c.name;
    }
}

TEST(SoundTrack, AMissingPhonemeFileIsReportedOnce) {
    TempFolder dir;
    WavShape w;
    w.data = dc(10, 2, 16, 0);
    SoundTrack t(dir.write("s.wav", wav(w)).c_str());
    // Declared before the scoped handler that points to it, so that it is destroyed after it.
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    EXPECT_EQ(t.phonemes(), nullptr);  // no phoneme file name: no marks
    EXPECT_TRUE(alerts.texts.empty());
    t.set_phoneme_file_name("gone.phn");
    EXPECT_EQ(t.phonemes(), nullptr);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find("gone.phn"), std::string::npos);
}

TEST(SoundTrack, AddedMarksKeepTimeOrder) {
    TempFolder dir;
    WavShape w;
    w.data = dc(10, 2, 16, 0);
    SoundTrack t(dir.write("s.wav", wav(w)).c_str());
    // The test hands the new marks over to the track and deletes only the one it later takes out.
    auto* first = new PhonemeMark("AA", 0.5f);
    t.add_phoneme(first);  // the first mark brings "!" at 0
    // A mark with the same time as an existing one goes after it, so B follows AA at 0.5.
    QORLinkOb* same = t.add_phoneme(new PhonemeMark("B", 0.5f));
    t.add_phoneme(new PhonemeMark("M", 0.2f));
    EXPECT_EQ(phoneme_list(t), (std::vector<std::string>{"!@0.000", "M@0.200", "AA@0.500", "B@0.500"}));
    // Moving reorders the list but keeps the link, so a pointer held by the caller still leads to
    // B.
    t.move_phoneme(same, 0.1f);
    EXPECT_EQ(static_cast<PhonemeMark*>(same->object())->name(), QORString("B"));
    EXPECT_EQ(phoneme_list(t), (std::vector<std::string>{"!@0.000", "B@0.100", "M@0.200", "AA@0.500"}));
    t.remove_phoneme(same);
    EXPECT_EQ(phoneme_list(t), (std::vector<std::string>{"!@0.000", "M@0.200", "AA@0.500"}));
    // Removal only unhooks the link; the link and its mark now belong to the caller. The mark goes
    // first because it is reached through the link.
    delete same->object();
    delete same;
}

TEST(SoundTrack, StoredNamesAreLeafNames) {
    struct Case {
        const char* stored;
        const char* kept;
    };
    // Both kinds of slash count as separators, and ".." leaves an empty name, so a stored name
    // cannot lead out of the track's folder.
    const Case cases[] = {{"take3.wav", "take3.wav"}, {"../../etc/passwd", "passwd"}, {"/abs/x.wav", "x.wav"},
                          {"..", ""}, {"a\\b\\c.wav", "c.wav"}};
    for (const Case& c : cases) {
        const std::string bytes = roundtrip::write(true, [&](QOROStream& out) {
            QORString name(c.stored), phone(c.stored);
            // Writes the fields by hand under the track's own descriptor, since a stream can hold
            // names with folders in them. The order is the one the reader expects: sound name,
            // phoneme name, second name (null, read back as empty), offset and rate.
            roundtrip::Record r(SoundTrack::descriptor(), [&](QOROStream& o) {
                o << static_cast<const QORObject*>(&name) << static_cast<const QORObject*>(&phone)
                  << static_cast<const QORObject*>(nullptr) << 0.5f << 30;
            });
            out << static_cast<const QORObject*>(&r);
        });
        auto back = roundtrip::read_object<SoundTrack>(bytes);
        ASSERT_EQ(back.error, 0) << c.stored;
        ASSERT_NE(back.object, nullptr) << c.stored;
        EXPECT_EQ(back.object->file_name(), QORString(c.kept)) << c.stored;
        EXPECT_EQ(back.object->phoneme_file_name(), QORString(c.kept)) << c.stored;
        EXPECT_TRUE(back.object->second_file_name().is_empty());
        EXPECT_FLOAT_EQ(back.object->offset(), 0.5f);
        EXPECT_EQ(back.object->rate(), 30);
        // Reading the object does not by itself load a sound.
        EXPECT_FALSE(back.object->is_loaded());
    }
}

TEST(SoundTrack, ASoundTrackFolderBringsItsOffset) {
    TempFolder dir;
    const std::string folder = dir.file("voice.sndtrk");
    std::filesystem::create_directory(folder);
    WavShape w;
    w.data = dc(2205, 2, 16, 3);
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // anything reads it.
    std::ofstream(folder + "/voice.wav", std::ios::binary) << wav(w);
    std::ofstream(folder + "/voice.phn") << "AA 100\n";
    {
        // This track exists only to write the contents file. It is gone, and the stream closed,
        // before the folder is loaded.
        SoundTrack t((folder + "/voice.wav").c_str());
        t.set_offset(0.5f);
        t.set_phoneme_file_name("voice.phn");
        QOROFileStream out((folder + "/SoundTrack.contents").c_str());
        out << static_cast<const QORObject*>(&t);
        out.close();
    }
    // Given a folder, load reads the stored track from SoundTrack.contents and then finds the
    // named sound beside it, so the offset and marks come from the folder and the samples from
    // voice.wav.
    std::unique_ptr<SoundTrack> t(SoundTrack::load(QORString(folder.c_str())));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->is_loaded());
    EXPECT_FLOAT_EQ(t->offset(), 0.5f);
    EXPECT_EQ(t->data_size(), 2205 * 4);
    EXPECT_EQ(t->path(), QORString((folder + "/voice.wav").c_str()));
    EXPECT_EQ(phoneme_list(*t), (std::vector<std::string>{"!@0.000", "AA@0.500"}));

    // A folder without its contents gives no track; a missing sound file no track either.
    std::filesystem::remove(folder + "/SoundTrack.contents");
    // Collects any alerts that the two failing loads raise.
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    EXPECT_EQ(SoundTrack::load(QORString(folder.c_str())), nullptr);
    EXPECT_EQ(SoundTrack::load(QORString(dir.file("none.wav").c_str())), nullptr);
}

namespace {

// A converter stand-in: records its arguments, then copies a prepared WAV
// file to its last argument and ends with the given status.
struct FakeConverter {
    FakeConverter(const TempFolder& dir, int status, bool write_output = true) {
        log = dir.file("args.log");
        source = dir.file("converted-source.wav");
        // The script writes one argument per line and starts the log afresh on each run, so the
        // log shows the latest call alone. Quoting "$@" and "$a" keeps a name with spaces on a
        // single line. The output path is the fourth argument; leaving out the copy line gives a
        // converter that reports its status without making a file.
        script = dir.write("convert.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                             "'\n" + (write_output ? "cp '" + source + "' \"$4\"\n" : "") +
                                             "exit " + std::to_string(status) + "\n");
        ::chmod(script.c_str(), 0700);
    }
    std::string script, log, source;
};

}  // namespace

TEST(SoundTrack, OtherFilesGoThroughTheConverter) {
    TempFolder dir;
    WavShape w;
    w.channels = 1;
    w.data = dc(100, 1, 16, 5);
    struct Case {
        const char* leaf;
        int status;
        bool output;
        bool loaded;
    };
    // Loading needs both a zero exit status and an output file; the last two cases each lack one
    // of them.
    const Case cases[] = {
        {"take 1.WAV", 0, true, true},      // capitals are not ".wav": converted
        {"take;rm -rf x.aiff", 0, true, true},  // the name is one argument, never shell text
        {"bad.mp3", 1, true, false},        // non-zero exit
        {"none.ogg", 0, false, false},      // exit 0 but no output
    };
    for (const Case& c : cases) {
        // Rewrites the script in the same folder for this case's status and output.
        FakeConverter fake(dir, c.status, c.output);
        dir.write(std::string("converted-source.wav"), wav(w));
        // Points the converter setting at the script for this pass of the loop.
        ScopedDefault setting(QORString("*.") + SoundTrack::converter_setting(), QORString(fake.script.c_str()));
        const std::string in = dir.write(c.leaf, "not a wav");
        auto track = open_track(in);
        EXPECT_EQ(track->is_loaded(), c.loaded) << c.leaf;
        EXPECT_EQ(track->has_failed(), !c.loaded) << c.leaf;
        if (c.loaded) {
            // The 100 mono 16-bit frames of the prepared file, since the input itself holds no
            // sound.
            EXPECT_EQ(track->data_size(), 200);
        }
        // The arguments: input, "-t wav", and the output in a private folder
        // under the input's leaf name with ".wav".
        std::ifstream log(fake.log);
        std::vector<std::string> args;
        // Lines are split only at newlines, so a leaf name broken at its spaces or semicolon would
        // change the count of four.
        for (std::string line; std::getline(log, line);) args.push_back(line);
        ASSERT_EQ(args.size(), 4u) << c.leaf;
        EXPECT_EQ(args[0], in);
        EXPECT_EQ(args[1], "-t");
        EXPECT_EQ(args[2], "wav");
        QORString expected_leaf(c.leaf);
        expected_leaf.replace_extension(QORString(".wav"));
        EXPECT_EQ(QORString(args[3].c_str()).leaf_name(), expected_leaf) << c.leaf;
        EXPECT_EQ(args[3].rfind(std::string(temp_directory()) + "/", 0), 0u) << args[3];
        // Checked for the failing cases as well: the output and its folder must go whether or not
        // the conversion worked.
        EXPECT_FALSE(std::filesystem::exists(args[3])) << "the converted file is removed";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(args[3]).parent_path())) << "and its folder";
    }
}

TEST(SoundTrack, AConverterThatCannotRunIsReported) {
    TempFolder dir;
    const std::string in = dir.write("x.aiff", "data");
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    // No converter set, a name without a folder, and a full path to a file that was never made
    // must all end in the same single alert.
    for (const std::string& converter : {std::string(""), std::string("sox"), dir.file("missing")}) {
        ScopedDefault setting(QORString("*.") + SoundTrack::converter_setting(), QORString(converter.c_str()));
        // The recorder outlives the loop pass, so the texts of the previous converter are dropped
        // before counting.
        alerts.texts.clear();
        auto track = open_track(in);
        EXPECT_FALSE(track->is_loaded()) << converter;
        EXPECT_TRUE(track->has_failed()) << converter;
        EXPECT_EQ(alerts.texts.size(), 1u) << converter;
        EXPECT_EQ(alerts.count(QORMessage("soundtrack/CantRunSoxnt").text.c_str()), 1) << converter;
        // A failed track never tries again.
        EXPECT_EQ(track->samples(), nullptr);
        EXPECT_EQ(alerts.texts.size(), 1u);
    }
}

// ---- mixing

namespace {

// Holds the tracks of one mix and the folder of their files. The folder is declared first, so it
// is destroyed after the list.
struct MixFixture {
    TempFolder dir;
    QORLinkedList tracks{true};
    SoundTrack* add(const WavShape& w, float offset = 0.0f) {
        // The count before appending gives each file its own name: t0.wav, t1.wav and so on.
        auto* t = new SoundTrack(dir.write("t" + std::to_string(tracks.count()) + ".wav", wav(w)).c_str());
        t->set_offset(offset);
        tracks.append(t);
        return t;
    }
};

// Reads the i-th 16-bit value, counted over all channels, so frame n of a stereo buffer starts at
// i = 2n. Copying the bytes avoids reading through a pointer that may not be aligned.
std::int16_t sample16(const std::uint8_t* p, std::int64_t i) {
    std::int16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v;
}

}  // namespace

TEST(SoundMixing, TracksOfDifferentFormatsAverageInTheLargestFormat) {
    MixFixture f;
    WavShape mono8;
    mono8.channels = 1;
    mono8.bits = 8;
    mono8.rate = 11025;
    // Unsigned bytes are centred on 128, so 192 is +64, and 64 * 256 = 16384.
    mono8.data = dc(11025, 1, 8, 128 + 64);  // +16384 at 16 bits
    WavShape stereo16;
    stereo16.data = dc(22050, 2, 16, -1000);
    f.add(mono8);
    f.add(stereo16);
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    // The frame range includes both ends and counts from 1, so 1 to 24 at 24 frames a second is
    // one second, or 88200 bytes.
    mix_sound_tracks(f.tracks, 1, 24, 24, format, buffer, length);
    EXPECT_EQ(format.format_tag, 1);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samples_per_second, 22050u);
    EXPECT_EQ(format.bits_per_sample, 16);
    EXPECT_EQ(format.block_align, 4);
    EXPECT_EQ(format.average_bytes_per_second, 88200u);
    ASSERT_EQ(length, 88200);
    ASSERT_NE(buffer, nullptr);
    // The average is (16384 - 1000) / 2 = 7692. Indices 0 and 1 are the left and right of the
    // first frame, which shows the mono track reaching both channels; 44099 is the last value.
    for (std::int64_t i : {0, 1, 1000, 44099}) EXPECT_EQ(sample16(buffer.get(), i), (16384 - 1000) / 2) << i;
}

TEST(SoundMixing, SilenceFillsWhereNoTrackSounds) {
    struct Case {
        unsigned bits;
        int value;
        std::uint8_t silence;
    };
    for (const Case& c : {Case{16, 1000, 0}, Case{8, 200, 128}, Case{24, 100000, 0}, Case{32, -5, 0}}) {
        MixFixture f;
        WavShape w;
        w.channels = 1;
        w.bits = c.bits;
        w.rate = 8000;
        w.data = dc(8000, 1, c.bits, c.value);  // one second
        f.add(w, 1.0f);                          // starting one second in
        WaveFormat format;
        std::unique_ptr<std::uint8_t[]> buffer;
        std::int64_t length = 0;
        mix_sound_tracks(f.tracks, 1, 72, 24, format, buffer, length);  // three seconds
        const int b = static_cast<int>(c.bits / 8);
        // The mix ends with the sound; the movie fills the rest with silence.
        ASSERT_EQ(length, 2 * 8000 * b) << c.bits;
        // The first and last byte of the silent second, then the lowest byte of the first sample
        // and the highest byte of the last one. For 100000 in 24 bits, 0x0186a0, these are 0xa0
        // and 0x01. A single track is divided by one, so its values pass unchanged.
        EXPECT_EQ(buffer[0], c.silence) << c.bits;
        EXPECT_EQ(buffer[8000 * b - 1], c.silence) << c.bits;
        EXPECT_EQ(buffer[8000 * b], static_cast<std::uint8_t>(c.value & 0xff)) << c.bits;
        EXPECT_EQ(buffer[2 * 8000 * b - 1], static_cast<std::uint8_t>(c.value >> (8 * (b - 1)))) << c.bits;
    }
}

TEST(SoundMixing, LongRangesDoNotWrap) {
    MixFixture f;
    WavShape w;
    w.rate = 44100;
    w.data = dc(22050, 2, 16, 1);
    f.add(w, 1249.75f);  // half a second of sound that runs past the range's end
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    // 30 000 frames at 24 fps: 1250 s of 44.1 kHz stereo 16-bit, past 2^32 in the product.
    mix_sound_tracks(f.tracks, 1, 30000, 24, format, buffer, length);
    // The 64-bit first factor makes the whole product 64-bit: 30000 * 44100 * 4 is about 5.3
    // thousand million, while the result is 220500000 bytes.
    EXPECT_EQ(length, std::int64_t{30000} * 44100 / 24 * 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(sample16(buffer.get(), 0), 0);
    // 1249.75 s is 1249 * 44100 + 33075 frames, times 2 for stereo values. The value just before
    // is the last silence, and only the quarter second up to the range's end is mixed.
    EXPECT_EQ(sample16(buffer.get(), std::int64_t{1249 * 44100 + 33075} * 2 - 1), 0);
    EXPECT_EQ(sample16(buffer.get(), std::int64_t{1249 * 44100 + 33075} * 2), 1);
    EXPECT_EQ(sample16(buffer.get(), length / 2 - 1), 1);
}

TEST(SoundMixing, AFormatThatCannotBeConvertedIsSkipped) {
    MixFixture f;
    WavShape good, other;
    good.data = dc(2205, 2, 16, 800);
    other.tag = 2;  // not PCM
    other.data = dc(2205, 2, 16, 5);
    f.add(good);
    // Loading accepts the format; it is the mixer that cannot convert it.
    ASSERT_TRUE(f.add(other)->is_loaded());  // an 18-byte record: the extra size follows
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    const std::string err = stderr_of([&] { mix_sound_tracks(f.tracks, 1, 2, 24, format, buffer, length); });
    EXPECT_EQ(err, " The requested operation cannot be performed. \n");
    // Two frames at 24 a second are shorter than both tracks, so the range is covered throughout.
    // The sum is still divided by two tracks: 800 / 2 = 400.
    ASSERT_GT(length, 0);
    // The skipped track's region stays silent and still counts.
    EXPECT_EQ(sample16(buffer.get(), 0), 400);
}

TEST(SoundMixing, TheCommonFormatIsOneThatHoldsTogether) {
    // Mono 16-bit at 44.1 kHz and stereo 8-bit at 22.05 kHz: the largest of each
    // field alone would give stereo 16-bit with a block of 2 bytes.
    MixFixture f;
    WavShape a, b;
    a.channels = 1;
    a.rate = 44100;
    a.data = dc(1764, 1, 16, 0);  // a frame at 25 fps
    b.bits = 8;
    b.data = dc(882, 2, 8, 128);
    f.add(a);
    f.add(b);
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    // First and last frame are the same, which is a range of one frame: 44100 / 25 = 1764 sample
    // frames.
    mix_sound_tracks(f.tracks, 1, 1, 25, format, buffer, length);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bits_per_sample, 16);
    EXPECT_EQ(format.block_align, 4);
    EXPECT_EQ(format.average_bytes_per_second, 176400u);
    EXPECT_EQ(length, 1764 * 4);
}

TEST(SoundMixing, LeadingSilenceKeepsItsTimeAcrossRates) {
    // A track starting a second in, at 8 kHz, mixed at 12 kHz: the second of
    // silence is 12 000 sample frames of the mix (whole rate ratios would give 8000).
    MixFixture f;
    WavShape slow, fast;
    slow.channels = fast.channels = 1;
    slow.rate = 8000;
    // The other track is silent and there only to raise the rate, so the mix holds 2000 / 2 = 1000
    // wherever this one sounds.
    slow.data = dc(8000, 1, 16, 2000);
    fast.rate = 12000;
    fast.data = dc(10, 1, 16, 0);
    f.add(slow, 1.0f);
    f.add(fast);
    WaveFormat format;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t length = 0;
    mix_sound_tracks(f.tracks, 1, 48, 24, format, buffer, length);
    ASSERT_EQ(format.samples_per_second, 12000u);
    // Two seconds of 12000 mono frames with 2 bytes each.
    ASSERT_EQ(length, 2 * 12000 * 2);
    EXPECT_EQ(sample16(buffer.get(), 11999), 0);
    EXPECT_EQ(sample16(buffer.get(), 12000), 1000);
    EXPECT_EQ(sample16(buffer.get(), 23990), 1000);
}
