// The portable layer of the application object: the registry of command
// objects and dynamic menu codes, the identifier-to-code table, the current
// and active windows, the preference and mapping paths, help pages and web
// requests, and the updates-pending flag. Exactly one application exists.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "CommandIdTable.h"
#include "QORAppCommand.h"
#include "QORString.h"
#include "WindowHost.h"

class DynamicMenuManager;
class GraphicKeyEvent;
class QORPrefs_PBC;
class QORStringSetToString;
class WindowRegistry;

// Where keyboard input that no window handled ends up; each operation says
// whether it handled its argument. This one declines all.
class InputFallbackHandler {
public:
    virtual ~InputFallbackHandler() = default;
    // What graphic windows pass on.
    virtual bool unhandled_key_event(GraphicKeyEvent&) { return false; }
    virtual bool unhandled_key_code(int) { return false; }
    // Key releases, modifier changes and characters; no window passes these
    // on yet.
    virtual bool unhandled_key_up(GraphicKeyEvent&) { return false; }
    virtual bool unhandled_modifier_change(GraphicKeyEvent&) { return false; }
    virtual bool unhandled_character(int) { return false; }
};

// The About box's record.
struct AboutInfo {
    QORString product, build, app_name;
};

class QORApp_PBC : public WindowHost {
public:
    static constexpr int kFirstDynamicCode = 2000, kDynamicCodeBound = 3000;

    QORApp_PBC();
    ~QORApp_PBC() override;
    QORApp_PBC(const QORApp_PBC&) = delete;
    QORApp_PBC& operator=(const QORApp_PBC&) = delete;

    // The application, null when none exists.
    static QORApp_PBC* instance();
    // Process-wide; "UnnamedNTApp" until set.
    static void set_app_name(const QORString& name);
    static const QORString& app_name();

    // The second application reports itself and leaves the first one global.
    virtual void initialise();
    virtual void start_periodic_timer();
    virtual void after_init() { load_prefs(); }
    // Reads the ".pref" file when it exists; a readable one replaces the
    // preferences held before.
    virtual void load_prefs();
    QORPrefs_PBC* prefs() const { return prefs_.get(); }
    virtual void set_updates_pending(bool on);
    virtual bool updates_pending() const;
    // Brings every registered object up to date, then the dynamic items' state.
    virtual void update_all_windows();
    virtual void before_update_hook() {}
    virtual void periodic_hook() {}
    // Runs periodic_hook unless a call of it is running.
    void run_periodic_hook();

    // WindowHost.
    void set_current_window(QORWindow* w) override { current_ = w; }
    QORWindow* current_window() const override { return current_; }
    void set_active_window(QORWindow* w) override { active_ = w; }
    QORWindow* active_window() const override { return active_; }
    void add_window(QORWindow*) override {}
    void remove_window(QORWindow*) override {}
    bool in_drag() const override { return false; }
    StatusPanes* main_status() const override { return nullptr; }

    // Help codes open pages; other codes run their command object.
    virtual void do_command(int code);
    virtual int command_code_for_id(int id) const { return id_table_.code_for(id); }
    void merge_command_table(const CommandIdTable::Pair* pairs) { id_table_.merge(pairs); }
    const CommandIdTable& command_table() const { return id_table_; }

    // False when the code has a command already (the first one stays).
    bool register_command(QORAppCommand* command, int code);
    QORAppCommand* find_command(int code) const;
    // The next dynamic code, its item inserted at the insertion point; 0 once
    // 1000 codes were handed out (nothing else happens then). The command is
    // registered when the point is known.
    int add_menu_item(QORAppCommand* command, const QORString& text, int point);
    int add_menu_separator(int point);
    void remove_menu_item(int code);
    void rename_menu_item(int code, const QORString& text);

    // The preference file: <prefs folder>/<app>/<app>.pref; cached, recomputed
    // (and the folders made) with create.
    virtual QORString prefs_path(bool create);
    // <prefs folder>/<app>/<app>.exts_to_path_mapping; empty when create
    // fails to make a folder.
    virtual QORString exts_mapping_path(bool create);
    QORStringSetToString* exts_mapping() const { return mapping_.get(); }

    // Writes the extension-to-folder mapping; true.
    virtual bool may_quit();
    virtual void quit();
    virtual void post_quit() {}
    virtual void beep() {}
    virtual void set_wait_cursor(bool on) { wait_cursor_ = on; }
    bool wait_cursor_on() const { return wait_cursor_; }
    // The shell opens the path or URL; false when nothing was opened.
    virtual bool open_document(const QORString&) { return false; }
    virtual void show_about(const AboutInfo&) {}
    const AboutInfo& about_info();
    // The lower-case computer name, computed once.
    const QORString& host_name();

    // <KuvraCGIURL>?app=…&user=…&action=…&param=…, escaped, to open_document;
    // "chilib/NoWebCGIScript" when no service is configured.
    void open_web_request(const QORString& action, const QORString& param);
    // Letters, digits, "-", ".", "_" and "\" stay; every other byte becomes
    // "%" and two lower-case hexadecimal digits.
    static QORString escape_for_url(const QORString& text);

    // Keyboard input that no window handled goes to the fallback handler;
    // each answers what the handler answers (false once it is gone at quit).
    virtual bool forward_key_event(GraphicKeyEvent& e) { return fallback_ && fallback_->unhandled_key_event(e); }
    virtual bool forward_key_code(int code) { return fallback_ && fallback_->unhandled_key_code(code); }
    virtual bool forward_key_up(GraphicKeyEvent& e) { return fallback_ && fallback_->unhandled_key_up(e); }
    virtual bool forward_modifier_change(GraphicKeyEvent& e) {
        return fallback_ && fallback_->unhandled_modifier_change(e);
    }
    virtual bool forward_character(int character) { return fallback_ && fallback_->unhandled_character(character); }
    // Replaces the handler made at initialisation (null for none).
    void set_input_fallback(std::unique_ptr<InputFallbackHandler> handler) { fallback_ = std::move(handler); }
    InputFallbackHandler* input_fallback() const { return fallback_.get(); }

    // How the periodic timer is started (the timer module fills it in):
    // seconds, then the callback it runs on the user-interface thread.
    using PeriodicTimerStarter = std::function<void(double seconds, std::function<void()> callback)>;
    static PeriodicTimerStarter& periodic_timer_starter();

protected:
    void open_help_page(const char* page);

private:
    bool global_ = false;
    std::map<int, QORAppCommand*> commands_;
    int next_code_ = kFirstDynamicCode;
    WindowRegistry* registry_ = nullptr;
    DynamicMenuManager* menus_ = nullptr;
    QORWindow* current_ = nullptr;
    QORWindow* active_ = nullptr;
    std::unique_ptr<QORStringSetToString> mapping_;
    std::unique_ptr<QORPrefs_PBC> prefs_;
    std::unique_ptr<InputFallbackHandler> fallback_;
    std::unique_ptr<AboutInfo> about_;
    CommandIdTable id_table_;
    QORString prefs_path_;
    QORString host_name_;
    bool host_name_known_ = false;
    bool wait_cursor_ = false;
};
