/*
 * Keeps a registry from layout names to open windows and moves placements between those windows
 * and the numbered sets. A window that opens is registered and given its placement from set 0.
 * Storing a set captures the frame first, because its client size is the divisor for the window
 * rectangles, then the windows, then their stacking order; recalling takes the same steps in the
 * other direction. The registry holds bare pointers, so a window has to be unregistered before it
 * is destroyed.
 */
#include "WindowLayoutManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>

#include "FileUtils.h"
#include "FileSource.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "LayoutFrame.h"
#include "ProcessEnv.h"
#include "QORWindow.h"
#include "ScreenInfo.h"

namespace {

struct FolderConfig {
    WindowLayoutManager::FolderSource source;
    QORString app_name{"UnnamedNTApp"};
};

// Built on first use, so a folder source can be installed before any manager exists.
FolderConfig& folder_config() {
    static FolderConfig config;
    return config;
}

QORString layouts_file_name() { return QORString("WindowLayouts.") + platform_name(); }

// Hostile or stale values never reach the window system as huge or undefined integers.
int to_pixel(double v) {
    // Clamping lets NaN through, and converting NaN to int is undefined, so values that are not
    // finite become 0 first.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

// The size comes from the two converted edges, so neighbours still touch after truncation: spans 0
// to 400.5 and 400.5 to 801 become 0 with width 400 and 400 with width 401.
WindowRect to_window_rect(const QORRectangle& r) {
    const int x = to_pixel(r.min_x()), y = to_pixel(r.min_y());
    return {x, y, std::max(0, to_pixel(r.max_x()) - x), std::max(0, to_pixel(r.max_y()) - y)};
}

QORRectangle to_rectangle(const WindowRect& r) {
    return QORRectangle(Vector2(r.x, r.y), static_cast<double>(r.width), static_cast<double>(r.height));
}

}  // namespace

// ---- files

void WindowLayoutManager::set_folder_source(FolderSource source, const QORString& app_name) {
    folder_config().source = std::move(source);
    folder_config().app_name = app_name;
}

// An installed source decides about the folder by itself, including whether to make it. An empty
// folder gives an empty path, which read_file() and save() both take as having no file.
QORString WindowLayoutManager::user_path(bool create) {
    QORString folder;
    if (folder_config().source) {
        folder = folder_config().source(create);
    } else {
        if (create) make_user_prefs_dir();
        folder = user_prefs_dir();
    }
    if (folder.is_empty()) return QORString("");
    folder.add_path_component(layouts_file_name());
    return folder;
}

QORString WindowLayoutManager::default_path() {
    QORString path(data_directory());
    path.add_path_component(QORString("layouts"));
    path.add_path_component(folder_config().app_name);
    path.add_path_component(layouts_file_name());
    return path;
}

// Answers null for an empty path, a missing file, a stream error or a root object of another
// class, so that load() can go on to its next choice. The error is tested again after the read, so
// a partly read set of layouts is dropped too.
std::unique_ptr<QORWindowLayouts> WindowLayoutManager::read_file(const QORString& path) {
    if (path.is_empty() || !file_exists(path)) return nullptr;
    HeaderIStream in(new FileSource(path.c_str(), FileSource::RegularFileOnly{}), true);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(QORWindowLayouts::descriptor());
    auto* layouts = dynamic_cast<QORWindowLayouts*>(ob);
    if (in.error() != 0 || !layouts) {
        if (!in.last_read_was_back_reference()) delete ob;
        return nullptr;
    }
    return std::unique_ptr<QORWindowLayouts>(layouts);
}

std::unique_ptr<QORWindowLayouts> WindowLayoutManager::load() {
    std::unique_ptr<QORWindowLayouts> layouts = read_file(user_path(false));
    if (!layouts) layouts = read_file(default_path());
    if (!layouts) layouts = std::make_unique<QORWindowLayouts>();
    return layouts;
}

bool WindowLayoutManager::save() {
    const QORString path = user_path(true);
    if (path.is_empty()) return false;
    return save_binary_object_file(path.c_str(), layouts_.get());
}

// ---- the manager

WindowLayoutManager::WindowLayoutManager(std::unique_ptr<QORWindowLayouts> layouts)
    : layouts_(layouts ? std::move(layouts) : std::make_unique<QORWindowLayouts>()) {
    // -1 stands for no current instance, as in clear_group_instance(). A grouped window whose own
    // instance_id is -1 matches it.
    std::fill(std::begin(current_instance_), std::end(current_instance_), -1);
}

WindowLayoutManager::~WindowLayoutManager() = default;

void WindowLayoutManager::attach(LayoutFrame* frame, const ScreenInfo* screen) {
    frame_ = frame;
    screen_ = screen;
}

double WindowLayoutManager::screen_width() const {
    return static_cast<double>((screen_ ? *screen_ : qt_screen_info()).width());
}
double WindowLayoutManager::screen_height() const {
    return static_cast<double>((screen_ ? *screen_ : qt_screen_info()).height());
}

Vector2 WindowLayoutManager::client_size() const {
    if (!frame_) return Vector2(0.0, 0.0);
    return Vector2(frame_->client_width(), frame_->client_height());
}

// A group outside 0 to 9 becomes -1, so after one sign test callers may index the group arrays.
int WindowLayoutManager::group_of(const QORWindow_PBC& w) {
    return w.layout_group >= 0 && w.layout_group < kGroups ? w.layout_group : -1;
}

void WindowLayoutManager::set_group_instance(int group, int id) {
    if (group >= 0 && group < kGroups) current_instance_[group] = id;
}

int WindowLayoutManager::group_instance(int group) const {
    return group >= 0 && group < kGroups ? current_instance_[group] : -1;
}

int WindowLayoutManager::set_group_handler(int group, LayoutGroupHandler* handler) {
    if (group >= 0 && group < kHandlerGroups) handlers_[group] = handler;
    return group;
}

LayoutGroupHandler* WindowLayoutManager::group_handler(int group) const {
    return group >= 0 && group < kGroups ? handlers_[group] : nullptr;
}

QORWindowLayout* WindowLayoutManager::register_window(const QORString& name, QORWindow* window) {
    if (!window) return nullptr;
    auto known = name_by_window_.find(window);
    // A window registered again leaves the list of its former name first, so it stands in one
    // list, once.
    if (known != name_by_window_.end()) unregister_window(known->second, window);
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    std::vector<QORWindow*>& list = windows_by_name_[name.c_str() ? name.c_str() : ""];
    // Newest first: current_of() answers the front window when there is no group, so the window
    // opened last under a name is the one stored and recalled.
    list.insert(list.begin(), window);
    name_by_window_[window] = name;

    // Fitting changes the stored layout itself; only the clone made from it is turned into pixels.
    QORWindowLayout* stored = layouts_->find_fitted(0, name, screen_width(), screen_height());
    if (!stored) return nullptr;
    QORWindowLayout* placed = stored->clone();
    if (!placed) return nullptr;
    // The client size is not written to the file, so it is zero after loading and the frame's
    // present client area is used until set 0 is stored or recalled.
    Vector2 size = layouts_->client_size_of(0);
    if (size.x <= 0.0 || size.y <= 0.0) size = client_size();
    placed->to_pixels(size.x, size.y);
    return placed;
}

// The name stays in names_ with an empty list, which store_set() skips.
void WindowLayoutManager::unregister_window(const QORString& name, QORWindow* window) {
    auto it = windows_by_name_.find(name.c_str() ? name.c_str() : "");
    if (it != windows_by_name_.end()) {
        std::vector<QORWindow*>& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
    }
    // Erased last, because register_window() passes a name that lives inside this entry.
    name_by_window_.erase(window);
}

// The front window's group stands for the whole list.
QORWindow* WindowLayoutManager::current_of(const std::vector<QORWindow*>& windows) const {
    if (windows.empty()) return nullptr;
    const int group = group_of(*windows.front());
    if (group < 0) return windows.front();
    for (QORWindow* w : windows)
        if (w->instance_id == current_instance_[group]) return w;
    return nullptr;
}

void WindowLayoutManager::capture_frame(int n) {
    if (!frame_) return;
    const double sw = screen_width(), sh = screen_height();
    // The frame is kept in fractions of the screen, but its client size in pixels: a frame at (10,
    // 20) on a 1280 x 1024 screen is stored at 10/1280 and 20/1024.
    QORWindowLayout frame_layout(to_rectangle(frame_->window_rect()), true);
    if (sw > 0.0 && sh > 0.0) frame_layout.to_fractions(sw, sh);
    layouts_->set_frame_rect(n, frame_layout.rect());
    layouts_->set_client_size(n, client_size());
    layouts_->set_maximised(n, frame_->is_maximised());
}

void WindowLayoutManager::restore_frame(int n) {
    if (!frame_) return;
    if (layouts_->maximised_of(n)) {
        frame_->show_maximised();
    } else {
        QORWindowLayout frame_layout(layouts_->frame_rect_of(n), true);
        frame_layout.to_pixels(screen_width(), screen_height());
        frame_->show_normal_at(to_window_rect(frame_layout.rect()));
    }
    // Measured after the frame is shown, since recall_set() scales the windows to the client area
    // of now, not to that of the time of storing.
    layouts_->set_client_size(n, client_size());
}

// Takes over info: the layout receives it, or it is deleted when no layout could be made. If two
// windows yield the same key, the later one replaces the earlier layout.
void WindowLayoutManager::store_window(int n, const QORString& key, QORWindow* w, ExtendedLayoutInfo* info,
                                       std::vector<Note>& notes) {
    QORWindowLayout* layout = capture_layout(*w);
    if (!layout) {
        delete info;
        return;
    }
    const Vector2 size = layouts_->client_size_of(n);
    layout->to_fractions(size.x, size.y);
    layout->set_extended_info(info);
    layouts_->replace(n, key, layout);
    notes.push_back({key, w});
}

void WindowLayoutManager::store_set(int n) {
    n = QORWindowLayouts::set_index(n);
    layouts_->clear_set(n);
    // Must come before the windows, as store_window() divides by the client size set here. In a
    // client area of 800 x 560, a window at (400, 0) of 400 x 280 is stored at (0.5, 0) with size
    // 0.5 x 0.5.
    capture_frame(n);
    std::vector<Note> notes;
    for (const QORString& name : names_) {
        auto it = windows_by_name_.find(name.c_str() ? name.c_str() : "");
        if (it == windows_by_name_.end() || it->second.empty()) continue;
        const std::vector<QORWindow*>& list = it->second;
        const int group = group_of(*list.front());
        LayoutGroupHandler* handler = group >= 0 ? handlers_[group] : nullptr;
        if (handler) {
            for (QORWindow* w : list) {
                if (w->instance_id != current_instance_[group]) continue;
                ExtendedLayoutInfo* info = handler->make_extended_info(name, w);
                // The record's key replaces the plain name, so a handler can store several windows
                // of one name side by side.
                const QORString key = info ? info->key() : name;
                store_window(n, key, w, info, notes);
            }
        } else if (QORWindow* w = current_of(list)) {
            store_window(n, name, w, nullptr, notes);
        }
    }
    // The stacking order: noted windows from the top down.
    std::vector<const WindowPrimitives*> children;
    for (const Note& note : notes)
        if (note.window->platform_window()) children.push_back(note.window->platform_window());
    // A window that the frame does not report, or that has no platform window, is stored without a
    // place in the order, so a recall places it but does not raise it.
    std::vector<Note> ordered;
    if (frame_) {
        for (const WindowPrimitives* p : frame_->stacking_order(children)) {
            for (Note& note : notes) {
                if (note.marked || note.window->platform_window() != p) continue;
                // A used note is skipped from then on, so two notes that share a platform window
                // each get their own turn.
                note.marked = true;
                ordered.push_back(note);
                break;
            }
        }
    }
    std::vector<QORString> order;
    for (const Note& note : ordered) {
        std::cerr << note.key.c_str() << '\n';
        order.push_back(note.key);
    }
    layouts_->set_order(n, std::move(order));
}

bool WindowLayoutManager::recall_set(int n) {
    n = QORWindowLayouts::set_index(n);
    // Handlers hear of the recall before the frame or a window moves, and of its end once the
    // order is restored. Slot 4 is visited too but stays null, as handlers are kept below group 4
    // only.
    for (int g = 0; g < kBracketedGroups; ++g)
        if (handlers_[g]) handlers_[g]->begin_recall();
    // A set never stored has no frame placement to give.
    const QORRectangle& frame_rect = layouts_->frame_rect_of(n);
    if (layouts_->count_of(n) > 0 || frame_rect.width() > 0.0 || frame_rect.height() > 0.0) restore_frame(n);
    else layouts_->set_client_size(n, client_size());
    const double sw = screen_width(), sh = screen_height();
    // Read only now, because the step above has just set it to the current client area.
    const Vector2 size = layouts_->client_size_of(n);
    std::vector<Note> placed;
    layouts_->for_each(n, [&](const QORString& key, QORWindowLayout* layout) {
        auto it = windows_by_name_.find(key.c_str() ? key.c_str() : "");
        QORWindow* w = nullptr;
        if (it != windows_by_name_.end() && !it->second.empty()) {
            w = it->second.front();
            // A grouped name is placed only if its current instance is open; otherwise w becomes
            // null.
            if (group_of(*w) >= 0) w = current_of(it->second);
        }
        const ExtendedLayoutInfo* info = layout->extended_info();
        // The handler has the last word even when w is null, so it can supply a window for a key
        // that is not a registered name.
        if (info) {
            LayoutGroupHandler* handler = group_handler(info->group());
            if (handler) w = handler->choose_window(*info, w);
        }
        if (!w) return;
        layout->fit_to_screen(sw, sh);
        // A copy goes to the window; the stored layout keeps its fractions.
        std::unique_ptr<QORWindowLayout> pixels(layout->clone());
        if (!pixels) return;
        pixels->to_pixels(size.x, size.y);
        apply_layout(*w, *pixels);
        placed.push_back({key, w});
    });
    const std::vector<QORString>& order = layouts_->order_of(n);
    // Raised from the bottom up, so the name listed first is raised last and ends on top.
    for (auto name = order.rbegin(); name != order.rend(); ++name) {
        for (const Note& note : placed) {
            if (!(note.key == *name)) continue;
            std::cerr << "Changed order of " << name->c_str() << '\n';
            note.window->bring_to_front();
        }
    }
    for (int g = 0; g < kBracketedGroups; ++g)
        if (handlers_[g]) handlers_[g]->end_recall();
    return !placed.empty();
}

// ---- the process-wide manager and the window side

WindowLayoutManager& window_layout_manager() {
    // The file is read at the first call, so a folder source installed later affects saving but
    // not what was loaded.
    static WindowLayoutManager manager(WindowLayoutManager::load());
    return manager;
}

QORWindowLayout* capture_layout(const QORWindow_PBC& window) {
    return new (std::nothrow) QORWindowLayout(to_rectangle(window.placement()), window.is_visible());
}

void apply_layout(QORWindow_PBC& window, const QORWindowLayout& layout) {
    window.set_placement(to_window_rect(layout.rect()), layout.is_visible());
}

void restore_layout(QORWindow& window) {
    std::unique_ptr<QORWindowLayout> placed(window_layout_manager().register_window(window.layout_name(), &window));
    if (placed) apply_layout(window, *placed);
}

void forget_layout(QORWindow& window) { window_layout_manager().unregister_window(window.layout_name(), &window); }

// Changes set 0 in memory only; writing the file is left to WindowLayoutManager::save().
void save_layout(const QORWindow& window) {
    if (window.platform_window() == nullptr) return;
    WindowLayoutManager& manager = window_layout_manager();
    // register_window() prefers this same size, so a placement saved here comes back with the
    // pixels it had, unless the size changes in between.
    Vector2 size = manager.layouts().client_size_of(0);
    if ((size.x <= 0.0 || size.y <= 0.0) && manager.frame() != nullptr)
        size = Vector2(manager.frame()->client_width(), manager.frame()->client_height());
    // With a size of zero to_fractions() would leave pixels in a set that is read as fractions.
    if (size.x <= 0.0 || size.y <= 0.0) return;
    QORWindowLayout* layout = capture_layout(window);
    if (layout == nullptr) return;
    layout->to_fractions(size.x, size.y);
    manager.layouts().replace(0, window.layout_name(), layout);
}
