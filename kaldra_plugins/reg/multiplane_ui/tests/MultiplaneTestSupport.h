// What the multiplane interface tests share: the node families installed
// once, nodes added to a graph by their descriptors, and a frame and canvas
// for the multiplane window that record what it asks of them.
#pragma once
#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeGraph.h"
#include "MultiplanePlugin.h"
#include "MultiplaneWindow.h"

inline void install_multiplane_nodes() {
    static const bool done = [] {
        register_categories(true);
        CDataImage::info();
        AffineNodeLibrary::install();
        multiplane_plugin_start_up();
        return true;
    }();
    (void)done;
}

template <class T>
T* add_node(CNodeGraph& g) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

class FakeFrame : public MultiplaneFrameSeam {
public:
    void set_title(const QORString& t) override { title = t; }
    void set_frame_field(int shown_frame) override { field = shown_frame; }
    void show_window() override {
        shown = true;
        ++shows;
    }
    void hide_window() override { shown = false; }
    int frame_count() const override { return 24; }
    void set_current_frame(int f) override { current = f; }
    QORString title;
    int field = -1, current = -1, shows = 0;
    bool shown = true;
};

class FakeCanvas : public MultiplaneCanvas {
public:
    QORRectangle content_bounds() const override { return QORRectangle(Vector2(-460, -30), Vector2(100, 30)); }
    void fit_view(const QORRectangle& a) override {
        fitted = a;
        ++fits;
    }
    void redraw() override { ++redraws; }
    QORRectangle fitted;
    int fits = 0, redraws = 0;
};
