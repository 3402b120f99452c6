/*
 * Supplies the checker used when no plug-in offers one, and the descriptor that enters a plug-in's
 * factory in a class registry.
 */
#include "FileChecker.h"

#include "ClassManager.h"

QOR_DEFINE_CLASS(FileCheckerDescriptor, "ClassDescriptor", -1)

FileChecker::~FileChecker() = default;

bool DefaultFileChecker::resolve(QORString& path) {
    // The lost path comes in through this argument; emptying it sends LostFileCheck::locate on to
    // its own records.
    path = "";
    return true;
}

FileCheckerDescriptor::FileCheckerDescriptor(const char* name, const char* base_name, QORReadFunction read_fn,
                                             int version, ClassManager* registry, FileCheckerFactory factory)
    : PluginFactoryDescriptor(name, base_name, read_fn, version, factory) {
    if (registry != nullptr) registry->add(this);
}

FileCheckerDescriptor::FileCheckerDescriptor(QORIStream& in) : PluginFactoryDescriptor(in) {}

FileCheckerDescriptor::~FileCheckerDescriptor() = default;

