// Reading object references under the ownership they will have: an owned one
// must be an object read here (a back reference already has an owner), and a
// borrowed one must be an object read before. Anything else is bad data: the
// stream gets its error and a stray object read here is freed.
#pragma once
#include <memory>

#include "QORClass.h"
#include "QORStream.h"

// ob as a T, or null when it is not one. Most objects read are of exactly the
// class asked for: one compare of descriptors settles those (a class without a
// descriptor of its own still derives from the class whose descriptor it
// answers), the rest go through dynamic_cast.
template <class T>
T* read_cast(QORObject* ob) {
    if (ob != nullptr && ob->class_descriptor() == T::descriptor()) return static_cast<T*>(ob);
    return dynamic_cast<T*>(ob);
}

template <class T>
T* read_owned(QORIStream& in) {
    QORObject* ob = in.read_object(T::descriptor());
    if (ob == nullptr) return nullptr;
    if (in.last_read_was_back_reference()) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return nullptr;
    }
    T* typed = read_cast<T>(ob);
    if (typed == nullptr) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        delete ob;
    }
    return typed;
}

template <class T>
T* read_borrowed(QORIStream& in) {
    QORObject* ob = in.read_object(T::descriptor());
    if (ob == nullptr) return nullptr;
    if (!in.last_read_was_back_reference()) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        delete ob;
        return nullptr;
    }
    T* typed = read_cast<T>(ob);
    if (typed == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return typed;
}

// read_owned into a unique_ptr; a null reference is bad data too unless null_ok.
template <class T>
std::unique_ptr<T> read_owned_unique(QORIStream& in, bool null_ok = true) {
    const bool clean = in.error() == 0;
    std::unique_ptr<T> ob(read_owned<T>(in));
    if (ob == nullptr && !null_ok && clean) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return ob;
}

// What read_value does with the object the stream answered.
template <class T>
T* take_value(QORIStream& in, QORObject* ob, std::unique_ptr<QORObject>& keep) {
    if (ob == nullptr) return nullptr;
    const bool shared = in.last_read_was_back_reference();
    T* typed = read_cast<T>(ob);
    if (typed == nullptr) {
        if (!shared) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return nullptr;
    }
    if (!shared) keep.reset(ob);
    return typed;
}

// An object whose value the reader copies, read here or before: one read here
// goes into keep (later back references may name it), a back reference stays
// its owner's. Null for none; a wrong class is bad data.
template <class T>
T* read_value(QORIStream& in, std::unique_ptr<QORObject>& keep) {
    return take_value<T>(in, in.read_object(T::descriptor()), keep);
}

// read_value into storage for one T: a new object of exactly class T is built
// there (in_place: the caller destroys it), anything else is read as
// read_value reads it.
template <class T>
T* read_value_at(QORIStream& in, void* storage, std::unique_ptr<QORObject>& keep, bool& in_place) {
    QORObject* ob = in.read_object_into(
        T::descriptor(), storage, [](void* at, QORIStream& s) -> QORObject* { return ::new (at) T(s); }, in_place);
    if (in_place) return static_cast<T*>(ob);
    return take_value<T>(in, ob, keep);
}
