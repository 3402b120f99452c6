// The cache through which the tile stores reach tiles that live in files: one
// entry per tile file name (a real TIFF file, or a per-tile virtual name of the
// tiled TIFF stores), its pixmap read on demand through the reader registry,
// counted against the object cache's budget and dropped when it trims itself.
// A tile whose pixels changed is written back before it goes: on flush, when
// the cache drops it, or with the entry; a tile that cannot be written stays
// in the cache, still marked for writing.
//
// Eight instances, one per bits per sample (8, 16), dim flag and strip-white
// flag, made on first request and kept for the life of the process. Users
// unlock with ObjectProvider::unlock_object and give references back with
// ObjectProvider::release.
#pragma once
#include "ObjectProvider.h"
#include "QORString.h"

class QORPixmap;

// The object of one entry: the tile's pixels, where they are written and how.
class TileEntry : public QORObject {
public:
    // Takes the pixmap. compression: 0 none, 3 JPEG, any other LZW.
    TileEntry(QORPixmap* pixmap, const QORString& name, int compression, float quality, bool dirty);
    TileEntry(const TileEntry&) = delete;
    TileEntry& operator=(const TileEntry&) = delete;
    // Writes a dirty tile first (reported on the program-error stream when that fails).
    ~TileEntry() override;

    // Writes a dirty tile to its name: through the tile writers for ".tt" and
    // ".mt" names, else as an image file. True when it is clean now; a failed
    // write leaves it dirty.
    bool write();

    QORPixmap* pixmap() const { return pixmap_; }
    // The previous pixmap, now the caller's.
    QORPixmap* take_pixmap(QORPixmap* replacement);
    const QORString& name() const { return name_; }
    int compression() const { return compression_; }
    float quality() const { return quality_; }
    bool is_dirty() const { return dirty_; }
    void set_dirty(bool dirty) { dirty_ = dirty; }
    void set_compression(int compression, float quality) {
        compression_ = compression;
        quality_ = quality;
    }

private:
    QORPixmap* pixmap_;  // owned
    QORString name_;
    int compression_;
    float quality_;
    bool dirty_;
};

class TileProvider : public ObjectProvider {
public:
    // Null for bits per sample other than 8 and 16.
    static TileProvider* instance(int bits_per_sample, bool dim, bool strip_white);

    int bits_per_sample() const { return bits_per_sample_; }
    bool dim() const { return dim_; }
    bool strip_white() const { return strip_white_; }

    // The entry of the file name, made when absent, with one more reference.
    int acquire(const QORString& file_name);
    // Puts pixels that exist only in memory under a file name (taking the
    // pixmap), marked to be written, and locks the entry once. An entry of that
    // name that already holds pixels gets the new ones in their place.
    int store(QORPixmap* pixmap, const QORString& file_name, int compression, float quality);
    // Locks the entry, loading the tile when needed; null for a bad handle.
    QORPixmap* pixmap(int handle);
    // The same, and marks the entry to be written back.
    QORPixmap* pixmap_for_write(int handle);
    // Gives the entry new pixels (taking them), marks it to be written back and
    // returns the previous pixels, now the caller's; the lock it takes is ended.
    QORPixmap* replace(int handle, QORPixmap* pixmap);
    // Writes a dirty entry; true when it holds no object or is clean now.
    bool flush(int handle);

    QORObject* create_object(ProviderEntry& entry) override;
    // A dirty tile is written before it is dropped; one that cannot be written stays.
    void discard_object(QORObject*& object) override;

private:
    TileProvider(int bits_per_sample, bool dim, bool strip_white);
    TileEntry* entry_object(int handle);

    int bits_per_sample_;
    bool dim_;
    bool strip_white_;
    TileEntry* pending_ = nullptr;  // owned until an object creation takes it
};
