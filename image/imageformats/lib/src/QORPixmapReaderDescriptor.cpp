/*
 * Describes pixmap readers and writers to the class registry and creates them on request. A reader
 * descriptor pairs a list of file extensions with a factory, and a writer descriptor pairs a list
 * of PWFormat records with one. Both can be stored to a stream and read back, which restores the
 * lists but not the factory; take_functions copies that from a live descriptor of the same kind.
 * The storer functions and the stream constructors must agree on field order, because the stream
 * carries a bare count followed by that many objects.
 */
#include "QORPixmapRegistry.h"

#include "QORClass.h"
#include "QORPixmapReader.h"
#include "QORPixmapWriter.h"

namespace {
constexpr const char* kSource = "image/imageformats/lib/src/QORPixmapReaderDescriptor";
// More entries than any descriptor has: a count beyond it is a damaged stream.
constexpr int kMaxStoredEntries = 4096;

// Starting from 0 gives a defined result even when the extraction stores nothing.
int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return v;
}

// The count of a stored list, or -1 (stream error set) when it cannot be one.
int read_count(QORIStream& in) {
    const int n = read_int(in);
    if (in.error() != 0) return -1;
    // 0 and 4096 are accepted, while -1 and 4097 are refused. The -1 returned to the callers makes
    // their loops run zero times.
    if (n < 0 || n > kMaxStoredEntries) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return -1;
    }
    return n;
}
}  // namespace

QOR_DEFINE_CLASS(PWFormat, "QORObject", -1)
QOR_DEFINE_CLASS(QORPixmapReaderDescriptor, "ClassDescriptor", -1)
QOR_DEFINE_CLASS(QORPixmapWriterDescriptor, "ClassDescriptor", -1)

// PWFormat

PWFormat::PWFormat(const char* name) : name_(name) {}

// Reads the fields in the order storer writes them. The flag travels as an integer, and any
// nonzero value reads as true.
PWFormat::PWFormat(QORIStream& in) : QORObject(in) {
    read_string(in, name_);
    in >> setting1_ >> setting2_ >> setting3_ >> setting4_;
    flag_ = read_int(in) != 0;
}

void PWFormat::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, name_);
    out << setting1_ << setting2_ << setting3_ << setting4_ << (flag_ ? 1 : 0);
}

// QORPixmapReaderDescriptor

QORPixmapReaderDescriptor::QORPixmapReaderDescriptor(const char* class_name,
                                                     std::initializer_list<const char*> extensions,
                                                     QORPixmapReaderFactory factory)
    : ClassDescriptor(class_name, "QORPixmapReader", nullptr, -1, nullptr), factory_(factory) {
    for (const char* e : extensions) extensions_.emplace_back(e);
}

QORPixmapReaderDescriptor::QORPixmapReaderDescriptor(QORIStream& in) : ClassDescriptor(in) {
    const int n = read_count(in);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        QORObject* ob = in.read_object(QORString::descriptor());
        // Ask this straight after read_object, since it describes the latest read. A back
        // reference yields an object the stream handed out before, so deleting it here would pull
        // it from under its other users.
        const bool shared = in.last_read_was_back_reference();
        if (auto* s = dynamic_cast<QORString*>(ob)) extensions_.push_back(*s);
        // The list took a copy of the string, so a newly read object has no further use, whatever
        // its class turned out to be.
        if (!shared) delete ob;
    }
}

QORPixmapReaderDescriptor::~QORPixmapReaderDescriptor() = default;

void QORPixmapReaderDescriptor::storer(QOROStream& out) const {
    ClassDescriptor::storer(out);
    out << extension_count();
    for (const QORString& e : extensions_) out << static_cast<const QORObject*>(&e);
}

// The factory changes only when the other descriptor is a reader descriptor too; otherwise the
// present one stays.
void QORPixmapReaderDescriptor::take_functions(ClassDescriptor* other) {
    set_read_function(other);
    if (auto* live = dynamic_cast<QORPixmapReaderDescriptor*>(other)) factory_ = live->factory_;
}

bool QORPixmapReaderDescriptor::accepts_extension(const char* extension_without_dot) const {
    for (const QORString& e : extensions_) {
        if (e == extension_without_dot) return true;
    }
    return false;
}

QORPixmapReader* QORPixmapReaderDescriptor::make_reader(const QORString& file_name) {
    // A missing factory gets one attempt at loading. The pointer is tested again afterwards
    // because the load may not have supplied it.
    if (factory_ == nullptr) load_dll();
    if (factory_ == nullptr) {
        program_error_stream(kSource, __LINE__)
            << "Can not make new pixmap reader (null function): " << name().c_str() << ".\n";
        return nullptr;
    }
    return factory_(file_name);
}

// QORPixmapWriterDescriptor

QORPixmapWriterDescriptor::QORPixmapWriterDescriptor(const char* class_name, QORReadFunction read_fn,
                                                     const PWFormat* const* formats,
                                                     QORPixmapWriterFactory factory)
    : ClassDescriptor(class_name, "QORPixmapWriter", read_fn, -1, nullptr), factory_(factory) {
    // Accepts a null array or one ended by a null pointer. The pointers are kept without copying,
    // so the formats must outlive this descriptor.
    for (const PWFormat* const* f = formats; f != nullptr && *f != nullptr; ++f) formats_.push_back(*f);
}

QORPixmapWriterDescriptor::QORPixmapWriterDescriptor(QORIStream& in) : ClassDescriptor(in) {
    const int n = read_count(in);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        QORObject* ob = in.read_object(PWFormat::descriptor());
        const bool shared = in.last_read_was_back_reference();
        auto* f = dynamic_cast<PWFormat*>(ob);
        // An object of another class is skipped, so format_count can end up below the stored count
        // and later formats move down in index.
        if (f == nullptr) {
            if (!shared) delete ob;
            continue;
        }
        formats_.push_back(f);
        // A format created by this read is recorded as owned; one reached by back reference is
        // listed without being owned.
        if (!shared) owned_formats_.emplace_back(f);
    }
}

QORPixmapWriterDescriptor::~QORPixmapWriterDescriptor() = default;

void QORPixmapWriterDescriptor::storer(QOROStream& out) const {
    ClassDescriptor::storer(out);
    out << format_count();
    for (const PWFormat* f : formats_) out << static_cast<const QORObject*>(f);
}

void QORPixmapWriterDescriptor::take_functions(ClassDescriptor* other) {
    set_read_function(other);
    if (auto* live = dynamic_cast<QORPixmapWriterDescriptor*>(other)) factory_ = live->factory_;
}

const PWFormat* QORPixmapWriterDescriptor::format(int index) const {
    if (index < 0 || index >= format_count()) return nullptr;
    return formats_[static_cast<size_t>(index)];
}

int QORPixmapWriterDescriptor::format_index(const char* name) const {
    // The first of several equal names wins. The -1 for an unknown name is refused by format and
    // make_writer, so it can be passed on to them.
    for (int i = 0; i < format_count(); ++i) {
        if (formats_[static_cast<size_t>(i)]->name() == name) return i;
    }
    return -1;
}

QORPixmapWriter* QORPixmapWriterDescriptor::make_writer(int format_index) const {
    // Unlike make_reader, this makes no attempt to load a missing factory and reports nothing; the
    // caller just gets null.
    if (factory_ == nullptr || format_index < 0 || format_index >= format_count()) return nullptr;
    return factory_(format_index, 0);
}
