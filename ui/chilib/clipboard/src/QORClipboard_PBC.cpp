/*
 * Carries objects over the byte clipboard: the class name serves as the format name, so a reader
 * can choose by class before fetching bytes.
 */
#include "QORClipboard_PBC.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ObjectPayload.h"

bool QORClipboard_PBC::put_object(const QORObject& object, void* user) {
    if (put_native(object, user)) return true;
    std::optional<PayloadBytes> payload = write_object_payload(object);
    if (!payload) return false;
    // The cast fits: write_object_payload refuses anything above 256 MiB.
    ByteSpan span(payload->data(), static_cast<int>(payload->size()));
    return put(QORString(object.class_name()), span, user);
}

std::unique_ptr<QORObject> QORClipboard_PBC::get_object(const QORString& class_name, void* user) {
    // The caller takes ownership of a native object.
    if (QORObject* native = get_native(class_name, user)) return std::unique_ptr<QORObject>(native);
    ClassManager* registry = ClassManager::instance();
    if (registry == nullptr) return nullptr;
    const QORStringSet names = formats();
    for (int i = 0; i < names.count(); ++i) {
        const QORString format(names.at(i));
        ClassDescriptor* d = registry->inq_descriptor(format);
        if (d == nullptr || !d->is_derived_from(class_name)) continue;
        std::unique_ptr<ByteBuffer> bytes = get(format, user);
        if (!bytes || bytes->length() <= 0) continue;
        // The length includes the zero byte that get appends; the reader takes one object and does
        // not look at what follows it.
        auto ob = read_object_payload(bytes->data(), static_cast<std::size_t>(bytes->length()), format, class_name);
        if (ob) return ob;
    }
    return nullptr;
}
