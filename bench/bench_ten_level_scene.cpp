/*
 * Builds a scene of ten keyed levels in memory, writes it to a temporary folder and loads it back,
 * so that the benchmarks render a scene that came from disk. The size table decides each picture's
 * dimensions and whether it turns, and the motion function supplies the key values for each level
 * and frame. The constructor returns early at a failed step and leaves ok false, so callers must
 * test ok before they use the scene.
 */
#include "bench_ten_level_scene.h"

#include <algorithm>
#include <cmath>

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeRasterImage.h"
#include "CoverSheet.h"
#include "RenderCommand.h"
#include "SceneBuilder.h"
#include "XSheet.h"

const TenLevel kTenLevelSizes[kTenLevels] = {{1920, 1080, false}, {640, 480, true}, {500, 700, false},
                                             {420, 420, true},   {800, 360, false}, {300, 300, true},
                                             {560, 560, false},  {360, 640, true},  {480, 320, false},
                                             {700, 500, true}};

// The background pans linearly: at frame 10 it is at (20, -10), or (23, -11) when fractional. The
// other levels start around an ellipse of 600 by 300 units, 0.7 radians apart, and drift 300
// sideways and 150 down over the run. For them frames must be at least 2, since frames - 1 is a
// divisor.
void ten_level_motion(bool fractional, int frames, int i, int f, double& x, double& y, double& degrees) {
    if (i == 0) {
        x = (fractional ? 2.3 : 2.0) * f, y = (fractional ? -1.1 : -1.0) * f, degrees = 0;
        return;
    }
    const double t = (f - 1) / double(frames - 1), phase = i * 0.7;
    x = std::cos(phase) * 600 + (i % 2 ? 1 : -1) * 300 * t;
    y = std::sin(phase) * 300 - 150 * t;
    // Levels 1, 5 and 9 turn one way and 3 and 7 the other; level 3 goes from -60 to -150 degrees.
    degrees = kTenLevelSizes[i].turns ? (i * 20 + 90 * t) * (i % 4 == 1 ? 1 : -1) : 0;
}

namespace {

// A premultiplied w x h RGBA picture: the background opaque, the characters an
// ellipse of colour on transparency with a one-pixel soft rim.
QORPixmap picture(int w, int h, int seed, bool background) {
    QORPixmap p(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y) {
        unsigned char* q = p.row(y);
        for (int x = 0; x < w; ++x, q += 4) {
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            // Zero on the ellipse that touches the picture's sides and positive inside it; scaling
            // by the shorter side keeps the rim about equally narrow in pixels at every size.
            const double edge = (0.25 - (u * u + v * v)) * std::min(w, h) * 2;
            const int a = background ? 255 : edge >= 1 ? 255 : edge <= 0 ? 0 : static_cast<int>(edge * 255);
            // Scaled by alpha so that no colour exceeds it: 200 at alpha 128 becomes 100.
            q[0] = static_cast<unsigned char>(((x * 3 + seed * 40) & 255) * a / 255);
            q[1] = static_cast<unsigned char>(((y * 2 + seed * 17) & 255) * a / 255);
            q[2] = static_cast<unsigned char>(((x ^ y) & 255) * a / 255);
            q[3] = static_cast<unsigned char>(a);
        }
    }
    return p;
}

}  // namespace

TenLevelScene::TenLevelScene(bool fractional, int frames) {
    render_command_start_up();
    QORScene made;
    made.cover_sheet()->set_camera_ratio(double(kTenLevelWidth) / kTenLevelHeight);
    made.xsheet()->adopt_frame_count(frames);
    SceneBuilder build(made);
    auto* camera = build.node<CNodeCamera>();
    if (camera == nullptr) return;
    SceneBuilder::key(camera->size_track(), 1, kTenLevelWidth);  // one scene unit per output pixel
    for (int i = 0; i < kTenLevels; ++i) {
        const TenLevel& l = kTenLevelSizes[i];
        const std::string file = dir.file("level" + std::to_string(i) + ".tif");
        if (!picture(l.w, l.h, i, i == 0).write_file(file.c_str(), 0, 0.0, 0)) return;
        // Read back, with the placement and resolution the scene's levels get.
        pictures.push_back(std::make_unique<QORPixmap>(QORString(file.c_str())));
        if (pictures.back()->width() != l.w || pictures.back()->type() != QORPixmap::RGBA8) return;
        CNode* level = build.raster_level({file});
        auto* move = build.node<CNodeTranslate>();
        if (level == nullptr || move == nullptr) return;
        // The node that feeds the move: the level itself, or its rotation, so that the turn is
        // applied before the move.
        CNode* below = level;
        CNodeRotate* turn = l.turns ? build.node<CNodeRotate>() : nullptr;
        if (turn != nullptr) {
            build.connect(level, turn);
            below = turn;
        }
        build.connect(below, move);
        build.connect(move, camera);
        for (int f = 1; f <= frames; ++f) {
            double x, y, degrees;
            ten_level_motion(fractional, frames, i, f, x, y, degrees);
            SceneBuilder::key(move->move_track(), f, x, y);
            if (turn != nullptr) SceneBuilder::key(turn->angle_track(), f, degrees);
        }
    }
    made.graph()->set_output_node(camera);
    folder = dir.file("scene");
    if (!made.store(folder.c_str(), QORScene::kText)) return;
    // The member scene is the loaded copy; the one built here goes away with the constructor.
    scene.reset(QORScene::load(false, folder.c_str(), nullptr, 1));
    ok = scene != nullptr;
}

