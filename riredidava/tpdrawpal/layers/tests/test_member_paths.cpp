/*
 * Checks how a drawing name and an extension become the path of a member file, first by string
 * rules alone and then with the flat layout switched on, where a file on disk decides. That switch
 * is process-wide state, so the second test turns it off again at its end.
 */
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DrawingMemberPath.h"

// The cases show that the separator of the input is reused, an ending .drw is not doubled, .tif is
// replaced, and the dot in the directory lev.x is not taken for an extension. A null extension
// leaves the bare draw.
TEST(DrawingMemberPath, MembersLieInTheDrawingDirectory) {
    struct Case {
        const char* drawing;
        const char* extension;
        const char* member;
    } cases[] = {
        {"scene\\lev\\A", ".lin", "scene\\lev\\A.drw\\draw.lin"},
        {"scene\\lev\\A.drw", ".lin", "scene\\lev\\A.drw\\draw.lin"},
        {"scene/lev/A.tif", ".gra", "scene/lev/A.drw/draw.gra"},
        {"scene/lev.x/A", ".fil", "scene/lev.x/A.drw/draw.fil"},
        {"A", nullptr, "A.drw/draw"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(drawing_member_path(QORString(c.drawing), c.extension).c_str(), c.member) << c.drawing;
}

TEST(DrawingMemberPath, FlatLayoutPrefersAFileBesideTheDrawing) {
    const auto dir = std::filesystem::temp_directory_path() / ("flat_layout_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string a = (dir / "A").string();
    // Only the .gra file exists beside the drawing; the .lin lookup below therefore falls back to
    // the .drw directory even in the flat layout.
    std::ofstream(a + ".gra") << "x";
    EXPECT_FALSE(inq_flat_drawing_layout());
    EXPECT_EQ(std::string(drawing_member_path(QORString(a.c_str()), ".gra").c_str()), a + ".drw/draw.gra");
    set_flat_drawing_layout(true);
    EXPECT_EQ(std::string(drawing_member_path(QORString(a.c_str()), ".gra").c_str()), a + ".gra");
    EXPECT_EQ(std::string(drawing_member_path(QORString((a + ".drw").c_str()), ".gra").c_str()), a + ".gra");
    EXPECT_EQ(std::string(drawing_member_path(QORString(a.c_str()), ".lin").c_str()), a + ".drw/draw.lin");
    // The checks above use EXPECT, so this reset is reached even when one fails.
    set_flat_drawing_layout(false);
    std::filesystem::remove_all(dir);
}
