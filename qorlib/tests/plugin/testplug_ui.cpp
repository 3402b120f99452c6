// Interface object of the loader tests' plug-in.
class ClassManager;

namespace {
// Internal to this object file: this count and the registry below stay separate from the
// same-named variables in the plug-in's core object.
int calls = 0;
ClassManager* classes = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) void init_testplug_ui(ClassManager* registry) {
    ++calls;
    classes = registry;
}

extern "C" __attribute__((visibility("default"))) int testplug_ui_calls() { return calls; }

extern "C" __attribute__((visibility("default"))) ClassManager* testplug_ui_classes() { return classes; }
