// A drawing window for tests and benchmarks: a scene whose graph renders test
// sources through a camera, shown by a view on a glyph canvas drawing into an
// image, a source that holds its render until released or cancelled and one
// whose render takes a set time.
#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "CNodeCamera.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWNode.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "DWViewHost.h"
#include "GlyphCanvasRoot.h"
#include "GlyphRedrawQueue.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GlyphWindowSupport.h"
#include "ImageDataTestNodes.h"
#include "QORPixmap.h"
#include "QORScene.h"

namespace dwtest {

// A flat source whose render waits, polling the abort check, until released.
class GateSource : public CNode {
    CNODE_DECLARE_CLASS(GateSource)
public:
    GateSource() = default;
    explicit GateSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "gate"; }
    CNodeOp* make_op(int output_index) override;

    QORColour colour{0.0, 1.0, 0.0, 1.0, true};
    std::atomic<bool> open{false};
    std::atomic<int> waiting{0};
    std::atomic<int> aborted{0};
};

// A flat source whose render, quick ones too, takes about a set time, polling
// the abort check every half millisecond meanwhile unless told not to heed it.
class DelaySource : public CNode {
    CNODE_DECLARE_CLASS(DelaySource)
public:
    DelaySource() = default;
    explicit DelaySource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "delay"; }
    CNodeOp* make_op(int output_index) override;

    QORColour colour{0.0, 0.0, 1.0, 1.0, true};
    std::atomic<int> render_ms{0};
    std::atomic<bool> abortable{true};
    std::atomic<int> finished{0};
};

// A node of the view chain with a matrix of its own per frame (frame 0 for
// every frame not listed), its camera and flat answers set by the test.
class ChainNode : public DWNode {
    CNODE_DECLARE_CLASS(ChainNode)
public:
    ChainNode() = default;
    explicit ChainNode(QORIStream& in) : DWNode(in) {}
    QORString name() const override { return label; }
    CNodeOp* make_op(int) override { return nullptr; }
    Matrix44 transform_at(int frame) override {
        auto it = matrices.find(frame);
        return it != matrices.end() ? it->second : matrices[0];
    }
    bool is_camera() const override { return camera; }
    bool is_flat() const override { return flat; }
    bool is_drawable() const override { return level; }
    BoundRect canvas_bounds(int) const override { return bounds; }

    QORString label{"chain"};
    std::map<int, Matrix44> matrices;
    bool camera = false, flat = true, level = false;
    BoundRect bounds;
};

struct Host : DWViewHost {
    std::string title, label;
    void set_title(const QORString& t) override { title = t.c_str(); }
    void set_view_node_label(const QORString& t) override { label = t.c_str(); }
};

// Made once the application is (the tests' environment, the benchmarks' start).
struct Rig {
    static constexpr int kWidth = 64, kHeight = 48;

    Rig();
    ~Rig();
    // The view over the scene as the graph stands (camera output node first).
    DWView& make_view(int frame = 1);
    DWRenderedImageGlyph& image() { return *view->main_scene()->rendered_image(); }
    // Polls as the timer does until a render is collected or the time is up.
    bool collect_render(int timeout_ms = 5000);
    // Polls until no render is pending (the final one collected).
    bool settle(int timeout_ms = 5000);
    // Waits until the job is in the state (or the time is up).
    bool wait_state(int state, int timeout_ms = 5000);

    template <class T>
    T* add() {
        return imagetest::add_node<T>(*scene.graph());
    }
    void wire(CNode* from, CNode* to) { imagetest::connect(*scene.graph(), from, to); }

    // The canvas drawn now, as the window shows it (rows from the top).
    QImage draw_picture();

    PictureScreen screen;
    DWWindowCanvas canvas;
    GraphicCanvasGDIDelegate_WIN32* delegate = nullptr;
    QORScene scene;
    Host host;
    std::unique_ptr<DWView> view;
    CNodeCamera* camera = nullptr;
};

// The pixel's samples.
inline std::vector<int> samples(const QORPixmap& p, int x, int y) {
    const unsigned char* q = p.pixel_address(x, y);
    return std::vector<int>(q, q + p.samples_per_pixel() * p.bits_per_sample() / 8);
}

}  // namespace dwtest
