// The registry of image file readers and writers. Each reader and writer class
// is registered in the class registry under a descriptor of its own kind: a
// reader descriptor carries the file-name extensions its reader accepts and a
// factory making a reader for a file; a writer descriptor carries the writer's
// named output formats (PWFormat, the position is the format index) and a
// factory making a writer for one of them. Lookups walk the class registry.
//
// Formats register from pixmap_formats_start_up, which calls the hooks below in
// the fixed reader order (TIFF, JPEG, Targa, GIF, Ttif, Mtif, BMP). Each format's
// source file defines its hook and registers through the PixmapFormatRegistrar:
//
//     void register_targa_format(PixmapFormatRegistrar& r) {
//         r.add_reader("TargaReader", {"tga", "TGA"}, &new_targa_reader);
//         r.add_writer("TargaWriter", &TargaWriter::read_function, {"TGA"}, &new_targa_writer);
//     }
//
// A reader or writer class puts QOR_DECLARE_CLASS(X) in its body and
// QOR_DEFINE_PIXMAP_READER(X, "X") or QOR_DEFINE_PIXMAP_WRITER(X, "X") in its
// source file (not QOR_DEFINE_CLASS: its descriptor is the one registered here).
// Hooks run during static initialisation: they may use function-local statics
// only, and must not call the lookups below.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "ClassDescriptor.h"
#include "QORObject.h"
#include "QORString.h"

class ClassRegistrar;
class QORPixmap;
class QORPixmapReader;
class QORPixmapWriter;

// Makes a reader bound to one file; null on failure.
using QORPixmapReaderFactory = QORPixmapReader* (*)(const QORString& file_name);
// Makes a writer set up for the format at that index of its list; the second
// argument is 0 from make_writer.
using QORPixmapWriterFactory = QORPixmapWriter* (*)(int format_index, int32_t option);

// One output format of a writer. Only the name means anything to this system;
// what a format does is fixed by its index in the writer's list.
class PWFormat : public QORObject {
    QOR_DECLARE_CLASS(PWFormat)
public:
    explicit PWFormat(const char* name = nullptr);
    explicit PWFormat(QORIStream& in);
    void storer(QOROStream& out) const override;

    const QORString& name() const { return name_; }
    int32_t setting1() const { return setting1_; }
    int32_t setting2() const { return setting2_; }
    double setting3() const { return setting3_; }
    int32_t setting4() const { return setting4_; }
    bool flag() const { return flag_; }

private:
    QORString name_;
    int32_t setting1_ = 0;
    int32_t setting2_ = 0;
    double setting3_ = 0.0;
    int32_t setting4_ = 0;
    bool flag_ = true;
};

class QORPixmapReaderDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(QORPixmapReaderDescriptor)
public:
    // Base "QORPixmapReader", no read function, version -1 (raised to 55), in no
    // registry yet.
    QORPixmapReaderDescriptor(const char* class_name, std::initializer_list<const char*> extensions,
                              QORPixmapReaderFactory factory);
    // The factory stays null: it comes from the live descriptor (take_functions)
    // or from the class's plug-in.
    explicit QORPixmapReaderDescriptor(QORIStream& in);
    ~QORPixmapReaderDescriptor() override;
    void storer(QOROStream& out) const override;

    // The other's read function (through set_read_function), then its factory.
    virtual void take_functions(ClassDescriptor* other);

    int extension_count() const { return static_cast<int>(extensions_.size()); }
    // Without the dot, in registration order; letter case matters.
    const QORString& extension(int i) const { return extensions_[static_cast<size_t>(i)]; }
    bool accepts_extension(const char* extension_without_dot) const;
    QORPixmapReaderFactory factory() const { return factory_; }

    // A new reader for the file (the caller owns it). Without a factory the
    // class's plug-in is asked to load; still without one, a program error and null.
    QORPixmapReader* make_reader(const QORString& file_name);

private:
    std::vector<QORString> extensions_;
    QORPixmapReaderFactory factory_ = nullptr;
};

class QORPixmapWriterDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(QORPixmapWriterDescriptor)
public:
    // Base "QORPixmapWriter", the writer's read constructor as read function,
    // version -1; formats is null-terminated and not owned.
    QORPixmapWriterDescriptor(const char* class_name, QORReadFunction read_fn,
                              const PWFormat* const* formats, QORPixmapWriterFactory factory);
    explicit QORPixmapWriterDescriptor(QORIStream& in);
    ~QORPixmapWriterDescriptor() override;
    void storer(QOROStream& out) const override;

    virtual void take_functions(ClassDescriptor* other);

    int format_count() const { return static_cast<int>(formats_.size()); }
    // Null outside 0 .. format_count() - 1.
    const PWFormat* format(int index) const;
    // The index of the format with that name, or -1.
    int format_index(const char* name) const;
    QORPixmapWriterFactory factory() const { return factory_; }

    // A new writer for the format (the caller owns it); null without a factory
    // or for an index outside the list.
    QORPixmapWriter* make_writer(int format_index) const;

private:
    std::vector<const PWFormat*> formats_;
    std::vector<std::unique_ptr<PWFormat>> owned_formats_;  // read from a stream
    QORPixmapWriterFactory factory_ = nullptr;
};

// What a format's hook registers through: one private class registry per
// format, merged into the global one after the hook returns.
class PixmapFormatRegistrar {
public:
    PixmapFormatRegistrar();
    PixmapFormatRegistrar(const PixmapFormatRegistrar&) = delete;
    PixmapFormatRegistrar& operator=(const PixmapFormatRegistrar&) = delete;
    ~PixmapFormatRegistrar();

    void add_reader(const char* class_name, std::initializer_list<const char*> extensions,
                    QORPixmapReaderFactory factory);
    // The PWFormat objects are built here, once, and live until the program ends.
    void add_writer(const char* class_name, QORReadFunction read_fn,
                    std::initializer_list<const char*> format_names, QORPixmapWriterFactory factory);
    // Merges the private registry into the global one.
    void register_all();

private:
    ClassRegistrar* registrar_;  // owned; the descriptors outlive it
};

// The hooks, one per format, defined in the formats' own source files. A hook
// that no linked file defines is skipped.
void register_tiff_format(PixmapFormatRegistrar& registrar);
void register_jpeg_format(PixmapFormatRegistrar& registrar);
void register_targa_format(PixmapFormatRegistrar& registrar);
void register_gif_format(PixmapFormatRegistrar& registrar);
void register_ttif_format(PixmapFormatRegistrar& registrar);
void register_mtif_format(PixmapFormatRegistrar& registrar);
void register_bmp_format(PixmapFormatRegistrar& registrar);

// Runs the hooks in order, once; later calls return at once. Runs at start-up
// and from the first lookup, whichever comes first.
void pixmap_formats_start_up();

// Every reader descriptor of the class registry, in index order; built on the
// first call and kept (later registrations are not seen).
const std::vector<QORPixmapReaderDescriptor*>& reader_descriptors();
// The extensions of reader_descriptors, in list order and each descriptor's
// order, pointing at the descriptors' strings; built once. File dialogs filter by it.
const std::vector<const char*>& readable_extensions();
// A new reader for the file's extension (exact, letter case included), or null
// when the name has no extension or no reader takes it. The caller owns it.
QORPixmapReader* find_pixmap_reader(const QORString& file_name);
// The writer descriptor registered under that class name ("TiffWriter",
// "TargaWriter", ...), or null.
QORPixmapWriterDescriptor* find_pixmap_writer_descriptor(const char* class_name);

// The class descriptor registered under a reader's or writer's name (running
// the start-up first); used by the macros below.
ClassDescriptor* pixmap_format_class_descriptor(const char* class_name);

#define QOR_DEFINE_PIXMAP_RW_COMMON(X, NAME)                                       \
    ClassDescriptor* X::descriptor() { return pixmap_format_class_descriptor(NAME); } \
    const char* X::class_name() const { return NAME; }                              \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, NAME); }

// A reader: never read from a stream.
#define QOR_DEFINE_PIXMAP_READER(X, NAME)                            \
    QORObject* X::read_function(QORIStream&) { return nullptr; }    \
    QOR_DEFINE_PIXMAP_RW_COMMON(X, NAME)

// A writer: read back through its read constructor X(QORIStream&).
#define QOR_DEFINE_PIXMAP_WRITER(X, NAME)                                              \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    QOR_DEFINE_PIXMAP_RW_COMMON(X, NAME)
