// How the generated collections copy, compare, hash, write, read and print the
// types they hold. One traits struct per element type; every family template
// takes its element, key and value behaviour from here.
#pragma once
#include <new>

#include "QORIStream.h"
#include "QOROStream.h"
#include "QORObject.h"
#include "QORString.h"

class ClassDescriptor;

using QORObPtr = QORObject*;
using ClassDescriptorPtr = ClassDescriptor*;

// A shared object with its number of users; the collections neither write nor
// read it, and never delete the object.
struct CountedObjectPtr {
    QORObject* object = nullptr;
    int count = 0;
};

// Stream error for a collection body whose counts cannot be right: a bad object record.
inline constexpr int kCollectionBadRecordError = 9998;

// Marks bad data on a stream unless it already failed (the first error is the one reported).
inline void collection_read_error(QORStream& in) {
    in.set_error_if_none(kCollectionBadRecordError);
}

// Largest element or bucket count a stored collection may claim.
inline constexpr long kCollectionMaxStoredCount = 1L << 24;

template <class T>
struct ElementTraits;

template <>
struct ElementTraits<QORString> {
    static constexpr bool never_equal = false;
    static bool equal(const QORString& a, const QORString& b) { return a == b; }
    static unsigned hash(const QORString& v) { return v.hash(); }
    static int order(const QORString& a, const QORString& b) { return compare_strings(a, b); }
    static void write(QOROStream& out, const QORString& v) { out.store(v); }
    // Read in place: the stream may keep the string's address as a back reference.
    static void read(QORIStream& in, QORString& slot) {
        slot.~QORString();
        ::new (static_cast<void*>(&slot)) QORString(in);
    }
    static void print(QOROStream& out, const QORString& v) { v.print_on(out); }
};

template <>
struct ElementTraits<int> {
    static constexpr bool never_equal = false;
    static bool equal(int a, int b) { return a == b; }
    static unsigned hash(int v) { return static_cast<unsigned>(v); }
    static int order(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static void write(QOROStream& out, int v) { out << v; }
    static void read(QORIStream& in, int& slot) {
        int v = 0;
        in >> v;
        slot = v;
    }
    static void print(QOROStream& out, int v) {
        out << v;
        qor_write_plain(out, " ");
    }
};

// Object pointers are not owned: a flag, then an object reference when set.
// P must be complete where a collection of P* is written or read.
template <class P>
struct ElementTraits<P*> {
    static constexpr bool never_equal = false;
    static bool equal(const P* a, const P* b) { return a == b; }
    static int order(const P*, const P*) { return 0; }
    static void write(QOROStream& out, const P* v) {
        if (v) {
            out << 1;
            out << static_cast<const QORObject*>(v);
        } else {
            out << 0;
        }
    }
    static void read(QORIStream& in, P*& slot) {
        slot = nullptr;
        int flag = 0;
        in >> flag;
        if (flag == 0 || in.error() != 0) return;
        QORObject* ob = in.read_object(QORObject::descriptor());
        if (!ob) return;
        slot = dynamic_cast<P*>(ob);
        // The stream keeps what it read; a wrong class is bad data, not a null.
        if (!slot) collection_read_error(in);
    }
    static void print(QOROStream& out, const P* v) {
        if (!v) {
            qor_write_plain(out, "NULL ");
            return;
        }
        qor_write_plain(out, "Ptr to : ");
        v->print_on(out);
    }
};

// Values that are kept in memory only: written as nothing and read as nothing
// (the slot keeps its default value), so writer and reader always agree; never equal.
template <class T>
struct UnstoredTraits {
    static constexpr bool unstored = true;
    static constexpr bool never_equal = true;
    static bool equal(const T&, const T&) { return false; }
    static int order(const T&, const T&) { return 0; }
    static void write(QOROStream&, const T&) {}
    static void read(QORIStream&, T&) {}
    static void print(QOROStream&, const T&) {}
};

template <>
struct ElementTraits<CountedObjectPtr> : UnstoredTraits<CountedObjectPtr> {};

// Most elements a stored count may claim. Elements stored as nothing cost no
// bytes, so their count cannot be checked against the data: keep it small.
template <class Tr>
constexpr long collection_count_limit() {
    if constexpr (requires { Tr::unstored; }) return 1L << 16;
    return kCollectionMaxStoredCount;
}

// Reads the element count of a stored collection into n: false when the
// stream failed or the count cannot be right (the stream's error is then set).
template <class Tr>
bool read_collection_count(QORIStream& in, int& n) {
    n = 0;
    in >> n;
    if (in.error() != 0) return false;
    if (n < 0 || n > collection_count_limit<Tr>()) {
        collection_read_error(in);
        return false;
    }
    return true;
}
