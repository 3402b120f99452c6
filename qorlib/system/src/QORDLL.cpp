/*
 * Describes plug-in libraries, stores and reads those descriptions through object streams, loads
 * the libraries and tells whether a path lies in a plug-in folder. A QORDLL owns its class
 * manager, name table and name lists, and load() passes the class manager to the entry points of
 * the opened module. The shared list of known libraries is null until init_dll_manager runs and
 * does not own its records; the plug-in folders have a mutex of their own.
 */
#include "QORDLL.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "DArray.h"
#include "DLLModule.h"
#include "Diagnostics.h"
#include "Dict.h"
#include "FileUtils.h"
#include "MessageCatalogue.h"
#include "QORClass.h"
#include "QORStringList.h"
#include "Settings.h"

QOR_DEFINE_CLASS(QORDLLInfo, "QORObject", 55)
QOR_DEFINE_CLASS(QORDLL, "QORObject", 152)
QOR_DEFINE_CLASS(QORDLLUsage, "QORObject", 55)
QOR_DEFINE_CLASS(QORDLLUsageList, "QORObject", 55)

// ---- QORDLLInfo ----

QORDLLInfo::QORDLLInfo() : description("unknown"), notice("unknown"), extra_text("unknown") {}

// Must read the fields in the order in which storer writes them, since the stream carries no field
// names.
QORDLLInfo::QORDLLInfo(QORIStream& in) : QORObject(in) {
    read_string(in, description);
    read_string(in, notice);
    read_string(in, extra_text);
    in >> number;
}

QORDLLInfo::~QORDLLInfo() = default;

void QORDLLInfo::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, description);
    store_string(out, notice);
    store_string(out, extra_text);
    out << number;
}

// ---- QORDLL ----

QORDLL::QORDLL() : extra_names_(new (std::nothrow) QORStringList) {}

QORDLL::QORDLL(QORIStream& in) : QORObject(in), info_(in) {
    const int version = in.version();
    // An object of another class makes the cast yield null, so the member stays empty. After a
    // stream error no further objects are read.
    if (in.error() == 0)
        name_table_ = dynamic_cast<QORStringintDict*>(in.read_object(QORStringintDict::descriptor()));
    if (in.error() == 0) classes_ = dynamic_cast<ClassManager*>(in.read_object(ClassManager::descriptor()));
    // The version limits do not rise with the field order: a version 130 stream holds the
    // dependants flag but neither the ui flag nor the extra names.
    if (version >= 150) {
        int ui = 0;
        in >> ui;
        has_ui_ = ui != 0;
    }
    if (version >= 120) {
        int present = 0;
        in >> present;
        if (present != 0 && in.error() == 0)
            dependants_ = dynamic_cast<QORStringList*>(in.read_object(QORStringList::descriptor()));
    }
    if (version >= 152 && in.error() == 0)
        extra_names_ = dynamic_cast<QORStringList*>(in.read_object(QORStringList::descriptor()));
    // Older streams, stream errors and objects of the wrong class all end here, so after
    // construction extra_names_ is null only if memory ran out.
    if (extra_names_ == nullptr) extra_names_ = new (std::nothrow) QORStringList;
}

QORDLL::~QORDLL() {
    delete classes_;
    delete name_table_;
    delete dependants_;
    delete extra_names_;
}

// Writes the full layout that the read constructor expects from version 152 on. Any change of
// order or fields here needs the same change there, with a version test for streams already
// stored.
void QORDLL::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(info_);
    out << static_cast<const QORObject*>(name_table_);
    out << static_cast<const QORObject*>(classes_);
    out << (has_ui_ ? 1 : 0);
    // The dependants list is preceded by a 1, or replaced by a 0 when there is none, so the reader
    // knows whether to expect an object.
    if (dependants_ != nullptr) {
        out << 1;
        out << static_cast<const QORObject*>(dependants_);
    } else {
        out << 0;
    }
    out << static_cast<const QORObject*>(extra_names_);
}

void QORDLL::set_classes(ClassManager* classes) {
    // The setter takes ownership and deletes the old manager. Without this test, passing in the
    // current one would delete it and keep a dangling pointer; the other setters guard against the
    // same thing.
    if (classes == classes_) return;
    delete classes_;
    classes_ = classes;
}

void QORDLL::set_name_table(QORStringintDict* table) {
    if (table == name_table_) return;
    delete name_table_;
    name_table_ = table;
}

void QORDLL::set_dependants(QORStringList* names) {
    if (names == dependants_) return;
    delete dependants_;
    dependants_ = names;
}

void QORDLL::set_extra_names(QORStringList* names) {
    if (names == extra_names_) return;
    delete extra_names_;
    extra_names_ = names;
}

bool QORDLL::load() {
    // Without a class manager, or once loaded, nothing is done and the current state is the
    // answer, so a repeated call does not run the entry points again.
    if (classes_ == nullptr || loaded_) return loaded_;
    if (dependants_ != nullptr) {
        for (ListIterator it = dependants_->begin(); dependants_->more(it);) {
            QORDLL* dependant = find_dll(dependants_->current(it));
            if (dependant == nullptr) {
                log_event_text(1, "Failed to find dependant DLL .\n");
                return false;
            }
            if (!dependant->loaded() && !dependant->load()) {
                log_event(1, "Failed to load dependant DLL from '%s'.\n", dependant->location().c_str());
                return false;
            }
        }
    }
    DLLModule module(location_);
    if (!module.open()) {
        log_event(1, "Failed to load DLL from '%s'.\n", location_.c_str());
        return false;
    }
    DLLEntryPoint core = module.core_entry();
    // A library without a core entry point counts as failed and is closed again; a missing ui
    // entry point further down is accepted.
    if (core == nullptr) {
        module.close();
        return false;
    }
    const bool debug = defaults_bool(QORString("DebugDLLLoad"), false);
    core(classes_);
    // Set before the ui entry point is tried, so the library counts as loaded with or without a ui
    // part.
    loaded_ = true;
    if (debug) {
        std::fputs(("DLL loaded: " + location_ + ".\n").c_str(), stdout);
        std::fflush(stdout);
    }
    // The module itself is asked for the entry point; has_ui_ plays no part here.
    if (DLLEntryPoint ui = module.ui_entry()) {
        ui(classes_);
        if (debug) {
            std::fputs(("DLL loaded with ui: " + location_ + ".\n").c_str(), stdout);
            std::fflush(stdout);
        }
    }
    // The plug-in's own message files become available by their domain names.
    message_index_folder(location_);
    return loaded_;
}

// ---- QORDLLUsage ----

QORDLLUsage::QORDLLUsage() = default;

QORDLLUsage::QORDLLUsage(QORIStream& in) : QORObject(in), info(in), name(in), names(in) {}

QORDLLUsage::~QORDLLUsage() = default;

void QORDLLUsage::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(info);
    out.store(name);
    out.store(names);
}

// ---- QORDLLUsageList ----

QORDLLUsageList::QORDLLUsageList() : usages_(true) {}

QORDLLUsageList::QORDLLUsageList(QORIStream& in) : QORObject(in), usages_(in) {
    // Later users treat every element as a usage record.
    ListIterator it(usages_);
    while (QORLinkOb* link = it.next()) {
        if (dynamic_cast<QORDLLUsage*>(link->object()) != nullptr) continue;
        QORObject* other = it.remove_current_object();
        // A removed element is no longer the list's to delete, so an owning list's strays must be
        // freed here.
        if (usages_.owns()) delete other;
    }
}

QORDLLUsageList::~QORDLLUsageList() = default;

void QORDLLUsageList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(usages_);
}

// ---- known records and plug-in folders ----

namespace {

// Returns a reference to the pointer so that init_dll_manager can set it.
QORLinkedList*& known_list() {
    static QORLinkedList* list = nullptr;
    return list;
}

struct PluginFolders {
    std::mutex lock;
    std::vector<QORString> folders;
};

// Never destroyed, so the mutex and folders remain usable while the process exits.
PluginFolders& plugin_folders() {
    static PluginFolders* f = new PluginFolders;
    return *f;
}

// The folder is compared with a closing slash so that only whole path components match:
// "/opt/plug" becomes the 10 characters "/opt/plug/", which differ from "/opt/plugi", the start of
// "/opt/plugins/a.so". The folder itself is not inside, because the path must be longer.
bool inside(const QORString& real_path, const QORString& folder) {
    QORString real_folder = qor_replace_symlinks(folder);
    if (real_folder.is_empty() || real_folder.c_str()[0] != '/') return false;
    if (real_folder.c_str()[real_folder.length() - 1] != '/') real_folder.append("/");
    const int n = real_folder.length();
    return real_path.length() > n && QORString(real_path, n) == real_folder;
}

}  // namespace

// Must run before the result of known_dlls() is used; a second call keeps the existing list.
void init_dll_manager() {
    if (known_list() == nullptr) known_list() = new QORLinkedList(false);
}

QORLinkedList* known_dlls() { return known_list(); }

QORDLL* find_dll(const QORString&) { return nullptr; }

void add_plugin_folder(const QORString& folder) {
    PluginFolders& f = plugin_folders();
    std::lock_guard<std::mutex> guard(f.lock);
    f.folders.push_back(folder);
}

void clear_plugin_folders() {
    PluginFolders& f = plugin_folders();
    std::lock_guard<std::mutex> guard(f.lock);
    f.folders.clear();
}

bool is_in_plugin_folder(const QORString& path) {
    const QORString real_path = qor_replace_symlinks(path);
    // Only an absolute path can match; an empty or relative result is refused before any folder is
    // looked at.
    if (real_path.is_empty() || real_path.c_str()[0] != '/') return false;
    // Works on a copy, so that the mutex is not held while settings are read and symlinks
    // resolved.
    std::vector<QORString> folders;
    {
        PluginFolders& f = plugin_folders();
        std::lock_guard<std::mutex> guard(f.lock);
        folders = f.folders;
    }
    const QORString configured = defaults_string(QORString("dll_paths"), QORString(""));
    const char* t = configured.c_str();
    for (const char* start = t;; ++t) {
        // The terminating null also ends an entry, so the last one is not lost: "/a;;/b" adds "/a"
        // and "/b" and skips the empty piece between them.
        if (*t == ';' || *t == '\0') {
            QORString one(start, static_cast<int>(t - start));
            one.trim();
            if (!one.is_empty()) folders.push_back(one);
            if (*t == '\0') break;
            start = t + 1;
        }
    }
    for (const QORString& folder : folders)
        if (inside(real_path, folder)) return true;
    return false;
}
