// The process-wide cache of TIFF files open for the tiled stores and their
// tile readers and writers: read files are shared by path and kept open between
// tile accesses, at most "MaxOpenTiffs" of them (default 2) at once, the idle or
// else the earliest opened being closed to make room; files open for writing
// are shared by path too, never closed by the cache and not counted against
// the cap. Also the per-tile virtual names of the tiled stores and their
// parsers, and a probe for TIFF files holding several tiled levels.
//
// A holder of a read handle tests tiff_handle_is_open before each use of its
// libtiff handle: the cache may have closed the file to make room. A stale
// handle is released as usual and the file opened again with tiff_open_read_new.
#pragma once
#include "QORString.h"

typedef struct tiff TIFF;
class OpenTiffEntry;

// What an open or find hands out: the libtiff handle as it was when the record
// was made, and the cache entry behind it. Every release frees the record.
struct TiffHandle {
    TIFF* tiff = nullptr;
    OpenTiffEntry* entry = nullptr;
};

// The setting "MaxOpenTiffs" (default 2), read anew at every call.
int tiff_max_open();

// Shared read open: the open read entry of that path, else a new one. Null
// when the file cannot be opened as a TIFF or the cap leaves no room.
TiffHandle* tiff_open_read(const QORString& path);
// Always a new read entry, even when one of that path is open.
TiffHandle* tiff_open_read_new(const QORString& path);
// Write open of a new file that replaces path when its last write handle is
// released (until then path keeps what it held). An entry of that path open
// for writing is shared when share is set, else the open fails.
TiffHandle* tiff_open_write(const QORString& path, bool share);
// The entry of that path open for writing, shared; never opens.
TiffHandle* tiff_find_write(const QORString& path);

// Ends one use of a read handle; the last use closes the file and drops the entry.
void tiff_release_read(TiffHandle* handle);
// Ends one use and leaves the file open and idle in the cache.
void tiff_release_read_keep_open(TiffHandle* handle);
// Ends one use of a write handle. The last use completes the file (the
// directory being written, then the rename over the path); false when that
// failed, the path then keeping what it held.
bool tiff_release_write(TiffHandle* handle);

// The handle's entry still has its file open; false for null.
bool tiff_handle_is_open(const TiffHandle* handle);
// Outstanding handles on the handle's entry; 0 for null.
int tiff_handle_use_count(const TiffHandle* handle);
// Files open through the cache: for reading, and for reading and writing together.
int tiff_open_read_count();
int tiff_open_file_count();

// Directories completed in a file open for writing, which is also the index of
// the directory now being written; -1 for null or a read handle.
int tiff_write_directory(const TiffHandle* handle);
// Writes the directory being written and starts the next; false when libtiff
// could not write it.
bool tiff_finish_directory(TiffHandle* handle);

// 0 for a missing file, -1 for one that is no TIFF, 3 (the kind code of a
// multi-level tiled store) for a tiled TIFF with a second directory, else 0.
int tiff_probe_tiled_levels(const QORString& path);

// Tile (x, y) of a level: "<level>_<y>_<x>.tt" inside a .ttif store directory,
// whose level lives in "<level>.tiff" there; "<level>_<y>_<x>.mt" inside a
// .mtif file, whose directory number is the level. These names never exist on disk.
QORString tile_file_name_ttif(const QORString& directory, int level, int x, int y);
QORString tile_file_name_mtif(const QORString& file, int level, int x, int y);
// The part of a tile name before its last separator ("\\" or "/") with the
// level, row and column after it; "" for a name without separator or with a
// number missing (numbers already read stay set).
QORString tile_file_name_split(const QORString& name, int* level, int* row, int* column);
// The same, with "<level>.tiff" added to the part before the separator.
QORString tile_file_name_level_tiff(const QORString& name, int* level, int* row, int* column);

// The quality a JPEG-compressed directory was written with. libtiff keeps the
// quality only in memory (reading it back gives its default), so it is found
// from the luminance quantisation table the directory stores: the quality 1 to
// 100 whose libjpeg table that is. 0 when the directory holds no such table.
int tiff_jpeg_quality(TIFF* tif);
