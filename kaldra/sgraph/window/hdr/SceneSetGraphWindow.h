// The scene-graph window of a scene window set: the window and the scene's
// host, made through the window set's seam, showing the scene's graph.
#pragma once
#include <QMetaObject>
#include <memory>

#include "SceneWindowSet.h"

class LayoutMemberWindow;
class SceneGraphFrame;
class SceneGraphHost;
class SceneGraphWindow;
class SceneSheetServices;

class SceneSetGraphWindow : public SceneGraphWindow_PBC {
public:
    SceneSetGraphWindow();
    ~SceneSetGraphWindow() override;

    void show_scene(SceneWindowSet& set) override;
    void close() override;
    void name_changed(const SceneWindowSet& set) override;
    QORWindow* layout_window() const override;
    void show_first_view() override;
    void changes_applied() override;
    void to_front() override;
    // A change marks the scene modified.
    int selected_nodes_to_enable(bool enable) const override;
    bool set_selected_nodes_enabled(bool enable) override;
    int collapsed_groups() const override;
    void ungroup_all() override;

    SceneGraphWindow& window() const { return *window_; }
    SceneGraphHost* host() const { return host_.get(); }
    // The window's frame in the main frame, once placed there.
    SceneGraphFrame* frame() const { return child_; }

    // Installs the maker in the window sets; the library does it at start-up.
    static void install();

private:
    // The child of the main frame's MDI area that shows the window's canvas,
    // when the application has a main frame.
    void place_in_main_frame();

    SceneGraphFrame* child_ = nullptr;
    // The child as the layout manager sees it; goes before the child.
    std::unique_ptr<LayoutMemberWindow> layout_window_;
    // Activating the child makes the host's set current.
    QMetaObject::Connection activation_;
    SceneWindowSet* set_ = nullptr;
    // The sheet's side of the host, made with it and outliving it.
    std::unique_ptr<SceneSheetServices> sheet_services_;
    std::unique_ptr<SceneGraphHost> host_;
    std::unique_ptr<SceneGraphWindow> window_;
};
