// A class descriptor carrying a factory of plug-in objects of one kind. A
// descriptor read from a document has none and takes the registered one's; it
// never loads code itself, only the registered descriptor may.
#pragma once
#include "ClassDescriptor.h"
#include "ClassManager.h"

template <class Product>
class PluginFactoryDescriptor : public ClassDescriptor {
public:
    using Factory = Product* (*)();

    explicit PluginFactoryDescriptor(QORIStream& in) : ClassDescriptor(in) {}

    // Takes the other's factory as well.
    void set_read_function(ClassDescriptor* other) override {
        ClassDescriptor::set_read_function(other);
        if (auto* live = dynamic_cast<PluginFactoryDescriptor*>(other))
            if (factory_ == nullptr) factory_ = live->factory_;
    }
    Factory factory() const { return factory_; }

protected:
    // The derived descriptor joins the registry once built, so that the
    // registry sees its kind.
    PluginFactoryDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                            Factory factory)
        : ClassDescriptor(name, base_name, read_fn, version, nullptr), factory_(factory) {}

    // A new object, or null; loads the plug-in first when this is the
    // descriptor registered under its name.
    Product* make() {
        if (factory_ == nullptr && ClassManager::instance()->inq_descriptor(name()) == this) load_dll();
        return factory_ != nullptr ? factory_() : nullptr;
    }

private:
    Factory factory_ = nullptr;
};
