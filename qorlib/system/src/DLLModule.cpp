#include "DLLModule.h"

#include <dlfcn.h>

#include "FileUtils.h"
#include "ProcessEnv.h"
#include "QORDLL.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The location without separators at its end, so that its leaf is the folder.
QORString folder_of(const QORString& location) {
    const char* t = location.c_str();
    int n = location.length();
    while (n > 1 && is_separator(t[n - 1])) --n;
    return QORString(t, n);
}

// Opens a shared object only by its resolved absolute path, and only inside a
// plug-in folder: never a bare name searched along the library path.
void* open_library(const QORString& path) {
    if (!is_in_plugin_folder(path)) return nullptr;
    const QORString resolved = qor_replace_symlinks(path);
    if (resolved.is_empty() || resolved.c_str()[0] != '/') return nullptr;
    return ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
}

DLLEntryPoint entry_of(void* handle, const QORString& symbol) {
    if (handle == nullptr) return nullptr;
    // Object and function pointers share a representation on this platform.
    return reinterpret_cast<DLLEntryPoint>(::dlsym(handle, symbol.c_str()));
}

}  // namespace

DLLModule::DLLModule(const QORString& location) : location_(folder_of(location)) {}

QORString DLLModule::name() const {
    QORString leaf = location_.leaf_name();
    leaf.replace_extension(QORString());
    return leaf;
}

QORString DLLModule::core_path() const {
    QORString path = location_;
    path.add_path_component(name() + ".so");
    return path;
}

QORString DLLModule::ui_path() const {
    QORString path = location_;
    path.add_path_component(name() + "_ui.so");
    return path;
}

bool DLLModule::core_exists() const { return file_exists(core_path()); }

bool DLLModule::ui_exists() const { return file_exists(ui_path()); }

bool DLLModule::open() {
    if (core_ != nullptr) close();
    const QORString leaf = name();
    if (leaf.is_empty() || leaf == "." || leaf == "..") return false;
    core_ = open_library(core_path());
    if (core_ != nullptr && is_interactive() && ui_exists()) ui_ = open_library(ui_path());
    return core_ != nullptr;
}

void DLLModule::close() {
    if (ui_ != nullptr) ::dlclose(ui_);
    if (core_ != nullptr) ::dlclose(core_);
    ui_ = nullptr;
    core_ = nullptr;
}

DLLEntryPoint DLLModule::core_entry() const { return entry_of(core_, "init_" + name()); }

DLLEntryPoint DLLModule::ui_entry() const { return entry_of(ui_, "init_" + name() + "_ui"); }
