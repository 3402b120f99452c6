// Root of the system's own classes: identity by class name, is-a tests,
// copying, hashing, printing and streaming through registered descriptors.
#pragma once

class QORIStream;
class QOROStream;
class QORObject;
class ClassDescriptor;
class ClassManager;

using QORReadFunction = QORObject* (*)(QORIStream&);

class QORObject {
public:
    QORObject() = default;
    QORObject(const QORObject&) = default;
    QORObject& operator=(const QORObject&) = default;
    // Read constructor: enters the new object in the stream's back-reference table.
    explicit QORObject(QORIStream& in);

    virtual void storer(QOROStream& out) const;
    virtual const char* class_name() const;
    virtual bool flag_not(bool b) const;
    virtual ClassDescriptor* class_descriptor() const;
    virtual void store_class_name(QOROStream& out) const;
    virtual ~QORObject();
    virtual void spare_hook();
    virtual QORObject* copy() const;
    virtual unsigned hash() const;
    virtual void print_on(QOROStream& out) const;
    virtual bool is_equal(const QORObject* other) const;
    virtual void update();
    virtual void spare_hook_with_argument(void* arg);

    bool is_class(const char* name) const;
    bool is_a(const char* name) const;

    static ClassDescriptor* descriptor();
    static QORObject* read_function(QORIStream& in);
};

// Members every registered class carries. Put QOR_DECLARE_CLASS(X) in the class
// body and QOR_DEFINE_CLASS(X, "Base", version) (or QOR_DEFINE_ABSTRACT_CLASS) in
// one source file. The descriptor is built on first use and forced at start-up by
// a static initialiser, so registration never depends on initialiser order.
#define QOR_DECLARE_CLASS(X)                                                  \
public:                                                                        \
    static ClassDescriptor* descriptor();                                      \
    static QORObject* read_function(QORIStream& in);                          \
    const char* class_name() const override;                                   \
    bool flag_not(bool b) const override { return !b; }                        \
    ClassDescriptor* class_descriptor() const override { return X::descriptor(); } \
    void store_class_name(QOROStream& out) const override;                     \
private:

#define QOR_DEFINE_CLASS_WITH(X, NAME, BASE, VERSION, READFN)                 \
    ClassDescriptor* X::descriptor() {                                         \
        static ClassDescriptor* d = new ClassDescriptor(                       \
            NAME, BASE, READFN, VERSION, ClassManager::instance());            \
        return d;                                                              \
    }                                                                          \
    const char* X::class_name() const { return NAME; }                         \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, NAME); } \
    namespace { [[maybe_unused]] ClassDescriptor* const qor_registered_##X = X::descriptor(); }

#define QOR_DEFINE_CLASS_NAMED(X, NAME, BASE, VERSION)                        \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    QOR_DEFINE_CLASS_WITH(X, NAME, BASE, VERSION, &X::read_function)

#define QOR_DEFINE_CLASS(X, BASE, VERSION) QOR_DEFINE_CLASS_NAMED(X, #X, BASE, VERSION)

#define QOR_DEFINE_ABSTRACT_CLASS(X, BASE, VERSION)                           \
    QORObject* X::read_function(QORIStream&) { return nullptr; }              \
    QOR_DEFINE_CLASS_WITH(X, #X, BASE, VERSION, nullptr)

// Plain-text write of the output stream (no encoding, no length).
void qor_write_plain(QOROStream& out, const char* text);
