// The multiplane diagram in a glyph window: the model's camera, layers and
// handle become glyphs of the tree, drawn by the raster delegate, and the
// tree lets go of them when the window's camera goes.
#include <gtest/gtest.h>

#include <QImage>

#include "CNodeAffineNodes.h"
#include "CanvasScreen.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphRedrawQueue.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "MPGlyphCanvas.h"
#include "MultiplaneNodes.h"
#include "MultiplaneTestSupport.h"
#include "QtTestEnv.h"

namespace {

struct NoScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

TEST(MPGlyphCanvas, TheModelsGlyphsAreDrawnThroughTheTreeAndLeaveWithTheCamera) {
    test_app();
    install_multiplane_nodes();
    CNodeGraph g;
    g.stop_type_checking();
    CNodeMPCamera* camera = add_node<CNodeMPCamera>(g);
    auto* near = add_node<CNodeDepth>(g);
    auto* move = add_node<CNodeEWTranslate>(g);
    auto* far = add_node<CNodeDepth>(g);
    g.connect(near->output_channel(0), camera->input_channel(0), false);
    g.connect(move->output_channel(0), near->input_channel(0), false);
    g.connect(far->output_channel(0), move->input_channel(0), false);

    NoScreen screen;
    MPGlyphCanvas diagram;
    GlyphGraphicCanvas& canvas = diagram.canvas();
    canvas.set_canvas_size(Vector2(400, 200));
    auto* delegate = new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen);
    canvas.set_delegate(delegate);
    FakeFrame frame;
    MultiplaneWindow window(frame, diagram, 4.0 / 3.0);
    diagram.set_window(&window);
    window.set_camera(camera);
    window.update(false);
    GlyphRedrawQueue::instance().flush();
    // The ruler, two layers, the handle and the camera.
    EXPECT_EQ(diagram.glyph_count(), 5);
    ASSERT_NE(canvas.inq_draw_list(), nullptr);
    EXPECT_EQ(canvas.inq_draw_list()->size(), 7u);
    int black = 0, layer_red = 0;
    const QImage& back = delegate->back();
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QRgb p = back.pixel(x, y) & 0xFFFFFF;
            black += p == 0x000000;
            layer_red += p == 0x800000 || p == 0x7F0000;
        }
    EXPECT_GT(black, 50) << "the camera's outline";
    EXPECT_GT(layer_red, 20) << "the layers' lines";

    window.set_camera(nullptr);
    EXPECT_EQ(diagram.glyph_count(), 0);
    GlyphRedrawQueue::instance().flush();
    EXPECT_EQ(canvas.inq_draw_list()->size(), 2u) << "the root and its content only";
}

}  // namespace
