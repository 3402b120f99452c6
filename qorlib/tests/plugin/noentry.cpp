// A plug-in core object without its initialisation entry point.
extern "C" __attribute__((visibility("default"))) int noentry_present() { return 1; }
