// The application level that owns the open scenes: makes new scenes from the
// template, opens scene folders (read-only when asked), saves them, closes
// them after asking about unsaved changes, keeps the current window set and
// runs the scene commands behind the read-only filter.
#pragma once
#include <memory>
#include <vector>

#include "QORApp.h"
#include "SceneSession.h"
#include "XSheetWindowSeam.h"

class ChangeManager;
class CNodeGraph;
class PanelFormWindow;
class PluginInfoController;
class QORFileReference;
class QORMessage;
class QORObject;
class QORScene;
class SceneWindowSet;
class QORWindow;
class XSheet;

class SceneController : public QORApp {
public:
    static constexpr const char* kSceneType = "kuvra/scene";

    explicit SceneController(PlatformApp* platform = current_platform_app());
    ~SceneController() override;

    // No current set; one window set per scene.
    void reset();
    void after_init() override;
    void do_command(int code) override;
    // False for a code the read-only filter stops, whose window or selection
    // is missing, or that nothing in the program handles yet.
    bool command_enabled(int code) override;
    // The type the requesters give scene files, and the null-ended list the
    // Open requester offers.
    virtual const char* scene_file_type() const = 0;
    virtual const char* const* scene_file_types() const = 0;
    // The quit listeners, then every open scene, then the base.
    bool may_quit() override;
    bool open_document(const QORString& path) override;

    bool new_scene();
    void open_scenes(bool read_only);
    bool open_scene(bool read_only, const QORString& path, bool tracker_check);
    // A file the platform asks to open: opened for writing, checked out from
    // the tracker. True whether or not it opened.
    virtual bool open_path(const QORString& path);
    // Save: a scene without a path is saved as. False when nothing was stored.
    bool save_current_scene(bool ask_path);
    bool close_current_scene();
    bool close_scene(SceneWindowSet* set, bool release);
    bool may_close_scene(SceneWindowSet* set, const char* key);
    virtual void set_current_window_set(SceneWindowSet* set);
    // A new scene; a given reference with a path names it, then takes its path.
    bool new_document(QORFileReference* reference, const char* type);
    bool open_document(const QORString& path, const char* type);
    void close_document(const QORString& path, const char* type);

    // The Properties inspector window shown on top; the current set's
    // inspector manager chooses its pages again.
    void show_properties();
    // The Preferences dialog; nothing at this level.
    virtual void show_preferences() {}
    // The plug-in information window, made and filled on first use, then shown.
    void show_plugin_info();
    // The current set's drawing window to the front.
    void show_drawing_window();
    // The Scene menu on the current scene-graph window: Enable (true) or
    // Disable Selected, false when no node changed; Ungroup All.
    bool enable_selected_nodes(bool enable);
    void ungroup_all();
    // Codes 350 to 359 on the current sheet window's grid: on the selected
    // cells, or on the whole sub-column when only its header is selected.
    void timing_command(int code);
    // What a timing code does in its column form (column true) or cell form;
    // false for a code that is not one.
    static bool timing_action(int code, bool column, TimingAction& action);
    // The node panel window, its macro library built first when marked for a
    // rebuild; null while no panel is installed. Shown: brought to the front.
    QORWindow* node_panel();
    void show_node_panel();
    // Render (Batch) and Render (Local) of the current scene; nothing at
    // this level, which renders nothing.
    virtual bool renders_scenes() const { return false; }
    virtual void render_current_scene(bool /*batch*/) {}
    PanelFormWindow* plugin_info_window() const { return plugin_window_.get(); }

    // The undo history every open scene shares (depth 40).
    static ChangeManager& app_change_manager();
    // Parameter 0 of a given message gets the group's name.
    bool can_undo(QORMessage* message);
    bool can_redo(QORMessage* message);
    // Then the current XSheet window shows it was edited.
    void undo();
    void redo();

    // Layout n of the window-layout manager, or when it has none and a scene
    // is open, the default arrangement of the current window set.
    bool restore_layout(int n);
    // The XSheet on the right, the drawing window above the scene graph on
    // the left, in a client area of width by height.
    static void apply_default_arrangement(SceneWindowSet& set, double width, double height);

    void add_scene_list_listener(QORObject* l) { scene_list_listeners_.push_back(l); }
    void remove_scene_list_listener(QORObject* l) {
        std::erase(scene_list_listeners_, l);
    }
    void notify_scene_list_listeners();
    // Asked before quitting: false keeps the program running.
    using QuitListener = std::function<bool(const char* key)>;
    void add_quit_listener(QuitListener l) { quit_listeners_.push_back(std::move(l)); }

    SceneWindowSet* scene_window_set() const { return current_; }
    QORScene* current_scene() const;
    const std::vector<SceneWindowSet*>& window_sets() const { return sets_; }

    // The template: "FR" and "Action" columns, a camera feeding the rostrum.
    static QORScene* new_scene_document();
    // Its two halves: the "FR" and "Action" columns; the rostrum as output
    // node with the camera below it feeding it.
    static void fill_new_xsheet(XSheet* sheet);
    static void fill_new_graph(CNodeGraph* graph);

protected:
    // The file requesters (tests answer them): the chosen paths, empty when
    // cancelled; the path to save as, empty when cancelled.
    virtual std::vector<QORString> choose_open_paths(const QORString& title);
    virtual QORString choose_save_path(const QORString& current);

private:
    // Brought up to date before the windows.
    class Session : public SceneSession {
    public:
        void update() override {}
    };
    void show_scene(QORScene* scene, bool is_new);
    SceneWindowSet* current_ = nullptr;
    std::vector<SceneWindowSet*> sets_;
    std::vector<QORObject*> scene_list_listeners_;
    std::vector<QuitListener> quit_listeners_;
    Session session_;
    std::unique_ptr<PluginInfoController> plugin_info_;
    std::unique_ptr<PanelFormWindow> plugin_window_;  // detaches before its controller goes
    bool one_set_per_scene_ = true;
};
