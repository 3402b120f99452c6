// The directional and motion blurs in graphs over a one-dot source that
// draws itself for whatever raster it is asked for: the streak each gives
// (length, direction, side), no blur below half a pixel, and the motion blur
// following the moves of a transform after it, sampled on a step grid.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "DWNode.h"
#include "FilterNodes.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "KeyCell.h"
#include "QORPixmap.h"
#include "SampleSubColumn.h"
#include "filter_graph.h"

namespace {

// Opaque grey 252 over the scene's unit square at (0, 0), transparent elsewhere.
class DotSource : public CNode {
    CNODE_DECLARE_CLASS(DotSource)
public:
    DotSource() = default;
    explicit DotSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "dot"; }
    CNodeOp* make_op(int) override;
};

class DotSourceOp : public CNodeOp {
public:
    static inline int asked_width = 0;
    using CNodeOp::CNodeOp;
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        const IntRect& r = d->region().rect();
        asked_width = r.width();
        Matrix44 inverse = d->transform();
        inverse.invert();
        auto* p = new QORPixmap(r.width(), r.height(), QORPixmap::RGBA8);
        for (int j = 0; j < r.height(); ++j)
            for (int i = 0; i < r.width(); ++i) {
                const Vector2 s = project_point(inverse, Vector2(r.min_x() + i + 0.5, r.max_y() - j - 0.5));
                const unsigned char v = s.x >= 0 && s.x < 1 && s.y >= 0 && s.y < 1 ? 252 : 0;
                for (int c = 0; c < 4; ++c) p->row(j)[i * 4 + c] = v;
            }
        d->set_image(p);
    }
};

CNodeOp* DotSource::make_op(int) { return new DotSourceOp(this); }

// Passes its input on; its placement moves by step(frame) scene units in x.
class MovingNode : public DWNode {
    CNODE_DECLARE_CLASS(MovingNode)
public:
    MovingNode() = default;
    explicit MovingNode(QORIStream& in) : DWNode(in) {}
    CNodeOp* make_op(int) override { return new CNodeOp(this); }
    Matrix44 transform_at(int frame) override {
        Matrix44 m;
        m.set_translation(Vector2(moves ? frame * frame : 0.0, 0.0));
        return m;
    }
    bool moves = true;
};

template <class T>
CNode* make_test_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(DotSource, "CNode", -1, "Dot", 30, false, 0, 1, 100, &make_test_node<DotSource>)
CNODE_DEFINE_CLASS_COMMON(MovingNode, "DWNode", -1, "Moving", 30, false, 1, 1, 100, &make_test_node<MovingNode>)

namespace {

const IntRect kArea(8, -8, -8, 8);  // the dot's pixel is column 8, row 7

// The dot through the nodes, in order, rendered over kArea at the frame.
std::unique_ptr<QORPixmap> render(const std::vector<CNode*>& chain, int frame = 1) {
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    CNode* prev = DotSource::node_descriptor()->make_node(nullptr, &result);
    g.add_node(prev);
    for (CNode* n : chain) {
        g.add_node(n);
        g.connect(prev->output_channel(0), n->input_channel(0), false);
        prev = n;
    }
    g.set_output_node(prev);
    CNodeEvaluation e(kDataImage, prev, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    d->set_transform(frame, false, false, 0, Matrix44(), BoundIntRect(kArea));
    e.prepare();
    e.generate(nullptr);
    return std::unique_ptr<QORPixmap>(d->take_image());
}

// The lit pixels as "column,row=value" in row order.
std::string lit(const QORPixmap& p) {
    std::string s;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (int v = p.row(y)[x * 4 + 3]) s += std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(v) + " ";
    return s;
}

// n pixels of value v from (x, y) stepping by (dx, dy).
std::string streak(int x, int y, int dx, int dy, int n, int v) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(x + i * dx) + "," + std::to_string(y + i * dy) + "=" + std::to_string(v) + " ";
    return s;
}

template <class T>
T* make() {
    unsigned char result = 1;
    return static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
}

TEST(DirBlur, StreakLengthDirectionAndSide) {
    filters_plugin_start_up();
    const struct {
        const char* name;
        bool one_sided;
        double radius, direction;
        std::string want;
    } cases[] = {
        // Direction 0 runs down the columns; L = 3 averages 7 pixels.
        {"bi, direction 0", false, 3.0, 0.0, streak(8, 4, 0, 1, 7, 36)},
        {"bi, direction 90", false, 3.0, 90.0, streak(5, 7, 1, 0, 7, 36)},
        {"below half a pixel", false, 0.4, 0.0, streak(8, 7, 0, 1, 1, 252)},
        // One way: from the dot back along the direction only.
        {"one way, direction 90", true, 3.0, 90.0, streak(2, 7, 1, 0, 7, 36)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QORNodeDirBlur* n = c.one_sided ? make<QORNodeUniDirBlur>() : make<QORNodeDirBlur>();
        set_track(*n, 1, c.radius);
        set_track(*n, 2, c.direction);
        const std::unique_ptr<QORPixmap> got = render({n});
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->width(), 16);
        EXPECT_EQ(got->height(), 16);
        EXPECT_EQ(lit(*got), c.want);
    }
}

TEST(DirBlur, AnExtremeRadiusAsksForABoundedInput) {
    filters_plugin_start_up();
    auto* n = make<QORNodeDirBlur>();
    set_track(*n, 1, 1e12);
    set_track(*n, 2, 90.0);
    const std::unique_ptr<QORPixmap> got = render({n});
    ASSERT_NE(got, nullptr);
    EXPECT_LE(DotSourceOp::asked_width, 16 + 2 * 4096);
}

TEST(MotionBlur, FollowsTheMovesOfTheTransformsAfterIt) {
    filters_plugin_start_up();
    const struct {
        const char* name;
        bool moves;
        int sample_step;
        int frame;
        int length;  // pixels of the streak
    } cases[] = {
        {"no move", false, 0, 3, 1},
        // Moves 9 - 4 = 5 between frames 2 and 3: radius 2.5, L rounds to 3.
        {"moving, frame 3", true, 0, 3, 7},
        // Sampled on a grid of 2 from frame 1: frame 4 uses frame 3's motion.
        {"sampled, frame 4", true, 2, 4, 7},
        // 16 - 9 = 7: radius 3.5, a window of 2 x 4 + 1.
        {"unsampled, frame 4", true, 0, 4, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* blur = make<QORNodeMotionBlur>();
        set_track(*blur, 1, 1.0);
        if (c.sample_step > 0) {
            auto* sample = static_cast<SampleSubColumn*>(blur->get_sub_column(2));
            KeyCell* key = sample->new_key();
            key->set_step(c.sample_step);
            sample->insert_key_cell(key, 1);
        }
        unsigned char result = 1;
        auto* move = static_cast<MovingNode*>(MovingNode::node_descriptor()->make_node(nullptr, &result));
        move->moves = c.moves;
        const std::unique_ptr<QORPixmap> got = render({blur, move}, c.frame);
        ASSERT_NE(got, nullptr);
        int count = 0;
        for (int y = 0; y < got->height(); ++y)
            for (int x = 0; x < got->width(); ++x) count += got->row(y)[x * 4 + 3] != 0;
        EXPECT_EQ(count, c.length) << lit(*got);
    }
}

}  // namespace
