#include "SampleScene.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "CNodeAffineNodes.h"
#include "CNodeCCorrector.h"
#include "CNodeCamera.h"
#include "CNodeInkPaint.h"
#include "CNodeRasterImage.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "Fill.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "SetSquidge.h"
#include "Stroke.h"
#include "VectorPluginLibrary.h"
#include "KeyCell.h"
#include "ColourCodes.h"
#include "PaintedLevel.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "SceneBuilder.h"
#include "XSheet.h"

namespace {

// A w x h RGBA picture: a vertical gradient, or a disc or a square of colour on
// transparency.
bool write_level(const std::string& path, int w, int h, int kind) {
    QORPixmap p(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = p.pixel_address(x, y);
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            if (kind == 0) {
                q[0] = static_cast<unsigned char>(40 + 120 * y / h);
                q[1] = static_cast<unsigned char>(90 + 100 * y / h);
                q[2] = static_cast<unsigned char>(200 - 60 * y / h);
                q[3] = 255;
            } else {
                const bool in = kind == 1 ? std::hypot(u, v) < 0.45 : std::fabs(u) < 0.4 && std::fabs(v) < 0.4;
                q[0] = in ? (kind == 1 ? 230 : 250) : 0;
                q[1] = in ? (kind == 1 ? 80 : 200) : 0;
                q[2] = in ? (kind == 1 ? 60 : 40) : 0;
                q[3] = in ? 255 : 0;
            }
        }
    return p.write_file(path.c_str(), 0, 0.0, 0);
}

// The painted ball: kBallDrawings drawings of kBallWidth x kBallHeight, one
// every four frames, a disc of paint with a highlight, falling and squashing,
// inside an anti-aliased ink ring; transparent around it. The canvas holds the
// ball whole at the top of its fall, ring included.
constexpr int kBallWidth = 200, kBallHeight = 250, kBallDrawings = kSampleFrames / 4;

PaintedPicture ball_drawing(int i) {
    PaintedPicture p;
    p.width = kBallWidth;
    p.height = kBallHeight;
    p.line.assign(kBallWidth * kBallHeight, 255);
    p.region.assign(kBallWidth * kBallHeight, 0);
    p.region_codes = {SysTransparent, painted_code(1), painted_code(2)};
    p.ink_code = painted_code(3);
    const double t = i / double(kBallDrawings - 1);
    const double rx = 60 + 20 * t * t, ry = 60 - 20 * t * t;  // wider and flatter as it lands
    const double cx = 100, cy = ry + 10 + 110 * (1 - t * t);   // rows count up from the bottom
    for (int y = 0; y < kBallHeight; ++y)
        for (int x = 0; x < kBallWidth; ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            const double r = std::sqrt(u * u + v * v);
            const std::size_t at = static_cast<std::size_t>(y) * kBallWidth + x;
            if (r < 1) p.region[at] = std::hypot(u + 0.35, v - 0.35) < 0.3 ? 2 : 1;
            // A ring about four pixels wide, its edges soft.
            const double off = std::fabs(r - 1) * std::min(rx, ry);
            if (off < 3) p.line[at] = static_cast<unsigned char>(off < 2 ? 0 : 255 * (off - 2));
        }
    return p;
}

// The vector level: a rounded four-pointed shape of translucent teal, keyed at
// the first frame and, moved, turned and stretched, at the last; the frames
// between are in-betweens of the two keys' curves.
void key_vector_shape(CNodeVector& level) {
    CurveSubColumn* curves = level.curves();
    PaintSubColumn* paint = level.paint_track();
    if (curves == nullptr || paint == nullptr) return;
    curves->make_key_at(1);
    paint->make_key_at(1);
    FrameSet* first = curves->frame_set_at(1);
    PaintFrame* laid = paint->paint_at(1);
    if (first == nullptr || laid == nullptr) return;
    SetSquidge* shape = first->new_set_curve();
    // Points at the compass directions, each with handles along the curve,
    // drawn in towards the centre for the pointed look.
    const Vector2 centre(170, 110);
    const double r = 70, h = 25;
    const Vector2 dir[4] = {Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0), Vector2(0, -1)};
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = dir[i], t(-d.y, d.x);
        const Vector2 p(centre.x + r * d.x, centre.y + r * d.y);
        shape->append(shape->make_knot(p, Vector2(p.x - h * t.x - 30 * d.x, p.y - h * t.y - 30 * d.y),
                                       Vector2(p.x + h * t.x - 30 * d.x, p.y + h * t.y - 30 * d.y)));
    }
    shape->set_closed();
    first->add_squidge(shape);
    SetSquidge* on[] = {shape};
    laid->add_paint(new Fill(1, on, ColourValue(0.15, 0.75, 0.7), OpacityValue(0.8)));
    // Its outline: a closed stroke, dark on the inner edge and pale on the outer.
    auto* outline = new Stroke;
    const double bp[2] = {0.0, 1.0};
    const ColourRegion shade(ColourValue(0.05, 0.2, 0.3), ColourValue(0.8, 1.0, 0.95));
    for (Knot* k : {shape->head(), shape->head()->next()->next()}) {
        auto* b = new StrokeBead(k->add_bead_at(0.0));
        outline->add_bead(b);
        b->set_left(-6.0);
        b->set_right(6.0);
        b->set_colour_profile(ColourLProfile(1, bp, &shade));
    }
    outline->set_flag(paint_flags::kClosed, true);
    laid->add_paint(outline);
    // The last key starts as a copy of the first, so it has the same curve.
    curves->make_key_at(kSampleFrames);
    paint->make_key_at(kSampleFrames);
    curves->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
    paint->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
    FrameSet* last = curves->frame_set_at(kSampleFrames);
    auto* moved = last != nullptr && last->squidges().head() != nullptr
                      ? dynamic_cast<SetSquidge*>(last->squidges().head()->object())
                      : nullptr;
    if (moved == nullptr) return;
    // A quarter turn less a little, twice as wide, a step to the right and down.
    const double a = 1.2, c = std::cos(a), sn = std::sin(a);
    auto place = [&](const Vector2& p) {
        const double x = (p.x - centre.x) * 1.6, y = (p.y - centre.y) * 0.8;
        return Vector2(centre.x + 60 + c * x - sn * y, centre.y - 80 + sn * x + c * y);
    };
    Knot* k = moved->head();
    for (int i = 0; i < 4 && k != nullptr; ++i, k = k->next()) {
        const Vector2 p = place(k->point()), in = place(k->in_handle()), out = place(k->out_handle());
        k->move_to(p);
        k->set_in_handle(in);
        k->set_out_handle(out);
    }
}

}  // namespace

bool write_sample_scene(const std::string& scene_folder, std::string& error) {
    // Absolute: saving enters the scene folder, and the levels' paths are stored.
    const std::string folder = std::filesystem::absolute(scene_folder).string();
    const std::string levels = folder + ".levels";
    ::mkdir(levels.c_str(), 0755);
    const std::string bg = levels + "/bg.tif", ball = levels + "/ball.tif", box = levels + "/box.tif";
    if (!write_level(bg, 960, 720, 0) || !write_level(ball, 160, 160, 1) || !write_level(box, 120, 120, 2)) {
        error = "cannot write the levels in " + levels;
        return false;
    }
    const std::string model = levels + "/sample.crm", painted = levels + "/ball.lvl";
    std::vector<int> exposed;
    for (int i = 0; i < kBallDrawings; ++i) exposed.push_back(1 + 4 * i);
    // One unit a pixel (60 dots), the drawing's bottom-left corner left of the centre.
    if (!write_colour_model(model, "Sample", {QORColour(0.95, 0.55, 0.1), QORColour(1, 0.9, 0.6), QORColour(0.1, 0.05, 0.2)},
                            error) ||
        !write_painted_level(painted, "Ball", model, exposed, ball_drawing, 60, kSampleBallX, kSampleBallY, error))
        return false;

    render_command_start_up();
    vector_plugin_start_up();
    QORScene scene;
    scene.xsheet()->adopt_frame_count(kSampleFrames);
    SceneBuilder build(scene);
    CNodeRasterImage* back = build.raster_level({bg});
    CNodeRasterImage* disc = build.raster_level({ball});
    CNodeRasterImage* square = build.raster_level({box});
    CNodeInkPaint* painted_ball = build.painted_level(painted);
    auto* move = build.node<CNodeTranslate>();
    auto* turn = build.node<CNodeRotate>();
    auto* camera = build.node<CNodeCamera>();
    auto* dusk = build.node<CNodeCCorrector>();
    auto* shape = build.node<CNodeVector>();
    if (back == nullptr || disc == nullptr || square == nullptr || painted_ball == nullptr || move == nullptr ||
        turn == nullptr || camera == nullptr || dusk == nullptr || dusk->track() == nullptr || shape == nullptr) {
        error = "the nodes could not be made";
        return false;
    }
    SceneBuilder::key(move->move_track(), 1, -240, -60);
    SceneBuilder::key(move->move_track(), kSampleFrames, 240, 60);
    SceneBuilder::key(turn->angle_track(), 1, 0);
    SceneBuilder::key(turn->angle_track(), kSampleFrames, 360);
    SceneBuilder::key(camera->size_track(), 1, 720);
    SceneBuilder::key(camera->move_track(), 1, 0, 0);
    SceneBuilder::key(camera->move_track(), kSampleFrames, 60, 30);

    // The painted ball tinted towards dusk blue over the shot, keeping its shading.
    CCorrectorSubColumn* tint = dusk->track();
    tint->set_mode(CCorrectorSubColumn::kTint);
    for (auto [frame, amount] : {std::pair{1, 0.0}, std::pair{kSampleFrames, 0.6}}) {
        auto* data = dynamic_cast<CCorrectorCellData*>(tint->make_key_at(frame)->data());
        if (data == nullptr) continue;
        data->factor = amount;
        data->tint_colour = QORColour(0.3, 0.4, 1.0, 1.0, false);
        data->preserve_contrast = true;
        data->changed();
    }

    build.connect(disc, move);
    build.connect(square, turn);
    // Layers meet at the camera's input, each connection over the ones before.
    build.connect(back, camera);
    build.connect(turn, camera);
    build.connect(move, camera);
    build.connect(painted_ball, dusk);
    build.connect(dusk, camera);
    key_vector_shape(*shape);
    build.connect(shape, camera);
    scene.graph()->set_output_node(camera);
    // Laid out for the node graph window, where wires leave a box at its top
    // and enter one at its bottom: the camera on top, what acts on a level
    // above that level, the levels that go straight to the camera beside them.
    const std::pair<CNode*, Vector2> places[] = {
        {square, {-110, 0}},  {disc, {0, 0}},      {painted_ball, {110, 0}}, {turn, {-110, 120}},
        {move, {0, 120}},     {dusk, {110, 120}},  {back, {-220, 120}},      {shape, {220, 120}},
        {camera, {0, 240}},
    };
    for (const auto& [node, at] : places) node->set_position(at);

    if (!scene.store(QORString(folder.c_str()), QORScene::kText)) {
        error = "cannot write the scene " + folder;
        return false;
    }
    return true;
}
