// A scene using every filter node type once, animated, renders each of its
// frames; the same scene rendered on several threads at once, each with its
// own evaluation, gives what one thread gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CDataImage.h"
#include "CNodeBlur.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "FilterNodes.h"
#include "FilterPixelNodes.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "QORNodeBLComposite.h"
#include "filter_graph.h"

namespace {

// Draws a square of 12 scene units about the origin for any raster it is asked
// for: colour varying with position, a green band to key, soft alpha at one side.
class SceneSource : public CNode {
    CNODE_DECLARE_CLASS(SceneSource)
public:
    SceneSource() = default;
    explicit SceneSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "scene"; }
    CNodeOp* make_op(int) override;
    int seed = 0;
};

class SceneSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        const int seed = static_cast<SceneSource*>(node())->seed;
        const IntRect& r = d->region().rect();
        Matrix44 inverse = d->transform();
        if (!inverse.invert()) return;
        const bool wide = d->sixteen_bit();
        const double full = wide ? 65535.0 : 255.0;
        auto* p = new QORPixmap(r.width(), r.height(), wide ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
        for (int j = 0; j < r.height(); ++j)
            for (int i = 0; i < r.width(); ++i) {
                const Vector2 s = project_point(inverse, Vector2(r.min_x() + i + 0.5, r.max_y() - j - 0.5));
                double rgba[4] = {0, 0, 0, 0};
                if (std::fabs(s.x) < 6 && std::fabs(s.y) < 6) {
                    const double a = s.x > 4 ? 0.5 : 1.0;
                    const bool green = std::fabs(s.y - seed) < 1;
                    rgba[0] = green ? 0 : a * (s.x + 6) / 12;
                    rgba[1] = green ? a : a * (s.y + 6) / 12;
                    rgba[2] = green ? 0 : a * 0.5;
                    rgba[3] = a;
                }
                for (int c = 0; c < 4; ++c) {
                    const auto v = static_cast<unsigned>(std::lround(rgba[c] * full));
                    if (wide)
                        reinterpret_cast<uint16_t*>(p->row(j))[i * 4 + c] = static_cast<uint16_t>(v);
                    else
                        p->row(j)[i * 4 + c] = static_cast<unsigned char>(v);
                }
            }
        d->set_image(p);
    }
};

CNodeOp* SceneSource::make_op(int) { return new SceneSourceOp(this); }

CNode* make_scene_source(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new SceneSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(SceneSource, "CNode", -1, "Scene Source", 30, false, 0, 1, 100, &make_scene_source)

namespace {

CNode* add(CNodeGraph& g, const char* name) {
    auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
    unsigned char result = 1;
    CNode* n = d != nullptr ? d->make_node(nullptr, &result) : nullptr;
    if (n != nullptr) g.add_node(n);
    return n;
}

void wire(CNodeGraph& g, CNode* from, CNode* to, int input = 0) {
    g.connect(from->output_channel(0), to->input_channel(input), false);
}

// Two keys: a at frame 1, b at frame 3.
void animate(CNode* n, int id, double a, double b) {
    auto* x = dynamic_cast<XSNode*>(n);
    set_track(*x, id, a, 1);
    set_track(*x, id, b, 3);
}

struct FilterScene {
    FilterScene() {
        filters_plugin_start_up();
        g.stop_type_checking();
        auto* main = static_cast<SceneSource*>(SceneSource::node_descriptor()->make_node(nullptr, &r));
        auto* second = static_cast<SceneSource*>(SceneSource::node_descriptor()->make_node(nullptr, &r));
        second->seed = 3;
        g.add_node(main);
        g.add_node(second);
        CNode* last = main;
        // The per-pixel filters take either data type: they are asked for images here.
        for (const char* name : {"CNodeTint", "QORNodeContrast", "QORNodeGamma", "QORNodeChromaKey", "QORNodeTVGamut",
                                 "QORNodeToMono", "CNodeAlphaThreshold", "CNodeOpacity", "QORNodeDirBlur",
                                 "QORNodeUniDirBlur", "QORNodeMotionBlur", "CNodeBlur"}) {
            CNode* n = add(g, name);
            wire(g, last, n);
            auto* types = new cdata_tDArray(1);
            types->set(0, kDataImage);
            n->set_resolved_types(types);
            last = n;
            nodes.push_back(n);
        }
        animate(nodes[0], 2, 0.0, 0.8);   // tint factor
        animate(nodes[1], 2, 1.0, 0.5);   // contrast width
        animate(nodes[2], 1, 1.0, 2.0);   // gamma
        set_colour_track(*dynamic_cast<XSNode*>(nodes[3]), 1, QORColour(0.0, 1.0, 0.0, 1.0, false));
        animate(nodes[3], 2, 0.2, 0.6);   // key tolerance
        animate(nodes[6], 1, 0.1, 0.6);   // alpha threshold
        animate(nodes[7], 1, 1.0, 0.5);   // opacity
        animate(nodes[8], 1, 0.0, 2.0);   // bi-dir radius
        animate(nodes[8], 2, 0.0, 45.0);
        animate(nodes[9], 1, 1.0, 3.0);   // one-way radius
        animate(nodes[11], 1, 0.0, 2.0);  // blur radius
        // Silhouette of the second source as the alpha matte, then the grey mattes.
        CNode* silhouette = add(g, "CNodeAlphaExtract");
        wire(g, second, silhouette);
        for (const char* name : {"CNodeMatte", "CNodePositiveMatte", "CNodeNegativeMatte"}) {
            CNode* n = add(g, name);
            wire(g, last, n, 0);
            wire(g, name[5] == 'M' ? silhouette : second, n, 1);
            last = n;
        }
        // Inverted alpha keeps the image outside the silhouette.
        static_cast<CNodeMatte*>(last)->invert = true;
        CNode* over = add(g, "CNodeMatteOver");
        wire(g, last, over, 0);
        wire(g, silhouette, over, 1);
        wire(g, second, over, 2);
        // Two lights onto the result.
        CNode* exposure = add(g, "QORNodeExposure");
        animate(exposure, 1, 0.0, 1.0);
        wire(g, second, exposure);
        CNode* light = add(g, "QORNodeBacklight");
        static_cast<QORNodeBacklight*>(light)->lighting_mode = 1;
        animate(light, 1, 0.5, 1.0);
        animate(light, 2, 0.0, 30.0);
        animate(light, 4, 0.0, 1.0);
        wire(g, main, light);
        composite = add(g, "QORNodeBLComposite");
        wire(g, over, composite);
        wire(g, exposure, composite);
        wire(g, light, composite);
        g.set_output_node(composite);
    }
    // The picture of a node's output, by default the scene's.
    std::unique_ptr<QORPixmap> render(int frame, bool sixteen, CNode* node = nullptr) {
        CNodeEvaluation e(kDataImage, node != nullptr ? node : composite, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        Matrix44 view;
        view.set_scale(Vector2(2.0, 2.0));
        d->set_transform(frame, false, sixteen, 0, view, BoundIntRect(IntRect(16, -16, -16, 16)));
        e.prepare();
        e.generate(nullptr);
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    unsigned char r = 1;
    CNodeGraph g;
    std::vector<CNode*> nodes;
    CNode* composite = nullptr;
};

bool same(const QORPixmap& a, const QORPixmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
    const size_t row = size_t(a.width()) * a.samples_per_pixel() * size_t(a.bits_per_sample() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), row) != 0) return false;
    return true;
}

// The one node of the type in the scene and the node feeding its input.
std::pair<CNode*, CNode*> node_and_input(CNodeGraph& g, const std::string& type, int input) {
    ListWalker w(g.nodes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (n->class_name() != type) continue;
        const CNodeChannel* ch = n->input_channel(input);
        const CNodeConnection* c = ch != nullptr && ch->connection_count() > 0 ? ch->connection(0) : nullptr;
        return {n, c != nullptr && c->source() != nullptr ? c->source()->node() : nullptr};
    }
    return {nullptr, nullptr};
}

// Each type's picture at frames 1 to 3 beside the picture it is given: '+'
// differs, '=' the same (its settings leave a picture alone at that frame),
// '.' either (it depends on the colours it meets). A light gives no picture:
// the scene's beside the scene without that light's link into the composite.
TEST(FilterScene, EveryNodeTypeOnceRendersEachFrame) {
    FilterScene s;
    std::vector<std::string> types;
    ListWalker w(s.g.nodes());
    while (w.next() != nullptr) types.push_back(static_cast<CNode*>(w.current())->class_name());
    EXPECT_EQ(types.size(), 22u) << "two sources and the twenty filter types";
    const struct {
        const char* type;
        int input;
        const char* frames;
    } rows[] = {
        {"CNodeTint", 0, "=++"},        // factor 0 at frame 1
        {"QORNodeContrast", 0, "=++"},  // full width at frame 1
        {"QORNodeGamma", 0, "=++"},     // gamma 1 at frame 1
        {"QORNodeChromaKey", 0, "+++"},
        {"QORNodeTVGamut", 0, "+.."},
        {"QORNodeToMono", 0, "+++"},
        {"CNodeAlphaThreshold", 0, "+++"},
        {"CNodeOpacity", 0, "=++"},     // opaque at frame 1
        {"QORNodeDirBlur", 0, "=++"},   // radius 0 at frame 1
        {"QORNodeUniDirBlur", 0, "+++"},
        {"QORNodeMotionBlur", 0, "==="},  // nothing in the scene moves
        {"CNodeBlur", 0, "=++"},        // radius 0 at frame 1
        {"CNodeAlphaExtract", 0, "+++"},
        {"CNodeMatte", 0, "+++"},
        {"CNodeMatte", 1, "+++"},
        {"CNodePositiveMatte", 0, "+++"},
        {"CNodePositiveMatte", 1, "+++"},
        {"CNodeNegativeMatte", 0, "+++"},
        {"CNodeNegativeMatte", 1, "+++"},
        {"CNodeMatteOver", 0, "+++"},
        {"CNodeMatteOver", 1, "+++"},
        {"CNodeMatteOver", 2, "+++"},
        {"QORNodeBLComposite", 0, "+++"},
    };
    const struct {
        const char* type;
        const char* frames;
    } lights[] = {
        {"QORNodeExposure", "=++"},   // exposure 0 at frame 1
        {"QORNodeBacklight", "++."},  // at frame 3 tinted wholly to its colour
    };
    std::vector<std::unique_ptr<FilterScene>> unlit;
    for (const auto& light : lights) {
        unlit.push_back(std::make_unique<FilterScene>());
        FilterScene& cut = *unlit.back();
        CNode* n = node_and_input(cut.g, light.type, 0).first;
        ASSERT_NE(n, nullptr) << light.type;
        ASSERT_EQ(n->output_channel(0)->connection_count(), 1) << light.type;
        cut.g.disconnect(n->output_channel(0)->connection(0), false);
    }
    // Renders a picture and the one it is checked against, keeping what the
    // gamut node prints out of the test's output.
    auto check = [](const std::function<std::unique_ptr<QORPixmap>()>& render_got,
                    const std::function<std::unique_ptr<QORPixmap>()>& render_given, char expected) {
        testing::internal::CaptureStdout();
        const std::unique_ptr<QORPixmap> got = render_got(), given = render_given();
        (void)testing::internal::GetCapturedStdout();
        ASSERT_NE(got, nullptr);
        ASSERT_NE(given, nullptr);
        if (expected == '.') return;
        EXPECT_EQ(same(*got, *given), expected == '=') << (expected == '=' ? "changed" : "left as it was given");
    };
    for (bool sixteen : {false, true}) {
        std::vector<std::unique_ptr<QORPixmap>> frames;
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(std::to_string(frame) + (sixteen ? " 16-bit" : " 8-bit"));
            testing::internal::CaptureStdout();
            std::unique_ptr<QORPixmap> p = s.render(frame, sixteen);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Doing gamut op in PAL space. Fixing by flagging\n");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->width(), 32);
            EXPECT_EQ(p->height(), 32);
            for (const auto& row : rows) {
                SCOPED_TRACE(std::string(row.type) + " input " + std::to_string(row.input));
                const auto [node, input] = node_and_input(s.g, row.type, row.input);
                ASSERT_NE(node, nullptr);
                ASSERT_NE(input, nullptr);
                check([&, node = node] { return s.render(frame, sixteen, node); },
                      [&, input = input] { return s.render(frame, sixteen, input); }, row.frames[frame - 1]);
            }
            for (size_t i = 0; i < unlit.size(); ++i) {
                SCOPED_TRACE(lights[i].type);
                check([&] { return s.render(frame, sixteen); }, [&] { return unlit[i]->render(frame, sixteen); },
                      lights[i].frames[frame - 1]);
            }
            frames.push_back(std::move(p));
        }
        EXPECT_FALSE(same(*frames[0], *frames[2])) << "the tracks animate";
    }
}

TEST(EffectNodeThreads, TheFilterSceneOnSeveralThreads) {
    FilterScene s;
    testing::internal::CaptureStdout();
    const std::unique_ptr<QORPixmap> alone = s.render(2, false);
    ASSERT_NE(alone, nullptr);
    std::vector<std::unique_ptr<QORPixmap>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = s.render(2, false); });
    for (std::thread& t : threads) t.join();
    (void)testing::internal::GetCapturedStdout();
    for (const auto& p : got) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(same(*p, *alone));
    }
}

}  // namespace
