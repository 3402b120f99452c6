/*
 * Registers the image formats once and answers lookups by class name or file extension. Start-up
 * hands each linked format hook its own registrar, which gathers descriptors privately and then
 * publishes them to the global registry. The lookups run start-up first, so they also work when
 * called during static initialisation. The reader and extension lists are built on first use and
 * then stay fixed, so a reader registered after that does not appear in them.
 */
#include "QORPixmapRegistry.h"

#include <atomic>
#include <mutex>

#include "QORClass.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"

// A format whose source file is not linked leaves its hook undefined: it is then
// skipped rather than failing the link.
[[gnu::weak]] void register_tiff_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_jpeg_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_targa_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_gif_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_ttif_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_mtif_format(PixmapFormatRegistrar& registrar);
[[gnu::weak]] void register_bmp_format(PixmapFormatRegistrar& registrar);

// PixmapFormatRegistrar

PixmapFormatRegistrar::PixmapFormatRegistrar() : registrar_(new (std::nothrow) ClassRegistrar) {}

// The private registry owns no descriptor: after register_all they live on in
// the global one.
PixmapFormatRegistrar::~PixmapFormatRegistrar() { delete registrar_; }

void PixmapFormatRegistrar::add_reader(const char* class_name, std::initializer_list<const char*> extensions,
                                       QORPixmapReaderFactory factory) {
    // The constructor allocates without throwing, so registrar_ can be null; the registration is
    // then dropped silently.
    if (registrar_ == nullptr || class_name == nullptr) return;
    auto* d = new (std::nothrow) QORPixmapReaderDescriptor(class_name, extensions, factory);
    if (d != nullptr) registrar_->add(d);
}

void PixmapFormatRegistrar::add_writer(const char* class_name, QORReadFunction read_fn,
                                       std::initializer_list<const char*> format_names,
                                       QORPixmapWriterFactory factory) {
    if (registrar_ == nullptr || class_name == nullptr) return;
    // The formats live as long as the descriptor that lists them: to the end.
    std::vector<const PWFormat*> formats;
    for (const char* name : format_names) {
        auto* f = new (std::nothrow) PWFormat(name);
        if (f != nullptr) formats.push_back(f);
    }
    // QORPixmapWriterDescriptor walks the array up to a null pointer. The names {"TGA"} therefore
    // become two elements, the format and this end mark.
    formats.push_back(nullptr);
    auto* d = new (std::nothrow) QORPixmapWriterDescriptor(class_name, read_fn, formats.data(), factory);
    if (d != nullptr) registrar_->add(d);
}

void PixmapFormatRegistrar::register_all() {
    if (registrar_ != nullptr) registrar_->register_all();
}

// Start-up

namespace {
// A local static is constructed on first use, which matters because start-up can be reached from
// static initialisers of other files. It is recursive because a hook may call a lookup on the
// thread that already holds it.
std::recursive_mutex& start_up_lock() {
    static std::recursive_mutex lock;
    return lock;
}
// Set once all hooks have run. The release store pairs with the acquire load, so a thread that
// sees true also sees the finished registrations without taking the lock.
std::atomic<bool> g_started{false};
bool g_starting = false;  // guarded by start_up_lock

using Hook = void (*)(PixmapFormatRegistrar&);
}  // namespace

void pixmap_formats_start_up() {
    if (g_started.load(std::memory_order_acquire)) return;
    // Other threads wait here until the hooks are done and then find g_started set. The starting
    // thread can enter again, and g_starting stops it from running the hooks a second time.
    std::lock_guard<std::recursive_mutex> guard(start_up_lock());
    // A hook reaching a lookup from inside the start-up sees what is registered so far.
    if (g_started.load(std::memory_order_relaxed) || g_starting) return;
    g_starting = true;
    const Hook ordered[] = {register_tiff_format, register_jpeg_format, register_targa_format,
                            register_gif_format,  register_ttif_format, register_mtif_format,
                            register_bmp_format};
    for (Hook hook : ordered) {
        // An undefined weak function has a null address, and calling it would crash.
        if (hook == nullptr) continue;
        // Every format gets a registrar of its own.
        PixmapFormatRegistrar registrar;
        hook(registrar);
        registrar.register_all();
    }
    g_starting = false;
    g_started.store(true, std::memory_order_release);
}

namespace {
// Registration happens before main, like every other class's.
[[maybe_unused]] const bool g_registered_at_start_up = (pixmap_formats_start_up(), true);
}  // namespace

// Starts the formats itself, since a caller may run before this file's own static initialiser. An
// unavailable registry gives null.
ClassDescriptor* pixmap_format_class_descriptor(const char* class_name) {
    pixmap_formats_start_up();
    ClassManager* registry = ClassManager::instance();
    return registry != nullptr ? registry->inq_descriptor(QORString(class_name)) : nullptr;
}

// Lookups

const std::vector<QORPixmapReaderDescriptor*>& reader_descriptors() {
    // The initialiser runs once, even with several threads calling. Whatever it finds is final,
    // including the empty list returned when there is no registry.
    static const std::vector<QORPixmapReaderDescriptor*> list = [] {
        pixmap_formats_start_up();
        std::vector<QORPixmapReaderDescriptor*> found;
        ClassManager* registry = ClassManager::instance();
        if (registry == nullptr) return found;
        const QORString kind("QORPixmapReaderDescriptor");
        const int n = registry->count();
        for (int i = 0; i < n; ++i) {
            ClassDescriptor* d = registry->inq_descriptor_at(i);
            if (d == nullptr) continue;
            // This asks for the class of the descriptor object itself, not the class it describes.
            // That is how reader descriptors are told apart from the others in the registry.
            ClassDescriptor* own = d->class_descriptor();
            if (own == nullptr || !own->is_derived_from(kind)) continue;
            if (auto* r = dynamic_cast<QORPixmapReaderDescriptor*>(d)) found.push_back(r);
        }
        return found;
    }();
    return list;
}

const std::vector<const char*>& readable_extensions() {
    static const std::vector<const char*> list = [] {
        std::vector<const char*> all;
        for (QORPixmapReaderDescriptor* d : reader_descriptors()) {
            // Bare character pointers are stored, so the descriptors must keep their strings alive
            // and unchanged. Duplicates are not removed: a reader listing "tga" and "TGA"
            // contributes both.
            for (int i = 0; i < d->extension_count(); ++i) all.push_back(d->extension(i).c_str());
        }
        return all;
    }();
    return list;
}

QORPixmapReader* find_pixmap_reader(const QORString& file_name) {
    const QORString ext = file_name.extension();
    const char* text = ext.c_str();
    // The extension is expected with its dot: "a.tga" gives ".tga" and the search is for "tga". A
    // name without an extension ends here with null.
    if (text[0] != '.') return nullptr;
    const char* wanted = text + 1;
    for (QORPixmapReaderDescriptor* d : reader_descriptors()) {
        // The first descriptor that accepts the extension decides. If its factory yields null, no
        // later reader is tried.
        if (d->accepts_extension(wanted)) return d->make_reader(file_name);
    }
    return nullptr;
}

QORPixmapWriterDescriptor* find_pixmap_writer_descriptor(const char* class_name) {
    // The cast turns both an unknown class and a descriptor of another kind into null.
    return dynamic_cast<QORPixmapWriterDescriptor*>(pixmap_format_class_descriptor(class_name));
}
