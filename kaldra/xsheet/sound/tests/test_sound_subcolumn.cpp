/*
 * Tests the sound column with small sound files written to temporary folders. SoundScene supplies
 * what a column needs to bind and open its track: a sheet, an asset list and a cover sheet, found
 * through lookups keyed by the sheet. OldSoundSubColumn writes the layouts of earlier stream
 * versions for the reader to take back. The cases then cover reading, the direction of the offset
 * exchange, new paths and copies, reloading when the file is gone, and undo.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "BaseSceneAsset.h"
#include "ChangeManager.h"
#include "ColumnsTestSupport.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "HeaderOStream.h"
#include "QORAssetManager.h"
#include "QORStringList.h"
#include "RasterSeqSubColumn.h"
#include "SoundSubColumn.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"

using namespace soundtest;

namespace {

// The asset lists and cover sheets of the tests' sheets.
struct Scenes {
    // Keyed by the sheet's address, because the lookups capture nothing and are handed only the
    // sheet.
    std::map<const XSheet*, QORAssetManager*> assets;
    std::map<const XSheet*, CoverSheet*> covers;
};
Scenes& scenes() {
    static Scenes s;
    return s;
}

// A sheet at a frame rate with its sound assets and a sound column holding
// a track of the path.
struct SoundScene {
    explicit SoundScene(int fps = 24) {
        // A sheet that is not registered yields null, which leaves a column in it unbound.
        RasterSeqSubColumn::set_asset_manager_lookup([](const XSheet& s) -> QORAssetManager* {
            auto it = scenes().assets.find(&s);
            return it != scenes().assets.end() ? it->second : nullptr;
        });
        FrameNumberSubColumn::set_cover_sheet_lookup([](const XSheet& s) -> const CoverSheet* {
            auto it = scenes().covers.find(&s);
            return it != scenes().covers.end() ? it->second : nullptr;
        });
        cover.set_frame_rate(fps);
        // Both entries must exist before a track is added, since adding it binds the asset and
        // converts the offset at once.
        scenes().assets[&sheet] = &assets;
        scenes().covers[&sheet] = &cover;
        column = new Column();
        column->make_header_cells();
        sheet.add_column(column, nullptr);
    }
    ~SoundScene() {
        // Takes the entries out before the members they point to are destroyed; a later sheet at
        // the same address would otherwise find dead objects.
        scenes().assets.erase(&sheet);
        scenes().covers.erase(&sheet);
    }
    SoundSubColumn* add(SoundSubColumn* track) {
        // Puts the track in the sheet, which reaches set_parent; an offset meant to be the
        // column's own has to be set before this.
        column->add_sub_column(track, nullptr);
        return track;
    }
    XSheet sheet;
    CoverSheet cover;
    QORAssetManager assets;
    Column* column;
};

std::string make_wav(const TempFolder& dir, const std::string& leaf) {
    WavShape w;
    w.data = dc(2205, 2, 16, 9);
    return dir.write(leaf, wav(w));
}

// A folder "voice.sndtrk" whose track starts at offset seconds.
std::string make_sndtrk(const TempFolder& dir, float offset) {
    const std::string folder = dir.file("voice.sndtrk");
    std::filesystem::create_directory(folder);
    // The folder has to exist by now, as the wave file is written inside it.
    SoundTrack t(make_wav(dir, "voice.sndtrk/voice.wav").c_str());
    t.set_offset(offset);
    QOROFileStream out((folder + "/SoundTrack.contents").c_str());
    out << static_cast<const QORObject*>(&t);
    // Closed so that the contents are on disk before a test opens the folder.
    out.close();
    return folder;
}

// A sound track stored as an older version wrote it.
class OldSoundSubColumn : public SoundSubColumn {
public:
    OldSoundSubColumn(int version, const char* path) : version_(version), stored_path_(path) {}
    void storer(QOROStream& out) const override {
        // The base part comes first, as the reading constructor hands the stream to its base
        // before reading its own fields.
        SubColumn::storer(out);
        // Version 155 gets the index 3, earlier ones the path; the mute flag follows only from 152
        // on.
        if (version_ > 154)
            out << 3;
        else
            out.store(stored_path_);
        out << 6.5 << 1;
        if (version_ > 151) out << 1;
    }

private:
    int version_;
    QORString stored_path_;
};

}  // namespace

TEST(SoundSubColumn, StreamsOfEachVersionRead) {
    struct Case {
        int version;
        const char* path;
        int asset_index;
        bool mute;
    };
    // The versions sit on both sides of each format change: 151 has a path and no mute flag, 154
    // has both, and 155 has an index in place of the path.
    const Case cases[] = {{151, "/snd/a.wav", -1, false}, {154, "/snd/b.wav", -1, true}, {155, "", 3, true}};
    for (const Case& c : cases) {
        // Each layout goes through both stream forms.
        for (bool binary : {false, true}) {
            OldSoundSubColumn old(c.version, c.path);
            auto back = roundtrip::round_trip<SoundSubColumn>(binary, &old, c.version);
            ASSERT_EQ(back.error, 0) << c.version;
            ASSERT_NE(back.object, nullptr) << c.version;
            EXPECT_EQ(back.object->path(), QORString(c.path)) << c.version;
            EXPECT_EQ(back.object->asset_index(), c.asset_index) << c.version;
            EXPECT_DOUBLE_EQ(back.object->offset(), 6.5);
            EXPECT_TRUE(back.object->offset_set());
            EXPECT_EQ(back.object->mute(), c.mute) << c.version;
            // Reading alone opens nothing; that waits until the column is in a sheet.
            EXPECT_EQ(back.object->track(), nullptr);
        }
    }
    SoundSubColumn now(QORString("/x.wav"));
    now.set_offset(4.0);
    now.set_mute(true);
    auto back = roundtrip::round_trip<SoundSubColumn>(true, &now);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->type_code(), 5);
    EXPECT_DOUBLE_EQ(back.object->offset(), 4.0);
    EXPECT_TRUE(back.object->mute());
    // The column was never bound, so -1 is what it wrote.
    EXPECT_EQ(back.object->asset_index(), -1);
}

TEST(SoundSubColumn, TheOffsetGoesOneWayOrTheOther) {
    TempFolder dir;
    const std::string folder = make_sndtrk(dir, 0.5f);
    struct Case {
        int fps;
        bool set;
        double frames;
        double offset_frames;
        float track_seconds;
    };
    const Case cases[] = {
        {24, false, 0, 12, 0.5f},   // the folder's offset becomes the column's
        {24, true, 6, 6, 0.25f},    // a column's own offset becomes the track's
        {30, false, 0, 15, 0.5f},
    };
    for (const Case& c : cases) {
        SoundScene sc(c.fps);
        auto* s = new SoundSubColumn(QORString(folder.c_str()));
        // Set before the column joins the sheet, so that opening the track pushes the offset into
        // it instead of reading the folder's.
        if (c.set) s->set_offset(c.frames);
        sc.add(s);
        ASSERT_NE(s->track(), nullptr) << c.fps;
        // The folder's 0.5 s makes 12 frames at 24 a second and 15 at 30.
        EXPECT_DOUBLE_EQ(s->offset(), c.offset_frames);
        // A tolerance is used because this value comes back through the track's seconds, which are
        // set as a float.
        EXPECT_NEAR(s->offset_frames(), c.offset_frames, 1e-4);
        EXPECT_FLOAT_EQ(s->track()->offset(), c.track_seconds);
        ASSERT_NE(s->asset(), nullptr);
        EXPECT_EQ(s->asset()->category(), kSoundAssets);
        EXPECT_EQ(sc.assets.asset_for(s->asset_index(), kSoundAssets), s->asset());
        // Set afterwards, it reaches the open track at once.
        s->set_offset(c.fps * 2.0);
        // Twice the frame rate is 2 s at either rate: 48 / 24 and 60 / 30.
        EXPECT_FLOAT_EQ(s->track()->offset(), 2.0f);
    }
}

TEST(SoundSubColumn, LabelsFileNamesAndTracklessOffsets) {
    TempFolder dir;
    SoundSubColumn free_track(QORString("/takes/take3.wav"));
    EXPECT_EQ(free_track.label(), QORString("take3"));
    EXPECT_EQ(free_track.default_name(), QORString("take3"));
    EXPECT_DOUBLE_EQ(free_track.offset_frames(), 0.0);
    EXPECT_EQ(free_track.track(), nullptr);  // not in a sheet: never opened

    SoundScene sc;
    const std::string wav_path = make_wav(dir, "take3.wav");
    auto* s = sc.add(new SoundSubColumn(QORString(wav_path.c_str())));
    ASSERT_NE(s->track(), nullptr);
    QORStringList names;
    s->collect_file_names(names, false);
    s->collect_file_names(names, false);
    // The second call passes the same path and adds nothing, although both calls ask for
    // duplicates.
    EXPECT_EQ(names.count(), 1);
    // Cleared first, so the 1 below can only come from mark_assets_used.
    s->asset()->set_in_use(0);
    s->mark_assets_used();
    EXPECT_EQ(s->asset()->in_use(), 1);

    // A copy has no track until it is in a sheet.
    std::unique_ptr<SubColumn> copy(s->clone());
    EXPECT_EQ(static_cast<SoundSubColumn*>(copy.get())->track(), nullptr);
    EXPECT_EQ(static_cast<SoundSubColumn*>(copy.get())->path(), s->path());

    // A new path drops the track and binds again.
    const int old_index = s->asset_index();
    s->set_path(QORString(make_wav(dir, "take4.wav").c_str()));
    // set_path binds the new asset but leaves the opening to a later reload or parent change.
    EXPECT_EQ(s->track(), nullptr);
    // The old index was dropped and the new path added to the asset list as an entry of its own.
    EXPECT_NE(s->asset_index(), old_index);
    EXPECT_EQ(s->label(), QORString("take4"));
}

TEST(SoundSubColumn, ReloadKeepsTheTrackWhenTheFileIsGivenUp) {
    TempFolder dir;
    SoundScene sc;
    const std::string path = make_wav(dir, "voice.wav");
    auto* s = sc.add(new SoundSubColumn(QORString(path.c_str())));
    SoundTrack* before = s->track();
    ASSERT_NE(before, nullptr);
    // Present: reopened.
    EXPECT_FALSE(s->reload());
    ASSERT_NE(s->track(), nullptr);
    // Missing: the check gives it up, and the track stays as it was.
    std::filesystem::remove(path);
    // Taken anew because the reload above destroyed the track that the earlier pointer named.
    SoundTrack* current = s->track();
    // Keeps what the check prints about the missing file out of the test's output.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s->has_modified_cells());
    testing::internal::GetCapturedStdout();
    // The same pointer shows that reload returned before its reset.
    EXPECT_EQ(s->track(), current);
    // Without an asset list there is nothing to check.
    SoundSubColumn free_track(QORString(path.c_str()));
    EXPECT_FALSE(free_track.reload());
}

TEST(SoundSubColumn, OffsetAndMuteEditsUndo) {
    TempFolder dir;
    SoundScene sc;
    auto* s = sc.add(new SoundSubColumn(QORString(make_wav(dir, "a.wav").c_str())));
    ASSERT_NE(s->track(), nullptr);
    s->set_offset(3.0);
    // The record takes its old value, 3 frames, from the open track when it is built, and the 10
    // is not yet on the column.
    SoundOffsetChange offset(s, 10.0);
    offset.toggle();  // built done: undo
    EXPECT_DOUBLE_EQ(s->offset(), 3.0);
    offset.toggle();  // redo
    EXPECT_DOUBLE_EQ(s->offset(), 10.0);
    // Redo reaches the open track as well, in seconds at the scene's 24 frames.
    EXPECT_FLOAT_EQ(s->track()->offset(), 10.0f / 24);
    offset.toggle();
    EXPECT_DOUBLE_EQ(s->offset(), 3.0);

    s->set_mute(true);
    SoundMuteChange mute(s, false);  // recorded after muting: holds the value undo puts back
    mute.toggle();
    EXPECT_FALSE(s->mute());
    // The first toggle left true in the record, so this one mutes again.
    mute.toggle();
    EXPECT_TRUE(s->mute());
    mute.toggle();
    EXPECT_FALSE(s->mute());
}
