/*
 * Runs the toolkit-independent half of the application object: routing command codes, numbering
 * dynamic menu items, locating preference files and building help and web addresses. initialise()
 * claims the process-wide instance, reads the saved mapping and resets the command state, so it
 * comes before menu items are added. may_quit() writes the mapping that quit() later drops, so the
 * two must run in that order. Help pages and web requests both end in open_document(), which
 * derived classes override. Window updates go through the shared registry first and then on to the
 * menu model.
 */
#include "QORApp_PBC.h"

#include <cctype>
#include <cstring>
#include <string>

#include "AlertHandler.h"
#include "DynamicMenuManager.h"
#include "FileUtils.h"
#include "FileSource.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "ProcessEnv.h"
#include "ProgramError.h"
#include "QORMessage.h"
#include "QORPrefs.h"
#include "QORStringSet.h"
#include "Settings.h"
#include "WindowLayoutManager.h"
#include "WindowRegistry.h"

namespace {

// Set by initialise(), not by the constructor, so instance() gives null until then and again after
// the registered object is destroyed.
QORApp_PBC* the_app = nullptr;

QORString& name_cell() {
    static QORString name("UnnamedNTApp");
    return name;
}

// The folder of the preference files, made when asked; empty when making it failed.
QORString app_prefs_folder(bool create) {
    if (create) make_user_prefs_dir();
    QORString folder = user_prefs_dir();
    folder.add_path_component(QORApp_PBC::app_name());
    // With create false the disk is not looked at, and the path comes back whether or not the
    // folder exists.
    if (create && !is_directory(folder) && make_directory(folder, 0755) != 0) {
        alert(QORMessage("base/CantMakePrefsDir", MessageText(folder)));
        return QORString("");
    }
    return folder;
}

}  // namespace

QORApp_PBC::QORApp_PBC() : registry_(&WindowRegistry::instance()), menus_(&DynamicMenuManager::instance()) {}

QORApp_PBC::~QORApp_PBC() {
    // Only an object that initialise() accepted has global_ set, so destroying a refused second
    // object leaves the registered one in place.
    if (global_) {
        the_app = nullptr;
        if (window_host() == this) window_host() = nullptr;
    }
}

QORApp_PBC* QORApp_PBC::instance() { return the_app; }

void QORApp_PBC::set_app_name(const QORString& name) { name_cell() = name; }
const QORString& QORApp_PBC::app_name() { return name_cell(); }

void QORApp_PBC::initialise() {
    if (the_app && the_app != this) {
        program_error_stream(__FILE__, __LINE__) << "Application object already created.\n";
    } else {
        the_app = this;
        global_ = true;
        window_host() = this;
    }
    // A missing or unreadable mapping gives an empty one whose default is the
    // program folder.
    const QORString path = exts_mapping_path(false);
    if (!path.is_empty() && file_exists(path)) {
        HeaderIStream in(new FileSource(path.c_str(), FileSource::RegularFileOnly{}), true);
        if (!in.error()) {
            // A file can open well and still fail part way, so the error state is asked again
            // after the read and before the object becomes the mapping.
            QORObject* ob = in.read_object(QORStringSetToString::descriptor());
            if (!in.error() && ob) mapping_.reset(static_cast<QORStringSetToString*>(ob));
            else delete ob;
        }
    }
    if (!mapping_) mapping_ = std::make_unique<QORStringSetToString>(program_folder());
    // The window layouts live in the same folder.
    WindowLayoutManager::set_folder_source(&app_prefs_folder, app_name());
    fallback_ = std::make_unique<InputFallbackHandler>();
    commands_.clear();
    next_code_ = kFirstDynamicCode;
    set_interactive(true);
    set_updates_pending(false);
}

QORApp_PBC::PeriodicTimerStarter& QORApp_PBC::periodic_timer_starter() {
    static PeriodicTimerStarter starter;
    return starter;
}

void QORApp_PBC::start_periodic_timer() {
    // Fires every 300 seconds, or five minutes. The callback captures this, so the object must
    // still exist whenever the timer fires. Without a starter nothing happens.
    if (periodic_timer_starter()) periodic_timer_starter()(300.0, [this] { run_periodic_hook(); });
}

void QORApp_PBC::run_periodic_hook() {
    // A process-wide count, not a lock: the timer fires on this thread only.
    static int running = 0;
    if (running > 0) return;
    ++running;
    periodic_hook();
    --running;
}

void QORApp_PBC::set_updates_pending(bool on) { registry_->set_updates_pending(on); }
bool QORApp_PBC::updates_pending() const { return registry_->updates_pending(); }

void QORApp_PBC::update_all_windows() {
    before_update_hook();
    registry_->update_all();
    DynamicMenuManager& menus = *menus_;
    if (!menus.ready()) return;
    // The menu hands over item ids, which are turned into command codes before the lookup: id
    // 56000 stands for code 2000. An item without a command object stays enabled.
    menus.refresh([this](int id) {
        const QORAppCommand* c = find_command(command_code_for_id(id));
        return !c || c->is_enabled();
    });
}

void QORApp_PBC::open_help_page(const char* page) {
    QORString path = program_folder();
    path.add_path_component(QORString(page));
    std::string url = path.c_str();
    for (char& c : url)
        if (c == '\\') c = '/';
    open_document(QORString(("file:" + url).c_str()));
}

void QORApp_PBC::do_command(int code) {
    // The fixed codes are tried first, so a command object registered under one of them is not
    // reached from here. A code known to neither is ignored.
    switch (code) {
    case 51073: show_about(about_info()); return;
    case 51075: open_help_page("manual/Intro.html"); return;
    case 51076: open_help_page("manual/Contents.html"); return;
    case 51077: open_help_page("manual/Index.html"); return;
    case 51078: open_help_page("tutorial/tutorial.html"); return;
    default: break;
    }
    if (QORAppCommand* c = find_command(code)) c->execute(*this);
}

bool QORApp_PBC::register_command(QORAppCommand* command, int code) {
    // emplace() keeps the earlier entry when the code is taken and then gives false. The map holds
    // plain pointers, so a command must outlive its registration.
    return commands_.emplace(code, command).second;
}

QORAppCommand* QORApp_PBC::find_command(int code) const {
    auto it = commands_.find(code);
    return it == commands_.end() ? nullptr : it->second;
}

int QORApp_PBC::add_menu_item(QORAppCommand* command, const QORString& text, int point) {
    if (next_code_ >= kDynamicCodeBound) return 0;
    // The code is used up even if the insertion fails: an unknown point still returns a fresh
    // code, but no command is registered under it. Zero means that the range is exhausted.
    const int code = next_code_++;
    if (DynamicMenuManager::instance().insert(point, text.c_str(), code, false) && command)
        register_command(command, code);
    return code;
}

int QORApp_PBC::add_menu_separator(int point) {
    if (next_code_ >= kDynamicCodeBound) return 0;
    const int code = next_code_++;
    DynamicMenuManager::instance().insert(point, "", code, true);
    return code;
}

// Only the menu changes. The command stays registered, and the code is not handed out again unless
// initialise() restarts the numbering.
void QORApp_PBC::remove_menu_item(int code) { DynamicMenuManager::instance().remove(code); }

void QORApp_PBC::rename_menu_item(int code, const QORString& text) {
    DynamicMenuManager::instance().rename(code, text.c_str());
}

QORString QORApp_PBC::prefs_path(bool create) {
    // The cached path serves only callers that do not ask for creation; with create set, the
    // folder is checked again each time.
    if (!create && !prefs_path_.is_empty()) return prefs_path_;
    QORString folder = create ? app_prefs_folder(true) : QORString();
    if (folder.is_empty()) {
        // The path is still given when its folder could not be made.
        folder = user_prefs_dir();
        folder.add_path_component(app_name());
    }
    folder.add_path_component(app_name() + ".pref");
    prefs_path_ = folder;
    return prefs_path_;
}

void QORApp_PBC::load_prefs() {
    const QORString path = prefs_path(false);
    if (path.is_empty() || !file_exists(path)) return;
    HeaderIStream in(new FileSource(path.c_str(), FileSource::RegularFileOnly{}), true);
    if (in.error() != 0) return;
    QORObject* ob = in.read_object(QORPrefs::descriptor());
    auto* prefs = dynamic_cast<QORPrefs_PBC*>(ob);
    if (in.error() == 0 && prefs) {
        prefs_.reset(prefs);
    } else if (!in.last_read_was_back_reference()) {
        // Reached on a read error or a wrong type. A back reference names an object the stream has
        // already returned, so it is not deleted here.
        delete ob;
    }
}

QORString QORApp_PBC::exts_mapping_path(bool create) {
    QORString folder;
    if (create) {
        folder = app_prefs_folder(true);
        // Unlike prefs_path(), this gives an empty path when the folder could not be made, and
        // may_quit() then skips the save.
        if (folder.is_empty()) return QORString("");
    } else {
        folder = user_prefs_dir();
        if (folder.is_empty()) return QORString("");
        folder.add_path_component(app_name());
    }
    folder.add_path_component(app_name() + ".exts_to_path_mapping");
    return folder;
}

bool QORApp_PBC::may_quit() {
    const QORString path = exts_mapping_path(true);
    // A mapping that cannot be saved is reported; the program still quits.
    if (mapping_ && !path.is_empty()) save_binary_object_file(path.c_str(), mapping_.get());
    return true;
}

void QORApp_PBC::quit() {
    mapping_.reset();
    fallback_.reset();
}

const AboutInfo& QORApp_PBC::about_info() {
    if (!about_) about_ = std::make_unique<AboutInfo>(AboutInfo{"Kuvra 3.1", __DATE__ " " __TIME__, app_name()});
    return *about_;
}

const QORString& QORApp_PBC::host_name() {
    // A separate flag marks the name as known, so even an empty answer is remembered and not asked
    // for again.
    if (!host_name_known_) {
        host_name_ = computer_name();
        host_name_known_ = true;
    }
    return host_name_;
}

QORString QORApp_PBC::escape_for_url(const QORString& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char* p = text.c_str(); *p; ++p) {
        // Works on bytes, not characters. The unsigned cast keeps c >> 4 within 0 to 15 for bytes
        // above 127: 0xc3 gives hex[12] and hex[3], so "%c3".
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return QORString(out.c_str());
}

void QORApp_PBC::open_web_request(const QORString& action, const QORString& param) {
    const QORString service = defaults_string("KuvraCGIURL", QORString(""));
    // Only a web address is opened: https, or http where the setting says so.
    const std::string base = service.c_str() != nullptr ? service.c_str() : "";
    auto starts = [&](const char* scheme) {
        const std::size_t n = std::strlen(scheme);
        if (base.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(base[i])) != scheme[i]) return false;
        return base[n] != '/' && base.find_first_of(" \"\\<>`{}|^") == std::string::npos;
    };
    if (service.is_empty() || !(starts("https://") || starts("http://"))) {
        alert(QORMessage("chilib/NoWebCGIScript"));
        return;
    }
    QORString request = service;
    request += "?app=";
    request += escape_for_url(task_name());
    request += "&user=";
    request += escape_for_url(user_name());
    request += "&action=";
    request += escape_for_url(action);
    request += "&param=";
    // Escaping keeps a value inside its own field: "1&x=2" becomes "1%26x%3d2" and cannot start
    // another parameter.
    request += escape_for_url(param);
    open_document(request);
}
