/*
 * Checks how reg_to_grey_path turns a transform and a drawing or image path into the path of a
 * grayscale member, and how transform_key spells the keys of the index that the lookup reads. The
 * drawing and image tests each build up one temporary folder step by step. An expectation there
 * rests on the files made before it, so the order of the steps matters.
 */
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CommaLocale.h"
#include "Dict.h"
#include "DrawingMemberPath.h"
#include "HeaderOStream.h"
#include "Matrix.h"
#include "RegToGreyPath.h"
#include "drawing_dir.h"
#include "fake_drawing.h"

namespace {
// Parent folders are made first because an ofstream creates no folders and would fail silently.
void touch(const QORString& path) {
    std::filesystem::create_directories(std::filesystem::path(path.c_str()).parent_path());
    std::ofstream(path.c_str()) << "x";
}

const Matrix33 kIdentity;
// A quarter turn moved by (5, 7).
const Matrix33 kQuarter(0, -1, 5, 1, 0, 7, 0, 0, 1);
}  // namespace

TEST(RegToGreyPath, KeysInTheCForm) {
    EXPECT_EQ(transform_key(1, 0, 0, 1), "1.00000,0.00000,0.00000,1.00000");
    EXPECT_EQ(transform_key(0, -1, 1, 0), "0.00000,-1.00000,1.00000,0.00000");
    // The key separates its numbers with commas, so a decimal comma from the locale would make
    // 0.50000 read as two fields.
    ScopedCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    EXPECT_EQ(transform_key(0.5, 0, 0, 0.25), "0.50000,0.00000,0.00000,0.25000");
}

TEST(RegToGreyPath, DrawingsAndTheirIndex) {
    set_drawing_maker(&fake_drawing::make);
    test_dirs::Drawing d("target");
    IntVector2 offset;
    EXPECT_EQ(reg_to_grey_path(kIdentity, d.path, &offset, 2), "") << "no grayscale member";
    touch(drawing_member_path(d.path, ".gra"));
    const QORString stem = drawing_member_path(d.path, nullptr);
    EXPECT_EQ(reg_to_grey_path(kIdentity, d.path, &offset, 2), (std::string(stem.c_str()) + ".gra").c_str());
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
    // A turn with no index entry: the first free numbered member.
    touch(QORString((std::string(stem.c_str()) + "x1.gra").c_str()));
    EXPECT_EQ(reg_to_grey_path(kQuarter, d.path, &offset, 2), (std::string(stem.c_str()) + "x2.gra").c_str());
    // Corners (0,0) (40,0) (0,20) (40,20) turn to x in [-20, 0], y in [0, 40].
    EXPECT_EQ(offset.x, 15);
    // The offset is the negated sum of the smallest turned corner and the shift: x is -(-20 + 5) =
    // 15, y is -(0 + 7) = -7.
    EXPECT_EQ(offset.y, -7);

    QORStringintDict index;
    index.set(transform_key(1, 0, 0, 1), 0);
    // With x1 taken and x2 free, a search would answer x2 as it did above; this entry is what
    // leads to x3.
    index.set(transform_key(0, -1, 1, 0), 3);
    BinaryOStream out(drawing_member_path(d.path, ".xforms").c_str());
    out << static_cast<const QORObject*>(&index);
    out.close();
    ASSERT_EQ(out.error(), 0);
    EXPECT_EQ(reg_to_grey_path(kQuarter, d.path, nullptr, 2), (std::string(stem.c_str()) + "x3.gra").c_str());

    std::ofstream(drawing_member_path(d.path, ".xforms").c_str()) << "@QOR-BIN:garbage";
    EXPECT_EQ(reg_to_grey_path(kIdentity, d.path, nullptr, 2), (std::string(stem.c_str()) + ".gra").c_str())
        << "a damaged index counts as none";
}

TEST(RegToGreyPath, ImagesUseTheirSiblingDrawings) {
    set_drawing_maker(&fake_drawing::make);
    test_dirs::Folder f;
    const std::string base = f.dir + "/a";
    touch(QORString((base + ".tif").c_str()));
    const QORString reg((base + "~reg.drw").c_str());
    const QORString alpha((base + "~alpha.drw").c_str());
    const std::string alpha_gra = drawing_member_path(alpha, nullptr).c_str() + std::string("x1.gra");
    EXPECT_EQ(reg_to_grey_path(kIdentity, QORString((base + ".tif").c_str()), nullptr, 2), alpha_gra.c_str())
        << "without the kind's own sibling, the alpha drawing (no identity entry for images)";
    touch(drawing_member_path(reg, ".gra"));
    const std::string reg_gra = drawing_member_path(reg, nullptr).c_str() + std::string("x1.gra");
    EXPECT_EQ(reg_to_grey_path(kIdentity, QORString((base + ".tif").c_str()), nullptr, 2), reg_gra.c_str());
    // The reg drawing and its member still exist beside this name, so the empty answer comes from
    // the absent a.png alone.
    EXPECT_EQ(reg_to_grey_path(kIdentity, QORString((base + ".png").c_str()), nullptr, 2), "") << "no image file";
}
