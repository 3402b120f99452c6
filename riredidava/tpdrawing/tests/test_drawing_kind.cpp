/*
 * Exercises the functions that treat a drawing as a folder of files: finding, copying, deleting,
 * creating and opening it, also from two threads at once and from a scan. Each test lays out a
 * scratch folder with put() or fill_source(), calls one such function and then looks at the disk.
 * Where a function may stop and ask the user, an Answers object is installed first; it records the
 * question, can alter the files through its hook, and returns the reply that decides between
 * retrying and giving up.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../tpdrawpal/layers/tests/region_writers.h"
#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingKind.h"
#include "DrawingMemberPath.h"
#include "DrawingObjectProvider.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "ObjectProvider.h"
#include "PixmapDGImage.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "RegionLyrContainer.h"
#include "RunLengthRow.h"
#include "ScanRecord.h"
#include "Settings.h"
#include "UCharLookUpTable.h"
#include "drawing_dir.h"

namespace fs = std::filesystem;

namespace {
// All rows are built from the same bytes, so the size and the one value v describe the layer
// completely.
GrayscaleLayer flat_grey(int w, int h, unsigned char v) {
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w), v);
    for (int y = 0; y < h; ++y) rows.push_back(std::make_unique<RunLengthRow>(bytes.data(), w, 1));
    return GrayscaleLayer(w, h, std::move(rows));
}

// Creates the folders above the file first, so tests can name a nested path straight away. The
// stream closes at the end of its statement, and the bytes are on hand for the next call.
void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string and therefore fails a comparison with expected contents
// instead of stopping the test.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers every alert with the first choice ("base/TryAgain") or the second,
// recording the keys, and runs a hook first.
struct Answers : AlertHandler {
    // The three lists grow together by one entry per alert, so the same index in each belongs to
    // the same alert.
    std::vector<std::string> texts, titles, choices;
    // In the copy tests below, 1 makes the copy start again and the default 0 makes it give up.
    int answer = 0;
    // Called after the texts are recorded and before the reply is returned, so what it changes on
    // disk is in place when the retry begins. It may be left empty.
    std::function<void()> before;
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* a, const QORMessage* b,
             const QORMessage*) override {
        // An absent message is stored as an empty string to keep the lists in step.
        texts.push_back(m ? m->text.c_str() : "");
        titles.push_back(t ? t->text.c_str() : "");
        choices.push_back(std::string(a ? a->text.c_str() : "") + "|" + (b ? b->text.c_str() : ""));
        if (before) before();
        return answer;
    }
};

// Looks the key up the way an alert would, so expectations do not depend on the wording behind it.
std::string text(const char* key) { return QORMessage(key).text.c_str(); }

// Every member a painted drawing's folder can hold, each with its own bytes.
void fill_source(const std::string& drw) {
    // Each file contains its own name, so a copy that ends up under the wrong name is noticed.
    for (const char* leaf : {"draw.lin", "draw.fil", "draw.gra", "draw.lut", "draw.inf", "draw.mkp", "draw.ref",
                             "draw.rgi", "draw.vec", "kvd"})
        put(drw + "/" + leaf, std::string("bytes of ") + leaf);
}
}  // namespace

// Three things can make a drawing exist: its .drw folder, a .gra file beside it in the flat
// layout, or the setting that skips the checks. A.tif is found because its extension gives way to
// .drw; B has only the flat file and so depends on the layout.
TEST(DrawingKind, ExistenceByDirectoryFlatFileOrSetting) {
    test_dirs::Folder f;
    fs::create_directories(f.dir + "/A.drw");
    put(f.dir + "/B.gra", "grey");
    struct Case {
        std::string path;
        bool flat, skip, exists;
    } cases[] = {
        {f.dir + "/A", false, false, true},      {f.dir + "/A.drw", false, false, true},
        {f.dir + "/A.tif", false, false, true},  {f.dir + "/B", false, false, false},
        {f.dir + "/B", true, false, true},       {f.dir + "/C", false, false, false},
        {f.dir + "/C", false, true, true},
    };
    for (const Case& c : cases) {
        // Set to "0" explicitly when not skipping, so that a setting from outside cannot change
        // the result.
        ScopedDefault skip("*.SkipLoadChecks", c.skip ? "1" : "0");
        // The layout is global state. It is put back after an EXPECT, which does not leave the
        // loop, so later tests find it unchanged.
        const bool was = inq_flat_drawing_layout();
        set_flat_drawing_layout(c.flat);
        EXPECT_EQ(drawing_exists(QORString(c.path.c_str())), c.exists) << c.path << " flat " << c.flat;
        set_flat_drawing_layout(was);
    }
    ChangeManager history(1);
    std::unique_ptr<Drawing> none(open_drawing(new QORFileReference(QORString((f.dir + "/C").c_str())), &history));
    EXPECT_FALSE(none) << "the reference is deleted, nothing is returned";
    ScopedDefault skip("*.SkipLoadChecks", "1");
    std::unique_ptr<Drawing> any(open_drawing(new QORFileReference(QORString((f.dir + "/C").c_str())), &history));
    EXPECT_TRUE(any);
    EXPECT_EQ(painted_drawing_kind().drawing_exists, &drawing_exists);
}

// The destination lies two folders deep in a place that does not exist, so the copy must create
// the whole path. Of the members in the source, draw.rgi and draw.vec are the ones left behind.
TEST(DrawingKind, CopyTakesTheMembersAndTheNotesButNoRegistration) {
    test_dirs::Folder f;
    fill_source(f.dir + "/lev/A.drw");
    Answers answers;
    ScopedAlertHandler scope(&answers);
    const std::string dest = f.dir + "/other/deep/B";
    EXPECT_EQ(copy_drawing(QORString((f.dir + "/lev/A").c_str()), QORString(dest.c_str())), 0);
    EXPECT_TRUE(answers.texts.empty()) << "no \".tlc\" and no \".cmm\" is no problem";
    for (const char* leaf : {"draw.lin", "draw.fil", "draw.gra", "draw.lut", "draw.inf", "draw.mkp", "draw.ref", "kvd"})
        EXPECT_EQ(bytes_of(dest + ".drw/" + leaf), std::string("bytes of ") + leaf) << leaf;
    for (const char* leaf : {"draw.rgi", "draw.vec", "draw.tlc", "draw.cmm"})
        EXPECT_FALSE(fs::exists(dest + ".drw/" + leaf)) << leaf;
    struct stat st {};
    ASSERT_EQ(::stat((dest + ".drw").c_str(), &st), 0);
    // The mask keeps only write permission for group and others: 0755 gives 0 and passes, while
    // 0775 leaves 0020 and fails.
    EXPECT_EQ(st.st_mode & 0777 & ~0755, 0u) << "folders are not made writable for others";
}

// Runs the alert loop both ways. First the hook repairs the source and the reply asks for another
// try; then a second copy meets a symbolic link and is cancelled.
TEST(DrawingKind, FailedCopyAsksAndRetriesFromTheFirstMember) {
    test_dirs::Folder f;
    const std::string src = f.dir + "/A.drw";
    fill_source(src);
    // A member that cannot be read as a file.
    fs::remove(src + "/draw.gra");
    // A folder under a member's name makes reading it as a file fail, whatever the permissions of
    // the user running the test.
    fs::create_directory(src + "/draw.gra");
    const std::string dest = f.dir + "/B.drw";
    Answers answers;
    answers.answer = 1;
    answers.before = [&] {
        // Mend the source, and take away a member already copied: the retry
        // must copy it again.
        fs::remove(src + "/draw.gra");
        put(src + "/draw.gra", "mended");
        fs::remove(dest + "/draw.lin");
    };
    {
        ScopedAlertHandler scope(&answers);
        EXPECT_EQ(copy_drawing(QORString((f.dir + "/A").c_str()), QORString((f.dir + "/B").c_str())), 0);
    }
    // Exactly one question: the second pass has to get through without asking again.
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find((src + "/draw.gra").c_str()), std::string::npos) << answers.texts[0];
    EXPECT_EQ(answers.titles[0], text("base/Alert"));
    EXPECT_EQ(answers.choices[0], text("base/TryAgain") + "|" + text("base/Cancel"));
    EXPECT_EQ(bytes_of(dest + "/draw.lin"), "bytes of draw.lin");
    EXPECT_EQ(bytes_of(dest + "/draw.gra"), "mended");

    // Cancelling answers the error; a link is refused, not followed.
    const std::string secret = f.dir + "/secret";
    put(secret, "not a member");
    fs::remove(src + "/draw.inf");
    fs::create_symlink(secret, src + "/draw.inf");
    Answers cancel;
    ScopedAlertHandler scope(&cancel);
    // ELOOP is the system's error for opening a symbolic link when following it is refused. The
    // copy passes it on as its result.
    EXPECT_EQ(copy_drawing(QORString((f.dir + "/A").c_str()), QORString((f.dir + "/C").c_str())), ELOOP);
    EXPECT_EQ(cancel.texts.size(), 1u);
    EXPECT_FALSE(fs::exists(f.dir + "/C.drw/draw.inf"));
    EXPECT_TRUE(fs::exists(f.dir + "/C.drw/draw.gra")) << "what was copied before stays";
}

// A regular file stands where a parent folder is needed, so no folder can be created below it. Any
// nonzero result will do, but the message must name the destination.
TEST(DrawingKind, CopyIntoAFolderThatCannotBeMadeAsks) {
    test_dirs::Folder f;
    fill_source(f.dir + "/A.drw");
    put(f.dir + "/file", "in the way");
    Answers answers;
    ScopedAlertHandler scope(&answers);
    const int r = copy_drawing(QORString((f.dir + "/A").c_str()), QORString((f.dir + "/file/B").c_str()));
    EXPECT_NE(r, 0);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("/file/B.drw"), std::string::npos) << answers.texts[0];
}

// Surrounds the members with things that look similar: a foreign .lin file, a link under a
// member's name, and a subfolder. These have to survive, and the call still answers true although
// the folder itself cannot go.
TEST(DrawingKind, DeleteTakesOnlyItsOwnMemberFiles) {
    test_dirs::Folder f;
    const std::string drw = f.dir + "/A.drw";
    fill_source(drw);
    put(drw + "/draw.nam", "names");
    put(drw + "/other.lin", "not a member");
    const std::string outside = f.dir + "/outside";
    put(outside, "kept");
    fs::create_symlink(outside, drw + "/draw.tlc");
    fs::create_directory(drw + "/draw.dir");
    put(drw + "/draw.dir/inner", "not recursed into");
    EXPECT_TRUE(delete_drawing_files(QORString((f.dir + "/A").c_str())));
    for (const char* leaf : {"draw.lin", "draw.fil", "draw.gra", "draw.inf", "draw.rgi"})
        EXPECT_FALSE(fs::exists(drw + "/" + leaf)) << leaf;
    for (const char* leaf : {"draw.nam", "kvd", "other.lin", "draw.dir/inner"})
        EXPECT_TRUE(fs::exists(drw + "/" + leaf)) << leaf;
    EXPECT_TRUE(fs::is_symlink(drw + "/draw.tlc"));
    EXPECT_EQ(bytes_of(outside), "kept");

    // With only members, the folder goes too.
    const std::string b = f.dir + "/B.drw";
    put(b + "/draw.lin", "x");
    EXPECT_TRUE(delete_drawing_files(QORString((f.dir + "/B.drw").c_str())));
    EXPECT_FALSE(fs::exists(b));
}

// Creates a drawing once without regions, where only the grey layer exists, and once with them.
// The second is saved and read back to show that it reached the disk complete.
TEST(DrawingKind, CreatedDrawingsAreNewAndSaveWhole) {
    test_dirs::Folder f;
    const BitmapAlignment a(100, Vector2(0, 0), "new", 0, 0, 0);
    const GrayscaleLayer grey = flat_grey(6, 4, 40);
    {
        std::unique_ptr<Drawing> bare(create_drawing(new QORFileReference(QORString((f.dir + "/N").c_str())), a, grey, {}));
        EXPECT_EQ(bare->grayscale_count(), 1);
        EXPECT_FALSE(bare->fill_layers());
        EXPECT_FALSE(bare->line_layer());
        EXPECT_TRUE(bare->is_modified());
        EXPECT_EQ(bare->inq_width(), 6);
    }
    using region_writers::region_layer;
    auto regions = region_layer(6, {{{3, 0}, {3, 1}}, {{3, 0}, {3, 1}}, {{3, 0}, {3, 1}}, {{3, 0}, {3, 1}}},
                                {{0, 0}, {1, 9}});
    const QORString path((f.dir + "/lev/P").c_str());
    std::unique_ptr<Drawing> d(create_drawing(new QORFileReference(path), a, grey, {regions.get()}));
    ASSERT_TRUE(d->fill_layers());
    ASSERT_TRUE(d->line_layer()) << "the line layer is the regions' edges";
    EXPECT_TRUE(d->has_changes());
    ASSERT_TRUE(d->save());
    ChangeManager history(1);
    Drawing back(new QORFileReference(path), &history);
    // Region 0 has colour 0 and region 1 colour 9, so the fill exists but is not fully painted,
    // which is status 1.
    EXPECT_EQ(back.load_status(), 1);
    EXPECT_EQ(back.inq_width(), 6);
    EXPECT_EQ(back.inq_alignment()->dpi(), 100);
    ASSERT_TRUE(back.fill_layer(0));
    EXPECT_EQ(back.fill_layer(0)->colour_of(1), 9);
    EXPECT_TRUE(back.line_layer());
}

// Two threads create their own drawings and at the same time open, lock and release four shared
// ones. Besides the results checked, the point is the contention on the provider and the header
// cache.
TEST(DrawingKindThreads, CreatingAndProvidingFromTwoThreads) {
    test_dirs::Folder f;
    const BitmapAlignment a(100, Vector2(0, 0), "new", 0, 0, 0);
    const GrayscaleLayer grey = flat_grey(8, 8, 90);
    using region_writers::region_layer;
    // Eight equal rows of two four-pixel regions. Colour 0x300 belongs to slot 3 and colour 0 to
    // slot 0, which is why the threads expect slot 3 in use and slot 4 free.
    std::vector<region_writers::Pairs> rows(8, region_writers::Pairs{{4, 0}, {4, 1}});
    auto regions = region_layer(8, rows, {{0, 0x300}, {1, 0}});
    set_drawing_maker(nullptr);
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<Drawing> d(create_drawing(
            new QORFileReference(QORString((f.dir + "/" + std::to_string(i)).c_str())), a, grey, {regions.get()}));
        ASSERT_TRUE(d->save());
    }
    ScopedDefault budget("*.SystemCacheSize", "1");
    // The changed setting takes effect only once the provider reads it again. A small budget
    // leaves the cache little room to keep drawings, so the threads open them afresh more often.
    ObjectProvider::reread_budget();
    auto work = [&](int seed) {
        // Region layers keep cursors as they are read: one per thread.
        auto mine = region_layer(8, rows, {{0, 0x300}, {1, 0}});
        const GrayscaleLayer my_grey = flat_grey(8, 8, 90);
        for (int round = 0; round < 40; ++round) {
            std::unique_ptr<Drawing> made(create_drawing(
                new QORFileReference(QORString((f.dir + "/t" + std::to_string(seed)).c_str())), a, my_grey,
                {mine.get()}));
            made->replace_colour(0, 1, 1, true, true);
            // The seed shifts the sequence: in round 0 the first thread opens drawing 1 and the
            // second drawing 2. Both go through all four again and again and meet at varying
            // moments.
            const QORString p((f.dir + "/" + std::to_string((round + seed) % 4)).c_str());
            const int id = drawing_id_for_path(p, 0);
            if (ProvidedDrawing* d = lock_drawing(id)) {
                // Both threads may hold the same drawing; its use is guarded like the cache.
                std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
                EXPECT_EQ(d->width(), 8);
                if (auto* painted = dynamic_cast<Drawing*>(d)) painted->load_grayscale(0, 0);
            }
            unlock_drawing(id);
            Drawing probe(new QORFileReference(p), nullptr);
            // The fill header cache is shared by every drawing.
            EXPECT_TRUE(probe.model_slot_used(3));
            EXPECT_FALSE(probe.model_slot_used(4));
            release_drawing_path(p);
        }
    };
    std::thread t1(work, 1), t2(work, 2);
    // Both joins must come before the function ends, since work refers to its local variables.
    t1.join();
    t2.join();
    ObjectProvider::reread_budget();
}

// The scan's pixels, alignment and codes must arrive in the new drawing, and the picture must come
// out the right way up after saving.
TEST(DrawingKind, DrawingFromAScanTakesTheScan) {
    test_dirs::Folder f;
    // Stored bottom row first: the picture's top row is row 1.
    QORPixmap pixmap(3, 2, QORPixmap::GREY8);
    const unsigned char top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
    std::copy(top, top + 3, pixmap.row(1));
    std::copy(bottom, bottom + 3, pixmap.row(0));
    // A plain pointer variable is needed because the constructor takes the record over and sets
    // this variable to null.
    auto* scan = new ScanRecord(std::make_unique<PixmapDGImage>(&pixmap), BitmapAlignment(60, Vector2(0, 0), "s", 0, 0, 0),
                                4, 7, 9);
    const QORString path((f.dir + "/S").c_str());
    ChangeManager history(1);
    UCharLookUpTable ramp(10, 200);
    Drawing d(scan, new QORFileReference(path), &history, &ramp);
    EXPECT_EQ(scan, nullptr) << "the record is taken";
    EXPECT_TRUE(d.is_modified());
    ASSERT_EQ(d.grayscale_count(), 1);
    EXPECT_EQ(d.inq_width(), 3);
    EXPECT_EQ(d.inq_height(), 2);
    EXPECT_EQ(d.inq_info()->scan_byte_1(), 7);
    EXPECT_EQ(d.inq_info()->scan_code(), 4);
    ASSERT_TRUE(d.grayscale_clamps(0));
    // Only the table is complemented. The pixels read back below are still 1, 2, 3, so the table
    // is kept beside them and not applied to them.
    EXPECT_EQ((*d.grayscale_clamps(0))[0], 255 - ramp[0]) << "the tone table is the complement";
    EXPECT_EQ((*d.grayscale_clamps(0))[200], 255 - ramp[200]);
    ASSERT_TRUE(d.save());
    Drawing back(new QORFileReference(path), &history);
    ASSERT_TRUE(back.load_grayscale(0, 0));
    // Row 0 of the grey layer is the top of the picture, which was row 1 of the pixmap, so the row
    // order has been reversed.
    EXPECT_EQ(back.grayscale(0)->level(0)->decoded_row(0), (std::vector<unsigned char>{1, 2, 3}));
    ScanRecord* none = nullptr;
    // A null record is accepted: the drawing starts without a scan and has nothing to save.
    Drawing empty(none, new QORFileReference(path), &history, nullptr);
    EXPECT_FALSE(empty.is_modified());
}
