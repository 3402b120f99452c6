/*
 * Gives the root class its defaults: an object equals only itself, hashes by its address, offers
 * no copy and stores nothing. Equality and hash both rest on identity, so they agree until a
 * subclass overrides one of them.
 */
#include "QORClass.h"

#include <cstdint>
#include <cstring>

#include "ReadObjectTracker.h"

QOR_DEFINE_CLASS(QORObject, "", 55)

bool QORObject::flag_not(bool b) const { return !b; }

ClassDescriptor* QORObject::class_descriptor() const { return QORObject::descriptor(); }

QORObject::QORObject(QORIStream& in) {
    // Back references later in the stream must resolve to this object.
    in.register_object(this);
}

// Only while a read is under way on this thread does a death need telling.
QORObject::~QORObject() {
    if (ReadObjectTracker::watching()) ReadObjectTracker::object_destroyed(this);
}

void QORObject::storer(QOROStream&) const {}

void QORObject::spare_hook() {}

// Null tells the caller that the class offers no copy.
QORObject* QORObject::copy() const { return nullptr; }

// On 64-bit platforms the cast drops the upper half of the address, so different objects can share
// a hash; is_equal still tells them apart.
unsigned QORObject::hash() const {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this));
}

void QORObject::print_on(QOROStream& out) const {
    qor_write_plain(out, class_name());
    qor_write_plain(out, " ");
}

bool QORObject::is_equal(const QORObject* other) const { return this == other; }

void QORObject::update() {}

void QORObject::spare_hook_with_argument(void*) {}

// Accepts the exact class only, whereas is_a asks the descriptor about derivation.
bool QORObject::is_class(const char* name) const {
    return name != nullptr && std::strcmp(class_name(), name) == 0;
}

bool QORObject::is_a(const char* name) const {
    ClassDescriptor* d = class_descriptor();
    return d != nullptr && d->is_derived_from(QORString(name));
}

void qor_write_plain(QOROStream& out, const char* text) {
    if (text == nullptr) return;
    out.write(text, static_cast<int>(std::strlen(text)));
}
