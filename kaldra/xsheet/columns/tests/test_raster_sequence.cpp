/*
 * Checks image sequence cells: how a cell's file name and asset id are tied to an asset of its
 * scene, what a frame then shows, and how cells survive moving and streaming. The track class
 * finds a scene's asset list through a lookup that reads a static map from sheet to list, which
 * the Scene fixture fills. The stream tests put hand-written cell data into a track, load it as
 * normal cells, and in part enter the loaded sheet in the map to watch it bind. The map holds
 * plain pointers, so an entry has to go before its sheet or list does.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "BaseCellList.h"
#include "BaseSceneAsset.h"
#include "ColumnsTestSupport.h"
#include "FileLocator.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QOROStream.h"
#include "QORStringList.h"
#include "RasterSeqSubColumn.h"
#include "StreamRoundTrip.h"

namespace {

using coltest::SheetTrack;

// Sheets of the tests and the asset lists of their scenes.
std::map<const XSheet*, QORAssetManager*>& scenes() {
    // Keyed by address: an entry left behind could match a later sheet that happens to be created
    // at the same place.
    static std::map<const XSheet*, QORAssetManager*> m;
    return m;
}

// Each fixture sets the same lookup again, which does no harm because the map tells the scenes
// apart. That allows two scenes at once, as the test of moving a track needs. A sheet not in the
// map has no asset list.
struct Scene {
    Scene() {
        RasterSeqSubColumn::set_asset_manager_lookup([](const XSheet& s) -> QORAssetManager* {
            auto it = scenes().find(&s);
            return it != scenes().end() ? it->second : nullptr;
        });
        scenes()[&s.sheet] = &assets;
    }
    // Runs before the members are destroyed, so cells torn down with the sheet no longer find an
    // asset list.
    ~Scene() { scenes().erase(&s.sheet); }
    // With a null path the cell keeps whatever make_key_at gave it, which is a copy of the image
    // its frame showed.
    RasterSeqCellData* cell(int f, const char* path) {
        KeyCell* k = s.track->make_key_at(f);
        auto* d = static_cast<RasterSeqCellData*>(k->stored_data());
        if (path != nullptr) d->set_file_name(path);
        return d;
    }
    // Declared before the sheet and therefore destroyed after it, so the assets outlive the cells
    // that point to them.
    QORAssetManager assets;
    SheetTrack<RasterSeqSubColumn> s;
};

TEST(RasterSequence, CellsBindTheirFilesToImageAssets) {
    Scene sc;
    RasterSeqCellData* a = sc.cell(1, "/shows/bg/pan.0001.tif");
    ASSERT_NE(a->asset(), nullptr);
    EXPECT_EQ(a->asset()->category(), kImageAssets);
    EXPECT_EQ(a->asset_id(), a->asset()->id());
    EXPECT_EQ(sc.assets.asset_for(a->asset_id(), kImageAssets), a->asset());
    EXPECT_EQ(QORString(*a->label()), a->asset()->name());
    EXPECT_EQ(sc.s.track->asset_at(1), a->asset());
    // Frame 50 has no key of its own; it shows the cell at frame 1 until a later key takes over,
    // which the key at 10 does below.
    EXPECT_EQ(sc.s.track->asset_at(50), a->asset()) << "held to the end of the sheet";
    RasterSeqCellData* b = sc.cell(10, "/shows/bg/pan.0010.tif");
    EXPECT_NE(b->asset_id(), a->asset_id());
    EXPECT_EQ(sc.s.track->asset_at(9), a->asset());
    EXPECT_EQ(sc.s.track->asset_at(10), b->asset());
    EXPECT_EQ(sc.s.track->image_slot(0, 0), -1) << "no cell";
    // A new key copies what its frame showed; a cell without a file stays unbound.
    EXPECT_EQ(sc.cell(20, nullptr)->asset(), b->asset());
    // Built by hand because make_key_at would copy the image held from frame 10. The data goes in
    // before the key is inserted.
    KeyCell* bare = sc.s.track->new_key();
    bare->set_data(bare->make_data());
    sc.s.track->insert_key_cell(bare, 30);
    auto* none = static_cast<RasterSeqCellData*>(bare->stored_data());
    // With neither a file name nor an id there is nothing to bind, so the id stays -1, the value
    // for no asset.
    none->resolve(true);
    EXPECT_EQ(none->asset(), nullptr);
    EXPECT_EQ(none->asset_id(), -1);
    EXPECT_EQ(sc.s.track->type_code(), 4);
    EXPECT_TRUE(a->is_a("DopingCellData"));
    EXPECT_TRUE(a->is_a("CellData"));
}

TEST(RasterSequence, AFrameShowsItsAssetsProviderSlot) {
    // Static because the hooks are installed by address. The slot returned is 100 plus the
    // provider, so 103 proves that provider 3 was passed through.
    static const BitmapProviderHooks hooks{[](int provider, const QORString&) { return 100 + provider; },
                                           [](int, int) {}};
    set_bitmap_provider_hooks(&hooks);
    {
        // The inner block ends the scene, with its assets, while the hooks are still installed;
        // they are taken away only afterwards.
        Scene sc;
        sc.cell(4, "/shows/a.tif");
        EXPECT_EQ(sc.s.track->image_slot(4, 3), 103);
        // Frame 9 is held from the key at 4 and so has a slot as well.
        EXPECT_EQ(sc.s.track->image_slot(9, 7), 107);
        EXPECT_EQ(sc.s.track->image_slot(2, 3), -1) << "no cell";
        KeyCell* bare = sc.s.track->new_key();
        bare->set_data(bare->make_data());
        sc.s.track->insert_key_cell(bare, 20);
        // The empty key ends the hold: frame 20 has a cell, but one without an asset, and gives
        // the same -1 as a frame without a cell.
        EXPECT_EQ(sc.s.track->image_slot(20, 3), -1) << "no asset";
    }
    set_bitmap_provider_hooks(nullptr);
}

TEST(RasterSequence, KeysNeverInterpolate) {
    RasterSeqKeyCell k;
    EXPECT_FALSE(k.allows_interpolation(kKeyInterpolate));
    EXPECT_TRUE(k.allows_interpolation(kKeyHold));
    EXPECT_TRUE(k.allows_interpolation(kKeyOwnFrame));
    EXPECT_EQ(k.type_code(), 4);
    // The data was never put into the key, so the test has to free it.
    std::unique_ptr<CellData> d(k.make_data());
    auto* r = dynamic_cast<RasterSeqCellData*>(d.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->asset_id(), -1);
    EXPECT_EQ(r->file_name(), nullptr);
}

// Three cells use two files, so "/a.tif" must be listed once.
TEST(RasterSequence, FileNamesAreCollectedOnceAndAssetsMarkedInUse) {
    Scene sc;
    sc.cell(1, "/a.tif");
    sc.cell(2, "/b.tif");
    sc.cell(3, "/a.tif");
    QORStringList names;
    sc.s.column->collect_file_names(names, false);
    EXPECT_EQ(names.count(), 2);
    EXPECT_TRUE(names.contains("/a.tif"));
    EXPECT_TRUE(names.contains("/b.tif"));
    // The marks are cleared first, so each 1 found below can only come from mark_assets_used.
    for (BaseSceneAsset* a : sc.assets.assets(kImageAssets)) a->set_in_use(0);
    sc.s.column->mark_assets_used();
    for (BaseSceneAsset* a : sc.assets.assets(kImageAssets)) EXPECT_EQ(a->in_use(), 1);
}

TEST(RasterSequence, MovingIntoAnotherSceneBindsAgain) {
    Scene first;
    Scene second;
    // Two assets go in ahead of the move. The cell's file was the first asset in its old scene and
    // becomes the third here, so an id merely carried over would be noticed.
    second.assets.add("/other.tif", kImageAssets);
    second.assets.add("/other2.tif", kImageAssets);
    RasterSeqCellData* d = first.cell(4, "/shows/x.tif");
    const int old_id = d->asset_id();
    // The track must leave its old column before it joins the new one; its keys and their data
    // move along unchanged.
    first.s.column->remove_sub_column(first.s.track);
    second.s.column->add_sub_column(first.s.track, nullptr);
    EXPECT_NE(d->asset_id(), old_id);
    ASSERT_NE(d->asset(), nullptr);
    // The new id has to lead to the cell's asset in the second scene's list, not just differ from
    // the old one.
    EXPECT_EQ(second.assets.asset_for(d->asset_id(), kImageAssets), d->asset());
    EXPECT_EQ(QORString(d->asset()->file().local_path()), QORString("/shows/x.tif"));
    // The track now belongs to the second scene, which is destroyed first, so the first must not
    // keep a pointer to it.
    first.s.track = nullptr;
}

// Image data that holds only an asset id: as the versions before file names
// were stored wrote it (no name, and no cell-data flag before 118), or with a
// null name.
class IdOnlyData : public RasterSeqCellData {
public:
    IdOnlyData(BaseCell* owner, int id, int version) : RasterSeqCellData(owner), id_(id), version_(version) {}
    // Skips the normal image data and writes the parts in the order the reader takes them. For
    // version 96 that is label, owner, id; for 161 it is label, owner, 0, id and a null name. The
    // version given here must match the one the stream is written with.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << static_cast<const QORObject*>(label()) << static_cast<const QORObject*>(owner());
        if (version_ >= 118) out << 0;
        out << id_;
        if (version_ > 96) out << static_cast<const QORObject*>(nullptr);
    }

private:
    int id_;
    int version_;
};

TEST(RasterSequence, OldCellsKeepTheirAssetIdsWithoutNames) {
    // No header cells: their data would need the old layout too.
    RasterSeqSubColumn old;
    KeyCell* k = old.make_key_at(3);
    // Replaces the data that make_key_at created; the 96 is the same as the one passed to
    // round_trip below.
    k->set_data(new IdOnlyData(k, 5, 96));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RasterSeqSubColumn>(binary, &old, 96);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        auto* read = dynamic_cast<RasterSeqCellData*>(back.object->keys().head()->stored_data());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->file_name(), nullptr);
        EXPECT_EQ(read->asset_id(), 5);
        // The track is in no sheet, so there is no list in which to look up asset 5. The id must
        // be kept all the same, for binding later.
        EXPECT_EQ(read->asset(), nullptr);
    }
}

namespace {

// The loaded sheet's first cell, bound to a scene whose asset list holds
// image asset 5 at "/listed/bg.tif".
RasterSeqCellData* bind_to_listed_asset(XSheet& sheet, QORAssetManager& listed) {
    QORFileReference file;
    file.set_path("/listed/bg.tif", false);
    // Null here means that id 5 could not be given to the file; the callers stop on it.
    if (listed.insert_with_id(file, kImageAssets, 5) == nullptr) return nullptr;
    // From here on the loaded sheet finds this list. Callers erase the entry again when they are
    // done.
    scenes()[&sheet] = &listed;
    // These casts are unchecked: the sheet's first column must hold an image sequence track first,
    // with at least one key.
    auto* column = static_cast<Column*>(sheet.tracks().head()->object());
    auto* track = static_cast<RasterSeqSubColumn*>(column->tracks().head()->object());
    return static_cast<RasterSeqCellData*>(track->keys().head()->stored_data());
}

}  // namespace

TEST(RasterSequence, ALoadedCellTakesThePathOfItsListedAsset) {
    Scene sc;
    KeyCell* k = sc.s.track->make_key_at(3);
    // Gives the cell the id 5 and a null name, so any path it has later must come from the asset
    // list.
    k->set_data(new IdOnlyData(k, 5, 161));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<XSheet>(binary, &sc.s.sheet);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        QORAssetManager listed;
        RasterSeqCellData* read = bind_to_listed_asset(*back.object, listed);
        ASSERT_NE(read, nullptr);
        // A read-only load binds nothing.
        back.object->set_read_only(true);
        EXPECT_FALSE(read->file_check());
        EXPECT_EQ(read->asset(), nullptr);
        back.object->set_read_only(false);
        // Now that binding is allowed, id 5 is found in the list and the cell takes over that
        // asset's path as its own file name.
        read->file_check();
        EXPECT_EQ(read->asset(), listed.asset_for(5, kImageAssets));
        ASSERT_NE(read->file_name(), nullptr);
        EXPECT_EQ(*read->file_name(), QORString("/listed/bg.tif"));
        // An id the list no longer has makes the cell add its own path again.
        QORAssetManager other;
        // Swaps in an empty list. Id 5 leads nowhere there, so the cell falls back on the path it
        // took before and adds it, which leaves exactly one asset.
        scenes()[back.object.get()] = &other;
        read->forget_asset();
        ASSERT_NE(read->asset(), nullptr);
        EXPECT_EQ(other.assets(kImageAssets).size(), 1u);
        // Both lists are destroyed before the loaded sheet, so the entry goes first and cells torn
        // down later find no list.
        scenes().erase(back.object.get());
    }
}

// The user of a load who finds every lost file at one place.
struct FoundAt : FileLocator {
    // Ignores the path asked for and leaves the flag untouched.
    QORString check(const QORString&, const QORString&, bool*) override { return "/found/bg.tif"; }
};

TEST(RasterSequence, ALocatedFileBecomesTheCellsFile) {
    Scene sc;
    KeyCell* k = sc.s.track->make_key_at(3);
    k->set_data(new IdOnlyData(k, 5, 161));
    auto back = roundtrip::round_trip<XSheet>(false, &sc.s.sheet);
    ASSERT_NE(back.object, nullptr);
    QORAssetManager listed;
    RasterSeqCellData* read = bind_to_listed_asset(*back.object, listed);
    ASSERT_NE(read, nullptr);
    install_file_locator(new FoundAt);
    // False does not mean that nothing changed: the located path has gone into both the asset and
    // the cell.
    EXPECT_FALSE(read->file_check());
    // The locator is global, so it is taken out before another test could load something through
    // it.
    remove_file_locator();
    EXPECT_STREQ(read->asset()->file().local_path().c_str(), "/found/bg.tif");
    ASSERT_NE(read->file_name(), nullptr);
    EXPECT_STREQ(read->file_name()->c_str(), "/found/bg.tif");
    scenes().erase(back.object.get());
}

TEST(RasterSequence, RoundTripsInBothCodecs) {
    RasterSeqSubColumn t;
    t.make_header_cells();
    KeyCell* k = t.make_key_at(2);
    static_cast<RasterSeqCellData*>(k->stored_data())->set_file_name("/shows/a.0002.tif");
    // A key without a file, placed after the named one, so the stream holds a null name as well as
    // a real one.
    KeyCell* bare = t.new_key();
    bare->set_data(bare->make_data());
    t.insert_key_cell(bare, 6);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &t);
        auto back = roundtrip::read_object<RasterSeqSubColumn>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        auto* d = static_cast<RasterSeqCellData*>(back.object->keys().head()->stored_data());
        ASSERT_NE(d->file_name(), nullptr);
        EXPECT_EQ(*d->file_name(), QORString("/shows/a.0002.tif"));
        EXPECT_EQ(static_cast<RasterSeqCellData*>(back.object->keys().tail()->stored_data())->file_name(), nullptr);
        // Writing the loaded track again must give the same bytes, which also covers what the
        // checks above leave out.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
    }
}

}  // namespace

namespace {

// Image data whose file name is one string object shared with another cell.
class SharedNameData : public RasterSeqCellData {
public:
    SharedNameData(BaseCell* owner, const QORString* name) : RasterSeqCellData(owner), name_(name) {}
    // Writes the common cell data, then -1 for no asset, then the borrowed name. Two cells given
    // the same string put one object into the stream, and the second cell refers back to it.
    void storer(QOROStream& out) const override {
        CellData::storer(out);
        out << -1 << static_cast<const QORObject*>(name_);
    }

private:
    // Borrowed: the string must outlive every write of this data, and the test declares it ahead
    // of the track.
    const QORString* name_;
};

// Both loaded cells are led to one string object. If each kept it as its own, it would be freed
// twice, so the pointers must differ while the text stays the same.
TEST(RasterSequence, AFileNameReadByReferenceIsCopied) {
    QORString shared("/shows/one.tif");
    RasterSeqSubColumn t;
    for (int f : {2, 4}) {
        KeyCell* k = t.make_key_at(f);
        k->set_data(new SharedNameData(k, &shared));
    }
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RasterSeqSubColumn>(binary, &t);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        auto* a = static_cast<RasterSeqCellData*>(back.object->keys().head()->stored_data());
        auto* b = static_cast<RasterSeqCellData*>(back.object->keys().tail()->stored_data());
        ASSERT_NE(a->file_name(), nullptr);
        ASSERT_NE(b->file_name(), nullptr);
        EXPECT_NE(a->file_name(), b->file_name()) << "each cell owns its own";
        EXPECT_EQ(*b->file_name(), QORString("/shows/one.tif"));
    }
}

}  // namespace
