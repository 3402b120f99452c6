// The registry of image operation implementations and converters: two owning
// lists in registration order, filled once by the library's registration
// functions and read afterwards (lookups may come from any thread).
#include <mutex>

#include "ImageOp.h"
#include "ProgramError.h"
#include "QORLinkedList.h"

// The modules that define these may not be linked in (a library being built
// up); a missing one registers nothing.
[[gnu::weak]] void image_register_operations();
[[gnu::weak]] void image_register_converters();

namespace {
constexpr const char* kSource = "image/image/ops/src/ImageOpRegistry";

class ImageOpRegistry {
public:
    QORLinkedList operation_list{true};
    QORLinkedList converter_list{true};
    std::mutex lock;
};

// Set while the registration functions run, so that their add calls reach the
// registry being built instead of waiting for it.
thread_local ImageOpRegistry* t_filling = nullptr;

ImageOpRegistry& registry() {
    if (t_filling != nullptr) return *t_filling;
    // Never destroyed: lookups may happen during exit.
    static ImageOpRegistry* const r = [] {
        auto* reg = new ImageOpRegistry;
        t_filling = reg;
        if (image_register_operations) image_register_operations();
        if (image_register_converters) image_register_converters();
        t_filling = nullptr;
        return reg;
    }();
    return *r;
}
}  // namespace

void add_operation(ImageOpSignature* signature) {
    if (signature == nullptr) return;
    ImageOpRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.operation_list.append(signature);
}

void add_converter(ImageConverterKey* key) {
    if (key == nullptr) return;
    ImageOpRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.converter_list.append(key);
}

ImageOpImp* find_implementation(const ImageOpSignature& signature) {
    ImageOpRegistry& r = registry();
    const ImageOpSignature* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ListWalker walk(r.operation_list);
        while (walk.next() != nullptr) {
            auto* s = static_cast<const ImageOpSignature*>(walk.current());
            if (s->matches(signature)) {
                found = s;
                break;
            }
        }
    }
    // Entries are never removed, so the signature outlives the lock.
    return found != nullptr ? found->create_implementation() : nullptr;
}

ImageOpImp* find_converter(const QORImageDescriptor& source, const QORImageDescriptor& target) {
    ImageOpRegistry& r = registry();
    const ImageConverterKey* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ListWalker walk(r.converter_list);
        while (walk.next() != nullptr) {
            auto* k = static_cast<const ImageConverterKey*>(walk.current());
            if (k->source().equals(source) && k->target().equals(target)) {
                found = k;
                break;
            }
        }
    }
    return found != nullptr ? found->create_converter(found->target()) : nullptr;
}

ImageOpImp* find_converter(const ImageConverterKey& key) { return find_converter(key.source(), key.target()); }

int registered_operation_count() {
    ImageOpRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.operation_list.count();
}

int registered_converter_count() {
    ImageOpRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.converter_list.count();
}

ImageRegistrar::ImageRegistrar(const ImageOpImp& imp, For what) {
    ImageKeyList keys = imp.keys();
    for (auto& key : keys) {
        if (!key) continue;
        if (what == OPERATION) {
            if (auto* s = dynamic_cast<ImageOpSignature*>(key.get())) {
                key.release();
                add_operation(s);
                continue;
            }
        } else if (auto* k = dynamic_cast<ImageConverterKey*>(key.get())) {
            key.release();
            add_converter(k);
            continue;
        }
        program_error_stream(kSource, __LINE__) << "ImageRegistrar: key of the wrong class ignored\n";
    }
}
