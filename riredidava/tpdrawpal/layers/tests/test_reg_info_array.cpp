#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AlertHandler.h"
#include "FileLocator.h"
#include "FileReferenceCollections.h"
#include "QORMessage.h"
#include "RegInfoArray.h"
#include "StreamRoundTrip.h"

namespace {

// The x offset sits in row 0, column 2, which is where the stream test reads it back with at(0,
// 2).
Matrix33 shift(double tx, double ty) { return Matrix33(1, 0, tx, 0, 1, ty, 0, 0, 1); }

// Keeps each alert as "message|title" and answers 1 at once, so no test waits for a user. A null
// message or title becomes empty text, and the bar is there in either case.
struct RecordingAlerts : AlertHandler {
    std::vector<std::string> texts;
    int show(const QORMessage* m, const QORMessage* title, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        texts.push_back(std::string(m ? m->text.c_str() : "") + "|" + (title ? title->text.c_str() : ""));
        return 1;
    }
};

// Records what it was asked and answers a fixed path.
class ScriptedLocator : public FileLocator {
public:
    // The log belongs to the test and is not owned here. It must outlive the time this locator is
    // installed, because locate writes through the pointer.
    ScriptedLocator(std::vector<std::string>* asked, std::string answer) : asked_(asked), answer_(std::move(answer)) {}
    QORString locate(const QORString& path, const QORString& prompt, bool*) override {
        asked_->push_back(std::string(prompt.c_str()) + "@" + path.c_str());
        return QORString(answer_.c_str());
    }

private:
    std::vector<std::string>* asked_;
    std::string answer_;
};

// A drawing folder whose side data holds the reference lists.
class RegFolder : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the counter separates the
    // tests within one process. A.drw is made as a folder before the reference to it, since a
    // drawing is a folder here.
    RegFolder()
        : root_(std::filesystem::temp_directory_path() / ("rgi_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(counter_++))) {
        std::filesystem::create_directories(root_ / "A.drw");
        owner_ = std::make_unique<QORFileReference>(path("A.drw"));
    }
    // A test may end with its locator still installed, and that locator points to a vector local
    // to the test body. It is removed here, before a later test could call it.
    ~RegFolder() override {
        remove_file_locator();
        std::filesystem::remove_all(root_);
    }
    QORString path(const std::string& leaf) const { return QORString((root_ / leaf).string().c_str()); }
    // Parent folders are made first, so touching "present.drw/draw.gra" also creates the drawing's
    // folder.
    void touch(const std::string& leaf) const {
        std::filesystem::create_directories((root_ / leaf).parent_path());
        std::ofstream(root_ / leaf) << "x";
    }

    std::filesystem::path root_;
    std::unique_ptr<QORFileReference> owner_;
    static inline int counter_ = 0;
};

}  // namespace

TEST(RegInfoArrayStream, RoundTripsAndRefusesBadCounts) {
    // With no owner there is no list to number the paths, so the reg-to index stays -1. The matte
    // index is kept as given and travels through the stream.
    RegInfoArray a;
    ASSERT_TRUE(a.add_entry(QORFileReference(QORString("/x/B.drw")), true, shift(3, -2), nullptr, 7));
    ASSERT_TRUE(a.add_entry(QORFileReference(QORString("/x/C.tif")), false, Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1),
                            nullptr, -1));
    EXPECT_TRUE(a.is_dirty());
    EXPECT_EQ(a.entry(0).reg_to_index(), -1);
    for (bool binary : {true, false}) {
        auto back = roundtrip::round_trip<RegInfoArray>(binary, &a);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), 2);
        // Adding marks an array dirty, but a freshly read one matches its stream and starts out
        // unchanged.
        EXPECT_FALSE(back.object->is_dirty());
        EXPECT_EQ(back.object->entry(0).reg_matte_index(), 7);
        EXPECT_TRUE(back.object->entry(0).flag());
        EXPECT_FALSE(back.object->entry(1).flag());
        // Read entries carry no references until bound.
        EXPECT_EQ(back.object->entry(0).reg_to(), nullptr);
        // Entry 1 was added as a .tif, but without its reference there is no path to judge by, so
        // the answer is false until it is bound.
        EXPECT_FALSE(back.object->is_image_reference(1));
        // A tolerance of 0 asks for equal matrices, in the text form as well as the binary one.
        EXPECT_TRUE(back.object->entry(1).matrix().equals_within(a.entry(1).matrix(), 0));
    }

    struct Case {
        const char* name;
        int version;
        std::vector<int> counts;
        int entries;
        int matte;
        bool fails;
    };
    const Case cases[] = {
        {"v159 has no matte index", 159, {1}, 1, -1, false},
        {"v160 reads the matte index", 160, {1}, 1, 4, false},
        {"64 entries fit", 160, {64}, 64, 4, false},
        {"a 65th entry is refused", 160, {65}, 0, 0, true},
        {"a huge count is refused", 160, {1 << 30}, 0, 0, true},
        {"a negative count is refused", 160, {-1}, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Writes a body by hand under the class's descriptor, so the count can disagree with the
        // entries and older versions can be laid out.
        roundtrip::Record r(RegInfoArray::descriptor(), [&](QOROStream& o) {
            o << c.counts[0];
            // For a count of 65 all 65 entries are written, so the read must fail because of the
            // limit and not because data runs out. The huge and negative counts are followed by a
            // single entry.
            const int n = c.counts[0] > 0 && c.counts[0] <= 65 ? c.counts[0] : 1;
            for (int i = 0; i < n; ++i) {
                o << 2 << 1;
                shift(i, 0).storer(o);
                // The matte index is part of an entry from version 160 on. A version 159 entry
                // ends after its matrix, and its matte index must come back as -1.
                if (c.version >= 160) o << 4;
            }
        });
        auto back = roundtrip::read_object<RegInfoArray>(roundtrip::write_object(true, &r, c.version));
        if (c.fails) {
            EXPECT_NE(back.error, 0) << c.name;
            // A refused read may give no object or an empty one. What it must not give is part of
            // the entries.
            if (back.object) {
                EXPECT_EQ(back.object->count(), 0) << c.name;
            }
            continue;
        }
        ASSERT_TRUE(back.object) << c.name;
        EXPECT_EQ(back.error, 0) << c.name;
        ASSERT_EQ(back.object->count(), c.entries) << c.name;
        // The last entry is looked at because a mistake in the size of an entry would add up by
        // then. Entry i is shifted by i, so for 64 entries the x offset must be 63.
        EXPECT_EQ(back.object->entry(c.entries - 1).reg_matte_index(), c.matte) << c.name;
        EXPECT_DOUBLE_EQ(back.object->entry(c.entries - 1).matrix().at(0, 2), c.entries - 1) << c.name;
    }

    // A stream cut inside an entry keeps none of them.
    const std::string whole = roundtrip::write_object(true, &a);
    // Cutting 12 bytes off the end damages the second entry and leaves the first complete, yet the
    // first is dropped too.
    auto cut = roundtrip::read_object<RegInfoArray>(whole.substr(0, whole.size() - 12));
    EXPECT_NE(cut.error, 0);
    if (cut.object) {
        EXPECT_EQ(cut.object->count(), 0);
    }
}

TEST(RegInfoArrayAdd, A65thEntryIsRefused) {
    RegInfoArray a;
    for (int i = 0; i < RegInfoArray::kCapacity; ++i) ASSERT_TRUE(a.add_entry(QORFileReference(), false, Matrix33(), nullptr, -1));
    // The adds that filled the array made it dirty. Clearing the flag here lets the check below
    // show that a refused add changes nothing.
    a.set_dirty(false);
    EXPECT_FALSE(a.add_entry(QORFileReference(), false, Matrix33(), nullptr, -1));
    EXPECT_EQ(a.count(), RegInfoArray::kCapacity);
    EXPECT_FALSE(a.is_dirty());
    const RegInfoArray copy(a);
    EXPECT_TRUE(reg_info_equal(&a, &copy));
}

TEST(RegInfoArrayEquality, EntriesAndArrays) {
    const QORFileReference b(QORString("/x/B.drw"));
    const QORFileReference c(QORString("/x/C.drw"));
    struct Case {
        const char* name;
        Matrix33 m;
        bool flag;
        const QORFileReference* ref;
        int index;
        bool equal;
    };
    // Equality looks at the matrix, the flag and the path of the reference. Matrix values may
    // differ a little: 5e-7 passes and 2e-6 does not. The index takes no part, so 9 against 1 is
    // still equal.
    const Case cases[] = {
        {"the same", shift(1, 1), true, &b, 1, true},
        {"5e-7 apart", shift(1 + 5e-7, 1), true, &b, 1, true},
        {"2e-6 apart", shift(1 + 2e-6, 1), true, &b, 1, false},
        {"other flag", shift(1, 1), false, &b, 1, false},
        {"other path", shift(1, 1), true, &c, 1, false},
        {"no reference", shift(1, 1), true, nullptr, 1, false},
        {"other index", shift(1, 1), true, &b, 9, true},
    };
    const RegInfoEntry base(1, true, shift(1, 1), &b, -1);
    for (const Case& k : cases) {
        RegInfoEntry e(k.index, k.flag, k.m, k.ref, 3);
        e.set_reg_matte(&c);  // mattes take no part
        EXPECT_EQ(e == base, k.equal) << k.name;
    }
    // Two entries without a reference are equal, though their indices and matte indices differ.
    EXPECT_TRUE(RegInfoEntry(1, true, Matrix33(), nullptr, -1) == RegInfoEntry(5, true, Matrix33(), nullptr, 2));

    RegInfoArray empty;
    RegInfoArray one;
    one.add_entry(b, true, Matrix33(), nullptr, -1);
    RegInfoArray other;
    other.add_entry(c, true, Matrix33(), nullptr, -1);
    // A null array counts as an empty one, whichever side it is on.
    EXPECT_TRUE(reg_info_equal(nullptr, nullptr));
    EXPECT_TRUE(reg_info_equal(nullptr, &empty));
    EXPECT_TRUE(reg_info_equal(&empty, nullptr));
    EXPECT_FALSE(reg_info_equal(nullptr, &one));
    EXPECT_FALSE(reg_info_equal(&one, nullptr));
    EXPECT_FALSE(reg_info_equal(&one, &empty));
    EXPECT_FALSE(reg_info_equal(&one, &other));
    const RegInfoArray copy(one);
    EXPECT_TRUE(reg_info_equal(&one, &copy));
    // The copy holds entries of its own, so equal arrays do not share them.
    EXPECT_NE(&copy.entry(0), &one.entry(0));
}

TEST_F(RegFolder, AddingRegistersWithTheOwnerAndBindingSharesIndices) {
    RegInfoArray a(owner_.get());
    const QORFileReference b(path("B.drw"));
    const QORFileReference m(path("M.tif"));
    // Both paths are entered in the owner's lists, which number from 1 and count references and
    // mattes separately. The matte's new number, 1, replaces the -1 passed in.
    ASSERT_TRUE(a.add_entry(b, true, shift(1, 2), &m, -1));
    ASSERT_TRUE(a.add_entry(QORFileReference(path("C.tif")), false, Matrix33(), nullptr, 5));
    EXPECT_EQ(a.entry(0).reg_to_index(), 1);
    EXPECT_EQ(a.entry(1).reg_to_index(), 2);
    EXPECT_EQ(a.entry(0).reg_matte_index(), 1);
    // No matte was given, so there is nothing to register and the 5 stays as passed.
    EXPECT_EQ(a.entry(1).reg_matte_index(), 5);
    // Adding turns the matte into an index and nothing more; the reference itself appears after
    // binding.
    EXPECT_EQ(a.entry(0).reg_matte(), nullptr);

    struct Kind {
        const char* path;
        bool image;
    };
    // A .drw or .gra ending, or none, means a drawing, and the .tif and .png paths count as
    // images.
    const Kind kinds[] = {{"B.drw", false}, {"B.gra", false}, {"B", false}, {"C.tif", true}, {"D.png", true}};
    for (const Kind& k : kinds) {
        RegInfoArray one;
        one.add_entry(QORFileReference(path(k.path)), false, Matrix33(), nullptr, -1);
        EXPECT_EQ(one.is_image_reference(0), k.image) << k.path;
    }

    // Read back, two entries share index 2 and one names an index the lists lack.
    roundtrip::Record r(RegInfoArray::descriptor(), [&](QOROStream& o) {
        o << 3;
        for (int index : {2, 2, 8}) {
            o << index << 0;
            Matrix33().storer(o);
            o << (index == 2 ? 1 : 9);
        }
    });
    auto back = roundtrip::read_object<RegInfoArray>(roundtrip::write_object(true, &r));
    ASSERT_TRUE(back.object);
    back.object->bind_owner(owner_.get());
    for (int i : {0, 1}) {
        ASSERT_NE(back.object->entry(i).reg_to(), nullptr) << i;
        EXPECT_EQ(back.object->entry(i).reg_to()->local_path(), path("C.tif")) << i;
        ASSERT_NE(back.object->entry(i).reg_matte(), nullptr) << i;
        EXPECT_EQ(back.object->entry(i).reg_matte()->local_path(), path("M.tif")) << i;
    }
    EXPECT_TRUE(back.object->is_image_reference(0));
    EXPECT_EQ(back.object->entry(2).reg_to(), nullptr);
    EXPECT_EQ(back.object->entry(2).reg_matte(), nullptr);
    EXPECT_EQ(back.object->owner(), owner_.get());
}

TEST_F(RegFolder, CheckingReferencesPromptsAndRepairs) {
    // Of the five entries below, the first two have their files on disk, two are missing, and the
    // last is an empty reference. Only the missing ones should lead to a question.
    touch("present.drw/draw.gra");
    touch("there.tif");
    RegInfoArray a(owner_.get());
    a.add_entry(QORFileReference(path("present.drw")), false, Matrix33(), nullptr, -1);
    a.add_entry(QORFileReference(path("there.tif")), false, Matrix33(), nullptr, -1);
    a.add_entry(QORFileReference(path("lev/gone.drw")), false, Matrix33(), nullptr, -1);
    a.add_entry(QORFileReference(path("gone.tif")), false, Matrix33(), nullptr, -1);
    a.add_entry(QORFileReference(), false, Matrix33(), nullptr, -1);
    a.set_dirty(false);

    std::vector<std::string> asked;
    install_file_locator(new ScriptedLocator(&asked, (root_ / "found").string()));
    RecordingAlerts alerts;
    {
        // The handler is in place for this block alone, and alerts is declared outside it so that
        // the texts can be read afterwards.
        ScopedAlertHandler scope(&alerts);
        a.check_references();
    }
    // A missing drawing is asked for by the folder that holds it, lev, and a missing image by its
    // own path.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Referenced regging level is missing:@" + (root_ / "lev").string());
    EXPECT_EQ(asked[1], "Referenced regging image is missing:@" + (root_ / "gone.tif").string());
    // The level's folder was chosen; the drawing keeps its name.
    EXPECT_EQ(a.entry(2).reg_to()->local_path(), path("found/gone.drw"));
    // For an image the answer is the whole new path, so the entry becomes "found" itself and no
    // file name is added.
    EXPECT_EQ(a.entry(3).reg_to()->local_path(), path("found"));
    EXPECT_EQ(a.entry(0).reg_to()->local_path(), path("present.drw"));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find((root_ / "A.drw" / "kvd").string()), std::string::npos) << alerts.texts[0];
    // The empty reference is kept as an empty object, not null, and was passed over without a
    // question.
    EXPECT_TRUE(a.entry(4).reg_to() && a.entry(4).reg_to()->is_empty());
    EXPECT_TRUE(a.is_dirty());

    // The owner's list now names the repair under the same index.
    std::unique_ptr<QORFileReferenceList> list(owner_->referrers(QORString("RegTo")));
    ASSERT_TRUE(list);
    const FileReferenceRecord* rec = FileRefDictIter::record_with_number(list.get(), a.entry(2).reg_to_index());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->referrer.local_path(), path("found/gone.drw"));

    // Nothing chosen: the entry stays as it was.
    remove_file_locator();
    // The same log is used again, but this locator answers with an empty path.
    install_file_locator(new ScriptedLocator(&asked, ""));
    RegInfoArray b(owner_.get());
    b.add_entry(QORFileReference(path("gone.tif")), false, Matrix33(), nullptr, -1);
    b.set_dirty(false);
    b.check_references();
    EXPECT_EQ(b.entry(0).reg_to()->local_path(), path("gone.tif"));
    EXPECT_FALSE(b.is_dirty());
}
