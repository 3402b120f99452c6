// The drawings of doping cells: load status and pegging of a drawing that
// loads, the pegging text kept for one that does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "BitmapAlignment.h"
#include "DopingDrawingAccess.h"
#include "Drawing.h"
#include "DrawingKind.h"
#include "DrawingObjectProvider.h"
#include "FileUtils.h"
#include "GrayscaleLayer.h"
#include "InkPaintPlugin.h"
#include "QORFileReference.h"
#include "QORPixmap.h"
#include "TempFolder.h"

namespace {

Drawing*& handed_out() {
    static Drawing* d = nullptr;
    return d;
}
ProvidedDrawing* hand_out(const QORFileReference&, ChangeManager*) { return std::exchange(handed_out(), nullptr); }

// A drawing made in memory and entered in the provider under the path.
int provided_drawing(const QORString& path, double pegging) {
    const BitmapAlignment alignment(100, Vector2(0, 0), "d", 0, pegging, 0);
    QORPixmap grey(3, 2, QORPixmap::GREY8);
    std::fill(grey.data(), grey.data() + grey.data_size(), 128);
    handed_out() = create_drawing(new QORFileReference(path), alignment, GrayscaleLayer(grey, 0), {});
    const DrawingMaker saved = drawing_maker();
    set_drawing_maker(&hand_out);
    const int id = drawing_id_for_path(path, 0);
    set_drawing_maker(saved);
    return id;
}

TEST(DopingDrawings, LoadedDrawingsKeepPeggingInTheirAlignment) {
    ink_paint_plugin_start_up();
    DopingDrawingAccess* access = doping_drawing_access();
    ASSERT_NE(access, nullptr);
    TempFolder tmp;
    const QORString path((tmp.path + "/L/3").c_str());
    const int id = provided_drawing(path, 1.5);
    ASSERT_GE(id, 0);
    EXPECT_NE(access->load_status(id), -1);
    double v = 0;
    ASSERT_TRUE(access->read_pegging(id, v));
    EXPECT_EQ(v, 1.5);
    ASSERT_TRUE(access->write_pegging(id, -2.25));
    ASSERT_TRUE(access->read_pegging(id, v));
    EXPECT_EQ(v, -2.25);
    release_drawing_path(path);

    // No drawing: nothing to read or write.
    EXPECT_EQ(access->load_status(-1), -1);
    EXPECT_FALSE(access->read_pegging(-1, v));
    EXPECT_FALSE(access->write_pegging(-1, 1));
    EXPECT_EQ(access->prescan_pegging(-1), QORString(""));
}

TEST(DopingDrawings, UnloadableDrawingsKeepPeggingBesideTheirFile) {
    ink_paint_plugin_start_up();
    DopingDrawingAccess* access = doping_drawing_access();
    ASSERT_NE(access, nullptr);
    TempFolder tmp;
    const QORString path((tmp.path + "/L/9.drw").c_str());
    make_directory_path(path, 0755);
    const int id = drawing_provider().acquire(drawing_key_for_path(path));
    ASSERT_GE(id, 0);
    EXPECT_EQ(access->prescan_pegging(id), QORString(""));
    access->set_prescan_pegging(id, "0.500000");
    EXPECT_EQ(access->prescan_pegging(id), QORString("0.500000"));
    // Kept on disk: a reference made afresh reads it.
    QORFileReference fresh(path);
    fresh.revert();
    EXPECT_EQ(fresh.lookup_attribute("Prescan Pegging"), QORString("0.500000"));
    drawing_provider().release(id);
}

}  // namespace
