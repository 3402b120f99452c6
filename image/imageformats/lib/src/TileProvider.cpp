/*
 * Caches image tiles by file name on top of ObjectProvider, with one shared provider for each
 * combination of settings. A tile enters either by being loaded in create_object or by being
 * handed to store, which passes it to create_object through pending_. A TileEntry owns its pixmap
 * and remembers whether it is dirty; dirty tiles are written on flush, on discard or, as a last
 * resort, in the entry's destructor. The cache lock must be held while pending_ is set, or the
 * tile could end up under another name.
 */
#include "TileProvider.h"

#include <memory>
#include <new>

#include "MtifWriter.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "TtifWriter.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/TileProvider";

// Through the tile writers for the tiled stores' virtual names, else as an image file.
bool write_tile(QORPixmap* pixmap, const QORString& name, int compression, float quality, int flag) {
    if (pixmap == nullptr) return false;
    const QORString ext = name.extension();
    std::unique_ptr<QORPixmapWriter> writer;
    if (ext == ".tt") writer.reset(new (std::nothrow) TtifWriter(compression, quality, 0));
    if (ext == ".mt") writer.reset(new (std::nothrow) MtifWriter(compression, quality, 0));
    if (ext == ".tt" || ext == ".mt") return writer && writer->write_pixmap(name, pixmap);
    return pixmap->write_file(name.c_str(), compression, quality, flag);
}

}  // namespace

// ---- TileEntry ----

TileEntry::TileEntry(QORPixmap* pixmap, const QORString& name, int compression, float quality, bool dirty)
    : pixmap_(pixmap), name_(name), compression_(compression), quality_(quality), dirty_(dirty) {}

TileEntry::~TileEntry() {
    // The last chance to save the pixels. A failure can only be reported, as the pixmap is deleted
    // either way.
    if (dirty_ && !write_tile(pixmap_, name_, compression_, quality_, 1)) {
        program_error_stream(kSource, __LINE__) << "Tile " << name_.c_str() << " could not be written\n";
    }
    delete pixmap_;
}

// A clean entry succeeds without touching the file. The dirty mark is cleared only after a
// successful write, so a failed one can be tried again.
bool TileEntry::write() {
    if (!dirty_) return true;
    if (!write_tile(pixmap_, name_, compression_, quality_, 0)) return false;
    dirty_ = false;
    return true;
}

// The caller becomes the owner of the returned pixmap, and the entry owns the replacement.
QORPixmap* TileEntry::take_pixmap(QORPixmap* replacement) {
    QORPixmap* old = pixmap_;
    pixmap_ = replacement;
    return old;
}

// ---- TileProvider ----

TileProvider::TileProvider(int bits_per_sample, bool dim, bool strip_white)
    : bits_per_sample_(bits_per_sample), dim_(dim), strip_white_(strip_white) {}

TileProvider* TileProvider::instance(int bits_per_sample, bool dim, bool strip_white) {
    if (bits_per_sample != 8 && bits_per_sample != 16) return nullptr;
    // Kept to the end: tiles still dirty at exit are not written from static destructors.
    static TileProvider* instances[8] = {};
    // Gives each combination its own slot from 0 to 7: 16 bits with dim and without strip_white is
    // 4 + 2 + 0 = 6.
    const int index = (bits_per_sample == 16 ? 4 : 0) + (dim ? 2 : 0) + (strip_white ? 1 : 0);
    std::lock_guard<std::recursive_mutex> guard(cache_lock());
    if (instances[index] == nullptr) instances[index] = new (std::nothrow) TileProvider(bits_per_sample, dim, strip_white);
    return instances[index];
}

int TileProvider::acquire(const QORString& file_name) {
    return ObjectProvider::acquire(ObjectProviderID(file_name.length(), file_name.c_str()));
}

// Locks the object and does not unlock it; replace and flush do that themselves when finished. The
// result is null if there is no object or it is not a TileEntry.
TileEntry* TileProvider::entry_object(int handle) {
    return dynamic_cast<TileEntry*>(lock_object(handle));
}

// Takes over the pixmap on every path, deleting it if it cannot be cached. The tile is locked on
// the way and not unlocked before the return.
int TileProvider::store(QORPixmap* pixmap, const QORString& file_name, int compression, float quality) {
    std::lock_guard<std::recursive_mutex> guard(cache_lock());
    const int handle = acquire(file_name);
    if (handle < 0) {
        delete pixmap;
        return handle;
    }
    if (has_object(handle)) {
        // The name is cached already: its entry takes the new pixels.
        TileEntry* entry = entry_object(handle);
        if (entry != nullptr) {
            delete entry->take_pixmap(pixmap);
            entry->set_compression(compression, quality);
            entry->set_dirty(true);
        } else {
            delete pixmap;
        }
        return handle;
    }
    delete pending_;
    // Marked dirty because these pixels have not been written under this name. The lock_object
    // call below makes the provider ask create_object for the object, which picks up pending_.
    pending_ = new (std::nothrow) TileEntry(pixmap, file_name, compression, quality, true);
    if (pending_ == nullptr) {
        delete pixmap;
        release(handle);
        return -1;
    }
    lock_object(handle);
    // Not taken (no memory for the entry): nothing may reach another name.
    delete pending_;
    pending_ = nullptr;
    return handle;
}

QORObject* TileProvider::create_object(ProviderEntry& entry) {
    // The tile handed over by store is used without looking at the key. Clearing pending_ passes
    // ownership on, so the delete in store then finds null.
    if (pending_ != nullptr) {
        TileEntry* taken = pending_;
        pending_ = nullptr;
        return taken;
    }
    const QORString name = key_text(entry.key());
    QORPixmapReader* reader = find_pixmap_reader(name);
    auto* pixmap = new (std::nothrow)
        QORPixmap(reader, true, &entry, bits_per_sample_ == 16 ? 2 : 1, dim_, false);
    if (pixmap == nullptr) {
        // No pixmap exists to take the reader over, so it is freed here.
        delete reader;
        return nullptr;
    }
    // A pixmap that failed to load is reported but still cached, so callers can receive one that
    // is not loaded.
    if (!pixmap->is_loaded()) {
        program_error_stream(kSource, __LINE__) << "TileProvider called new QORPixmap(" << name.c_str() << ") ";
        program_error_stream(kSource, __LINE__) << "and got an invalid pixmap\n";
        program_error_stream(kSource, __LINE__) << "QORPixmap: " << pixmap->width() << "x" << pixmap->height();
        program_error_stream(kSource, __LINE__) << " type " << pixmap->type() << "\n";
    }
    // Starts clean, since the pixels came from the file. If the tile is changed later, it is
    // written with compression 0 and quality 0 unless store sets others.
    auto* made = new (std::nothrow) TileEntry(pixmap, name, 0, 0.0f, false);
    if (made == nullptr) delete pixmap;
    return made;
}

// The reference tells the caller the outcome: null means the object is gone, unchanged means it
// was kept because its pixels could not be written.
void TileProvider::discard_object(QORObject*& object) {
    auto* entry = dynamic_cast<TileEntry*>(object);
    if (entry != nullptr && !entry->write()) return;  // kept, still dirty
    // A successful write left the entry clean, so its destructor does not write a second time.
    QORObject* dropped = object;
    object = nullptr;
    delete dropped;
}

QORPixmap* TileProvider::pixmap(int handle) {
    TileEntry* entry = entry_object(handle);
    return entry != nullptr ? entry->pixmap() : nullptr;
}

// Marks the tile dirty before the caller has changed anything, so it will be written even if no
// change follows.
QORPixmap* TileProvider::pixmap_for_write(int handle) {
    TileEntry* entry = entry_object(handle);
    if (entry == nullptr) return nullptr;
    entry->set_dirty(true);
    return entry->pixmap();
}

// Takes over the new pixmap and gives the old one to the caller, who must delete it. With no
// entry, the new pixmap is deleted and null returned.
QORPixmap* TileProvider::replace(int handle, QORPixmap* pixmap) {
    std::lock_guard<std::recursive_mutex> guard(cache_lock());
    TileEntry* entry = entry_object(handle);
    if (entry == nullptr) {
        delete pixmap;
        return nullptr;
    }
    QORPixmap* old = entry->take_pixmap(pixmap);
    entry->set_dirty(true);
    unlock_object(handle);
    return old;
}

bool TileProvider::flush(int handle) {
    std::lock_guard<std::recursive_mutex> guard(cache_lock());
    // A tile that is not in memory has nothing to write. Asking first avoids loading it from its
    // file just to flush it.
    if (!has_object(handle)) return true;
    TileEntry* entry = entry_object(handle);
    const bool ok = entry == nullptr || entry->write();
    unlock_object(handle);
    return ok;
}
