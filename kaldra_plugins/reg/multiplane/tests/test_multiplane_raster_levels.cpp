// Raster levels under depth nodes drawn straight onto the camera's frame must
// match the same levels laid over it from buffers of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeRasterImage.h"
#include "ImageNodeLibrary.h"
#include "KeyCell.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "NumericSubColumn.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RasterSeqSubColumn.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

// One test layer. The brace lists in the cases read in field order, so {9, 7, -170, 200} is 9 by 7
// pixels at depth -170 with a red base of 200. A depth may be negative and still be visible; only
// one far enough forward, such as -400, falls in front of the camera plane.
struct Level {
    int width, height;
    double depth;
    unsigned char red;
};

// Builds small node graphs of file, raster node, depth node and camera, then renders them to raw
// bytes. add_level writes its file through write_level and hooks the layer to a camera; render
// evaluates from that camera alone, so nodes left in the shared scene by earlier passes do not
// enter the picture.
class MultiplaneRasterLevels : public testing::Test {
protected:
    void SetUp() override {
        register_categories(true);
        CDataImage::info();
        image_nodes_start_up();
        multiplane_plugin_start_up();
        scene.graph()->stop_type_checking();
        scene.xsheet()->adopt_frame_count(2);
    }

    // Premultiplied, alpha running across and down so edges and overlaps blend.
    std::string write_level(int index, const Level& l) {
        QORPixmap p(l.width, l.height, QORPixmap::RGBA8);
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                unsigned char* q = p.pixel_address(x, y);
                // Stays between 60 and 249, so it fits a byte without clamping: the last pixel of
                // a 9 by 7 level gets 60 + 133 + 34 = 227.
                const int a = 60 + (150 * x) / l.width + (40 * y) / l.height;
                q[0] = static_cast<unsigned char>(l.red * a / 255);
                // The modulo is taken before the multiplication by alpha, which keeps the colour
                // at or below alpha, as premultiplied data needs.
                q[1] = static_cast<unsigned char>((x * 41 + y * 13) % 256 * a / 255);
                q[2] = static_cast<unsigned char>((y * 29) % 256 * a / 255);
                q[3] = static_cast<unsigned char>(a);
            }
        const std::string path = folder.file("level" + std::to_string(index) + ".tif");
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(p.write_file(path.c_str(), 0, 0.0, 0));
        return path;
    }

    // A raster node showing the file at frame 1, under a depth node into the camera.
    void add_level(CNodeMPCamera* camera, int index, const Level& l) {
        auto* sequence = new RasterSeqSubColumn;
        auto* n = new CNodeRasterImage;
        n->create_channels();
        n->add_sub_column(1, sequence, "BG/OL");
        n->bind_to_owner();
        n->add_to_graph(scene.graph());
        KeyCell* key = sequence->new_key();
        ASSERT_NE(key, nullptr);
        key->set_data(key->make_data());
        sequence->insert_key_cell(key, 1);
        auto* data = dynamic_cast<RasterSeqCellData*>(key->data());
        ASSERT_NE(data, nullptr);
        data->set_file_name(write_level(index, l).c_str());
        unsigned char result = 1;
        auto* depth = static_cast<CNodeDepth*>(CNodeDepth::node_descriptor()->make_node(nullptr, &result));
        scene.graph()->add_node(depth);
        depth->depth_track()->set_defaults(Vector(1, l.depth));
        ASSERT_NE(scene.graph()->connect(n->output_channel(0), depth->input_channel(0), false), nullptr);
        // Each layer joins the same camera channel, so layers are connected in the order the case
        // lists them, whatever their depths.
        ASSERT_NE(scene.graph()->connect(depth->output_channel(0), camera->input_channel(0), false), nullptr);
    }

    // Returns an empty vector when there is no image data or no pixmap, which the test must rule
    // out before comparing.
    std::vector<unsigned char> render(CNodeMPCamera* camera) {
        CNodeEvaluation e(kDataImage, camera, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return {};
        d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(IntVector2(-30, -20), 64, 44)));
        e.prepare();
        e.generate(nullptr);
        // The pixmap is owned here from now on, so its bytes are copied out before it is freed on
        // return.
        std::unique_ptr<QORPixmap> p(d->take_image());
        if (p == nullptr) return {};
        return std::vector<unsigned char>(p->data(), p->data() + p->data_size());
    }

    // Declared before the scene and so destroyed after it: the level files outlive the scene.
    TempFolder folder;
    QORScene scene;
    int files = 0;  // each file its own name: the image providers keep what they read
};

TEST_F(MultiplaneRasterLevels, DrawnOntoTheFrameMatchLaidOverFromOwnBuffers) {
    const struct {
        const char* what;
        double east, north;
        std::vector<Level> levels;
    } cases[] = {
        {"one level, scaled up", 0.3, -0.6, {{9, 7, -170, 200}}},
        {"overlapping at scattered depths, out of order",
         -3.7,
         2.2,
         {{13, 9, 140, 40}, {21, 11, -95, 220}, {7, 16, 610, 120}, {17, 17, 23, 90}}},
        {"partly outside the frame", 24.5, -13.2, {{31, 23, -60, 250}, {19, 27, 300, 70}}},
        {"equal depths", 1.25, 0.5, {{15, 10, 10, 30}, {10, 15, 10, 240}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes[2];
        // A level in front of the camera plane is not asked for, so the camera
        // lays every level over from a buffer: the general path to compare with.
        for (const bool general : {false, true}) {
            CNodeGraph* g = scene.graph();
            unsigned char result = 1;
            auto* camera = static_cast<CNodeMPCamera*>(CNodeMPCamera::node_descriptor()->make_node(nullptr, &result));
            g->add_node(camera);
            camera->east_track()->set_defaults(Vector(1, c.east));
            camera->north_track()->set_defaults(Vector(1, c.north));
            for (const Level& l : c.levels) add_level(camera, files++, l);
            // The counter runs on through both passes: the first case uses file 0 for the direct
            // pass, then 1 and 2 here.
            if (general) add_level(camera, files++, {6, 6, -400, 10});
            bytes[general] = render(camera);
            // Without this, two failed renders would compare equal and the case would pass.
            ASSERT_FALSE(bytes[general].empty());
        }
        // Exact equality with no tolerance, so a rounding difference of one in a single channel
        // fails the case.
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

}  // namespace
