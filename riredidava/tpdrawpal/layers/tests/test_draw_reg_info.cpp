/*
 * Checks the reference list DrawRegInfo: the stream form it writes, the older forms it still
 * reads, index handling and the search for missing files. Older streams are written by hand
 * through roundtrip::Record under the real class descriptors, stamped with a version by
 * write_object and then read by the ordinary reader. The path tests clear the dirty flag after
 * filling the list, so that it reports only what the later calls change. The locator is installed
 * globally for one test and has to be removed again there.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "DrawRegInfo.h"
#include "FileLocator.h"
#include "StreamRoundTrip.h"
#include "Vector.h"

namespace {

// An element in an older stored form: path, flag, transform object, then
// the second-path flag from version 117.
roundtrip::Record old_element(const char* path, int flag, const QORObject* transform, bool second_flag) {
    // The body runs only when the record is written, after this function has returned, so it
    // captures by value. The path and transform are still held as pointers, and what they point at
    // must outlive the record.
    return roundtrip::Record(DrawRegInfoElem::descriptor(), [=](QOROStream& o) {
        const QORString p(path);
        o << static_cast<const QORObject*>(&p) << flag << transform;
        if (second_flag) o << 0;
    });
}

// Logs each request as "prompt@path" and gives the same answer to all of them. The log belongs to
// the test, so it can still be read once the locator has been removed.
class ScriptedLocator : public FileLocator {
public:
    ScriptedLocator(std::vector<std::string>* asked, std::string answer) : asked_(asked), answer_(std::move(answer)) {}
    QORString locate(const QORString& path, const QORString& prompt, bool*) override {
        asked_->push_back(std::string(prompt.c_str()) + "@" + path.c_str());
        return QORString(answer_.c_str());
    }

private:
    std::vector<std::string>* asked_;
    std::string answer_;
};

}  // namespace

TEST(DrawRegInfoStream, StoresTheNewestFormAndReadsEveryOlderOne) {
    DrawRegInfo info;
    const QORString second("/x/alpha.tif");
    info.append(std::make_unique<DrawRegInfoElem>(QORString("/x/L/N.gra"), true, Matrix33(2, 0, 5, 0, 2, 6, 0, 0, 1),
                                                  &second));
    // A null element keeps its place in the stream: the list reads back with count 3 and null at
    // index 1, not closed up to two elements.
    info.append(nullptr);
    info.append(std::make_unique<DrawRegInfoElem>(QORString("/x/img.tif"), false, Matrix33(), nullptr));
    for (bool binary : {true, false}) {
        auto back = roundtrip::round_trip<DrawRegInfo>(binary, &info);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), 3);
        const DrawRegInfoElem* e = back.object->element_at(0);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->path(), "/x/L/N.gra");
        EXPECT_TRUE(e->flag());
        // Tolerance 0 demands the exact matrix back, from the text form as well as the binary one.
        EXPECT_TRUE(e->transform().equals_within(Matrix33(2, 0, 5, 0, 2, 6, 0, 0, 1), 0));
        ASSERT_TRUE(e->second_path());
        EXPECT_EQ(*e->second_path(), "/x/alpha.tif");
        EXPECT_EQ(back.object->element_at(1), nullptr);
        EXPECT_EQ(back.object->element_at(2)->second_path(), nullptr);
        EXPECT_FALSE(back.object->is_image_reference(0));
        EXPECT_TRUE(back.object->is_image_reference(2));
    }

    Matrix44 m44;
    // Each value names its own place, row times 10 plus column, so 31 sits in row 3, column 1. The
    // expected matrix 0 1 3, 10 11 13, 30 31 33 therefore shows that row 2 and column 2 were
    // dropped.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m44.elem(r, c) = 10 * r + c;
    }
    const Vector2 offset(3, 4);
    struct Case {
        const char* name;
        int version;
        const QORObject* transform;
        Matrix33 expected;
        const char* path;
    };
    const Case cases[] = {
        {"4x4 matrices take rows and columns 0, 1, 3", 116, &m44, Matrix33(0, 1, 3, 10, 11, 13, 30, 31, 33),
         "/x/L/N.gra"},
        {"an offset gives the identity", 114, &offset, Matrix33(), "/x/L/N.gra"},
    };
    for (const Case& c : cases) {
        // The path is stored with the suffix .tlc while both cases expect .gra, so this also
        // checks that reading replaces the suffix.
        const roundtrip::Record elem = old_element("/x/L/N.tlc", 1, c.transform, c.version >= 117);
        roundtrip::Record r(DrawRegInfo::descriptor(), [&](QOROStream& o) {
            // The second integer is the number of elements expected back, and a 1 precedes the
            // element. The leading 4 does not affect the count.
            o << 4 << 1 << 1 << static_cast<const QORObject*>(&elem);
            if (c.version < 115) o << 2 << 1 << 0;  // the array these streams kept besides, dropped
        });
        auto back = roundtrip::read_object<DrawRegInfo>(roundtrip::write_object(true, &r, c.version));
        ASSERT_TRUE(back.object) << c.name;
        EXPECT_EQ(back.error, 0) << c.name;
        ASSERT_EQ(back.object->count(), 1) << c.name;
        const DrawRegInfoElem* e = back.object->element_at(0);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->path(), c.path) << c.name;
        EXPECT_TRUE(e->flag()) << c.name;
        EXPECT_TRUE(e->transform().equals_within(c.expected, 0)) << c.name;
        EXPECT_EQ(e->second_path(), nullptr) << c.name;
    }

    // An element read twice would be owned twice: bad data.
    const roundtrip::Record elem = old_element("/x/A.gra", 0, &m44, false);
    roundtrip::Record twice(DrawRegInfo::descriptor(), [&](QOROStream& o) {
        o << 2 << 2 << 1 << static_cast<const QORObject*>(&elem) << 1 << static_cast<const QORObject*>(&elem);
    });
    auto back = roundtrip::read_object<DrawRegInfo>(roundtrip::write_object(true, &twice, 116));
    EXPECT_NE(back.error, 0);
}

TEST(DrawRegInfoPaths, OutOfRangeIndicesAnswerNothing) {
    DrawRegInfo info;
    info.append(std::make_unique<DrawRegInfoElem>(QORString("/x/A.gra"), false, Matrix33(), nullptr));
    info.set_dirty(false);
    EXPECT_EQ(info.path_at(0), "/x/A.gra");
    // One index below the range, the first one past the single element, and one far beyond it. For
    // these set_path must neither store anything nor set the dirty flag.
    for (int i : {-1, 1, 1 << 30}) {
        EXPECT_TRUE(info.path_at(i).is_empty()) << i;
        EXPECT_EQ(info.element_at(i), nullptr) << i;
        EXPECT_FALSE(info.is_image_reference(i)) << i;
        info.set_path(i, QORString("/elsewhere"));
    }
    EXPECT_FALSE(info.is_dirty());
    info.set_path(0, QORString("/x/B.gra"));
    EXPECT_EQ(info.path_at(0), "/x/B.gra");
    EXPECT_TRUE(info.is_dirty());
}

TEST(DrawRegInfoPaths, MissingFilesAreOfferedToTheLocator) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("reginfo_" + std::to_string(::getpid()));
    // No here.gra is created, only here.drw/draw.gra. That is enough for the reference here.gra to
    // count as present, so the locator hears of just the other two.
    std::filesystem::create_directories(root / "L" / "here.drw");
    std::ofstream(root / "L" / "here.drw" / "draw.gra") << "x";
    const std::string l = (root / "L").string();

    DrawRegInfo info;
    for (std::string p : {l + "/here.gra", l + "/N.gra", l + "/pic.tif"}) {
        info.append(std::make_unique<DrawRegInfoElem>(QORString(p.c_str()), false, Matrix33(), nullptr));
    }
    info.set_dirty(false);
    std::vector<std::string> asked;
    install_file_locator(new ScriptedLocator(&asked, "/m"));
    info.check_references();
    // Removing the locator and the folder before the first assertion means a failing ASSERT cannot
    // leave either behind.
    remove_file_locator();
    std::filesystem::remove_all(root);

    ASSERT_EQ(asked.size(), 2u);
    // A missing level is asked for by its folder, and the answer is joined with the old file name:
    // "/m" gives "/m/N.gra". A missing image is asked for by its full path, and the answer
    // replaces that path whole, giving "/m".
    EXPECT_EQ(asked[0], "Referenced regging level is missing:@" + l);
    EXPECT_EQ(asked[1], "Referenced regging image is missing:@" + l + "/pic.tif");
    EXPECT_EQ(info.path_at(0), (l + "/here.gra").c_str());
    EXPECT_EQ(info.path_at(1), "/m/N.gra");
    EXPECT_EQ(info.path_at(2), "/m");
    EXPECT_TRUE(info.is_dirty());
}
