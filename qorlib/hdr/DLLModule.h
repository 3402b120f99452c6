// The loader of one plug-in's shared objects: the core <name>.so and, when the
// program runs with its user interface, the interface <name>_ui.so, both in the
// plug-in's folder (whose last component, less any extension, is the name).
// Nothing is opened outside the configured plug-in folders. Discarding the
// loader does not unload what it opened: plug-in code stays for the process.
#pragma once
#include "QORString.h"

class ClassManager;

using DLLEntryPoint = void (*)(ClassManager* classes);

class DLLModule {
public:
    explicit DLLModule(const QORString& location);
    DLLModule(const DLLModule&) = delete;
    DLLModule& operator=(const DLLModule&) = delete;
    ~DLLModule() = default;

    QORString name() const;
    QORString core_path() const;
    QORString ui_path() const;
    bool core_exists() const;
    bool ui_exists() const;

    // Opens the core (closing any open one first) and, when interactive and
    // present, the interface object; whether the core is open.
    bool open();
    void close();
    // init_<name> of the core, or null.
    DLLEntryPoint core_entry() const;
    // init_<name>_ui of the interface object, or null when it is not open.
    DLLEntryPoint ui_entry() const;

private:
    QORString location_;
    void* core_ = nullptr;
    void* ui_ = nullptr;
};
