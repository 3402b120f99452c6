#include <gtest/gtest.h>

#include "ImagerTestSupport.h"

using namespace imager_test;

namespace {

TEST(ImagerDriver, FitViewWidensToTheImageShape) {
    ImagerDriver d(ImagerSettings(640, 480, 1, 1.0, 0), 0.0);
    d.fit_view(QORRectangle(Vector2(10, 20), Vector2(110, 120)));
    const Matrix33& m = d.view_matrix();
    // The square's height fills the image; its width grows to 4:3 about the centre (60, 70).
    const Vector2 top_left = transform_point(m, Vector2(60 - 200.0 / 3, 120));
    const Vector2 bottom_right = transform_point(m, Vector2(60 + 200.0 / 3, 20));
    EXPECT_NEAR(top_left.x, 0, 1e-9);
    EXPECT_NEAR(top_left.y, 0, 1e-9);
    EXPECT_NEAR(bottom_right.x, 640, 1e-9);
    EXPECT_NEAR(bottom_right.y, 480, 1e-9);
}

TEST(ImagerDriver, BorderIsRenderedAndCropped) {
    ImagerDriver probe(ImagerSettings(100, 50, 1, 1.0, 1), 0.1);
    EXPECT_EQ(probe.settings().width, 120);
    EXPECT_EQ(probe.settings().height, 60);
    for (bool aa : {true, false}) {
        Frame f = render(100, 50, aa, true, [](ImagerDriver& d) {
            d.set_view(Matrix33());
            const Matrix33& m = d.view_matrix();
            // In paint units the image still starts at (0, 0); the border shows what lies outside.
            d.add_primitive(polygon(to_pixels(m, rect(0, 0, 10, 10))));
            d.add_primitive(polygon(to_pixels(m, rect(-8, -4, -1, -1))));
        }, 0.1);
        EXPECT_EQ(f.at(0, 0).alpha, 65535) << aa;
        EXPECT_EQ(f.at(9, 9).alpha, 65535) << aa;
        EXPECT_EQ(f.at(10, 10).alpha, 0) << aa;
        EXPECT_EQ(f.alpha_sum(), 100.0) << aa;
    }
}

TEST(ImagerDriver, NestedDriverRendersIntoTheParentRow) {
    Frame f = render(6, 3, true, true, [](ImagerDriver& d) {
        auto inner = std::make_unique<ImagerDriver>(ImagerSettings(6, 3, 1, 1.0, 1), 0.0);
        inner->add_primitive(polygon(rect(0, 0, 3, 3)));
        d.add_driver(std::move(inner));
        d.add_primitive(polygon(rect(2, 0, 6, 3), false, ColourValue(1, 0, 0)));
    });
    EXPECT_EQ(f.at(0, 1).green, 65535);
    EXPECT_EQ(f.at(2, 1).red, 65535);  // drawn after the nested one
    EXPECT_EQ(f.at(2, 1).green, 0);
    EXPECT_EQ(f.at(5, 2).alpha, 65535);
}

// Rows rendered before any primitive is added count as rows (the driver
// passes them without calling the imager when nothing can be drawn or asked):
// a square added after three empty rows is drawn in paint rows 3 and 4 only.
TEST(ImagerDriver, EmptyRowsBeforeTheFirstPrimitiveCount) {
    struct Counting : RenderMonitor {
        int rows = 0;
        bool should_stop() override { return false; }
        void row_done() override { ++rows; }
    };
    for (bool aa : {true, false})
        for (bool monitored : {false, true}) {
            Counting monitor;
            ImagerSettings s(4, 6, aa ? 1 : 0, 1.0, 1);
            if (monitored) s.monitor = &monitor;
            ImagerDriver d(s, 0.0);
            std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
            std::vector<int> alpha;
            for (int y = 0; y < 6; ++y) {
                if (y == 3) d.add_primitive(polygon(rect(0, 3, 4, 5)));
                row->set_premultiplied(false);
                row->clear();
                d.render_row(*row);
                if (y < 3) {
                    EXPECT_FALSE(d.drew_last_row()) << aa << monitored << " row " << y;
                } else if (y == 3) {
                    EXPECT_TRUE(d.drew_last_row()) << aa << monitored;
                }
                alpha.push_back(reinterpret_cast<uint16_t*>(row->pixel(1))[3]);
            }
            EXPECT_EQ(alpha, (std::vector<int>{0, 0, 0, 65535, 65535, 0})) << aa << monitored;
            EXPECT_EQ(d.imager().current_row(), 6) << aa << monitored;
            EXPECT_EQ(monitor.rows, monitored ? 6 : 0) << aa;
        }
}

}  // namespace
