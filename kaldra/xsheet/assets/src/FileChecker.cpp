#include "FileChecker.h"

#include "ClassManager.h"

QOR_DEFINE_CLASS(FileCheckerDescriptor, "ClassDescriptor", -1)

FileChecker::~FileChecker() = default;

bool DefaultFileChecker::resolve(QORString& path) {
    path = "";
    return true;
}

FileCheckerDescriptor::FileCheckerDescriptor(const char* name, const char* base_name, QORReadFunction read_fn,
                                             int version, ClassManager* registry, FileCheckerFactory factory)
    // Joins the registry only once built, so that the registry sees its kind.
    : ClassDescriptor(name, base_name, read_fn, version, nullptr), factory_(factory) {
    if (registry != nullptr) registry->add(this);
}

FileCheckerDescriptor::FileCheckerDescriptor(QORIStream& in) : ClassDescriptor(in) {}

FileCheckerDescriptor::~FileCheckerDescriptor() = default;

void FileCheckerDescriptor::set_read_function(ClassDescriptor* other) {
    ClassDescriptor::set_read_function(other);
    if (auto* live = dynamic_cast<FileCheckerDescriptor*>(other))
        if (factory_ == nullptr) factory_ = live->factory_;
}

FileChecker* FileCheckerDescriptor::make_checker() {
    // Only a registered descriptor may load code; one read from a document never does.
    if (factory_ == nullptr && ClassManager::instance()->inq_descriptor(name()) == this) load_dll();
    return factory_ != nullptr ? factory_() : nullptr;
}
