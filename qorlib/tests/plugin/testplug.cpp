// Core object of the loader tests' plug-in: counts its initialisations and keeps
// the class registry it was handed, for the tests to read back.
class ClassManager;

namespace {
int calls = 0;
ClassManager* classes = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) void init_testplug(ClassManager* registry) {
    ++calls;
    classes = registry;
}

extern "C" __attribute__((visibility("default"))) int testplug_calls() { return calls; }

extern "C" __attribute__((visibility("default"))) ClassManager* testplug_classes() { return classes; }
