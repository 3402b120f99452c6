// Builds the plug-in libraries that are part of the program, in a fixed order,
// when the application tells its start-up listeners. Each plug-in library fills
// its own slot with a factory (register_builtin_plugin), from its own start-up
// or static registration; slots are built in the order below whatever order the
// libraries register in, and empty slots are skipped. The objects built live
// for the process.
#pragma once
#include "StartupListeners.h"

enum class BuiltinPlugin : int {
    VectorLibrary,  // constructed with the flag false
    VectorToolsUiRegistrar,
    InkPaintLibrary,
    InkPaintOpsLibrary,
    SoundUiRegistrar,
    SoundCommandRegistrar,
    register_sound_command,  // a plain call
    ImageArithmeticLibrary,
    ColourCorrectorLibrary,
    colcorrect_register_inspectors,
    FiltersLibrary,
    FiltersUiRegistrar,
    GradientLibrary,
    MultiplaneCameraLibrary,
    MultiplaneCameraUiRegistrar,
    OrderLibrary,
    OrderUiRegistrar,
    PerspectiveLibrary,
    PerspectiveUiRegistrar,
    RegistrationLibrary,
    RegistrationUiRegistrar,
    RippleLibrary,
    RippleUiRegistrar,
    Scene3DNodeLibrary,
    World3DLibrary,
    Count
};

// Builds one slot's object and keeps it for the process; false when it could
// not be made (the following slots are still built).
using BuiltinPluginFactory = bool (*)();

// The slots, one factory each.
class BuiltinPluginTable {
public:
    // The program's table, which the built-in provider builds from.
    static BuiltinPluginTable& instance();

    // Fills an empty slot; false (and nothing changes) when the slot is taken
    // or out of range.
    bool set(BuiltinPlugin slot, BuiltinPluginFactory factory);
    BuiltinPluginFactory at(BuiltinPlugin slot) const;

private:
    BuiltinPluginFactory factories_[static_cast<int>(BuiltinPlugin::Count)] = {};
};

// BuiltinPluginTable::instance().set(slot, factory).
bool register_builtin_plugin(BuiltinPlugin slot, BuiltinPluginFactory factory);

class BuiltinPluginProvider : public StartupListener {
public:
    // The program's provider builds from the program's table.
    explicit BuiltinPluginProvider(const BuiltinPluginTable& table = BuiltinPluginTable::instance());
    // Builds every filled slot in order, once per provider.
    void startup() override;
    // Objects made by the last startup.
    int built() const { return built_; }

private:
    const BuiltinPluginTable* table_;
    bool started_ = false;
    int built_ = 0;
};
