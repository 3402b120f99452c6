// The window layout manager: remembers where every toolkit window was in ten
// layout sets, places a window from set 0 when it opens, stores and recalls
// whole sets with the main frame's own placement, and saves them in the
// user's preferences folder. Same-named windows of a group (one per scene)
// are told apart by instance ids and by the group's handler.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QORWindowLayouts.h"

class LayoutFrame;
class QORWindow;
class QORWindow_PBC;
class ScreenInfo;

// Decides which of several same-named windows of its group a layout belongs to.
class LayoutGroupHandler {
public:
    virtual ~LayoutGroupHandler() = default;
    // Null when the window needs no extra record.
    virtual ExtendedLayoutInfo* make_extended_info(const QORString& name, QORWindow* window) = 0;
    virtual QORWindow* choose_window(const ExtendedLayoutInfo& info, QORWindow* candidate) = 0;
    virtual void begin_recall() {}
    virtual void end_recall() {}
};

class WindowLayoutManager {
public:
    static constexpr int kGroups = 10;
    // Handlers are kept for groups below this.
    static constexpr int kHandlerGroups = 4;
    static constexpr int kBracketedGroups = 5;

    // The folder that holds the user's file: made when create is set, empty
    // when it could not be made (the source reports that). The application
    // installs its preferences folder; until then the per-user folder.
    using FolderSource = std::function<QORString(bool create)>;
    static void set_folder_source(FolderSource source, const QORString& app_name);
    // <folder>/WindowLayouts.<platform>; empty when the folder could not be made.
    static QORString user_path(bool create);
    // <data>/layouts/<application>/WindowLayouts.<platform>.
    static QORString default_path();
    // The user's file, else the default one, else ten empty sets.
    static std::unique_ptr<QORWindowLayouts> load();
    static std::unique_ptr<QORWindowLayouts> read_file(const QORString& path);

    explicit WindowLayoutManager(std::unique_ptr<QORWindowLayouts> layouts);
    ~WindowLayoutManager();
    WindowLayoutManager(const WindowLayoutManager&) = delete;
    WindowLayoutManager& operator=(const WindowLayoutManager&) = delete;

    // Not owned; null frame: nothing is placed or captured; null screen: Qt's.
    void attach(LayoutFrame* frame, const ScreenInfo* screen);
    LayoutFrame* frame() const { return frame_; }

    QORWindowLayouts& layouts() { return *layouts_; }
    // The set-0 placement in pixels, fitted to the screen, for the caller to
    // apply and delete; null when none is stored.
    QORWindowLayout* register_window(const QORString& name, QORWindow* window);
    void unregister_window(const QORString& name, QORWindow* window);
    bool is_registered(const QORWindow* window) const { return name_by_window_.count(window) != 0; }

    void store_set(int n);
    // True when any window was placed; the frame is restored either way.
    bool recall_set(int n);
    void restore_frame(int n);
    // Writes the layouts to the user's file; false when the folder could not
    // be made or the stream reported an error.
    bool save();

    void set_group_instance(int group, int id);
    void clear_group_instance(int group) { set_group_instance(group, -1); }
    int group_instance(int group) const;
    int new_instance_id() { return ++next_id_; }
    // Kept for groups 0 to 3 only; answers the group number. Not owned.
    int set_group_handler(int group, LayoutGroupHandler* handler);
    LayoutGroupHandler* group_handler(int group) const;

private:
    struct Note {
        QORString key;
        QORWindow* window;
        bool marked = false;
    };
    double screen_width() const;
    double screen_height() const;
    Vector2 client_size() const;
    void capture_frame(int n);
    static int group_of(const QORWindow_PBC& w);
    // The window of the list whose id is its group's current instance; the
    // first window when it has no group; null when none matches.
    QORWindow* current_of(const std::vector<QORWindow*>& windows) const;
    void store_window(int n, const QORString& key, QORWindow* w, ExtendedLayoutInfo* info, std::vector<Note>& notes);

    std::unique_ptr<QORWindowLayouts> layouts_;
    std::vector<QORString> names_;
    std::map<std::string, std::vector<QORWindow*>> windows_by_name_;
    std::unordered_map<const QORWindow*, QORString> name_by_window_;
    int next_id_ = 0;
    int current_instance_[kGroups];
    LayoutGroupHandler* handlers_[kGroups] = {};
    LayoutFrame* frame_ = nullptr;
    const ScreenInfo* screen_ = nullptr;
};

// The process-wide manager, made (and its file loaded) on first use.
WindowLayoutManager& window_layout_manager();

// A window's placement as a layout in frame-client pixels, and back.
QORWindowLayout* capture_layout(const QORWindow_PBC& window);
void apply_layout(QORWindow_PBC& window, const QORWindowLayout& layout);
// Registers the window under its layout name and applies the stored placement.
void restore_layout(QORWindow& window);
void forget_layout(QORWindow& window);
// Stores the window's placement, as fractions of the frame's client area,
// under its layout name; nothing without a platform window or a client area.
void save_layout(const QORWindow& window);
