/*
 * Keeps a process-wide cache of open TIFF files, so that callers asking for one path can share its
 * libtiff handle, and builds and parses the names of single tiles. An open call finds or admits an
 * entry and returns a TiffHandle that counts as one use; the matching release gives the use back.
 * Admitting a read file may close another that still has handles out, so readers check
 * tiff_handle_is_open before touching the TIFF pointer. Write files have their own list and go
 * into place when their last handle is released. One mutex guards the lists, use counts and hint.
 */
#include "TiffUtil.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "FileUtils.h"
#include "ProgramError.h"
#include "Settings.h"
#include "TiffFile.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/TiffUtil";
}

// One file opened through the cache. A write entry writes a new file beside its
// path, renamed over it when the entry is destroyed with nothing failed.
class OpenTiffEntry {
public:
    // The constructor cannot return a failure: admit tests is_open afterwards and drops an entry
    // whose file did not open.
    OpenTiffEntry(const QORString& path, bool for_writing, unsigned serial)
        : path_(path), write_(for_writing), serial_(serial) {
        if (!for_writing) {
            int error = 0;
            file_.open_for_reading(path, &error);
            return;
        }
        if (begin_atomic_save(path, save_) != 0) return;
        // The pending save is aborted at once, because close() returns early for a file that is
        // not open and would leave it behind.
        if (!file_.open_for_writing(save_.fd, path)) abort_atomic_save(save_);
    }
    OpenTiffEntry(const OpenTiffEntry&) = delete;
    OpenTiffEntry& operator=(const OpenTiffEntry&) = delete;
    ~OpenTiffEntry() { close(); }

    // For a write entry: the file completed and in place. True for a read entry.
    bool close() {
        // A second call, such as the destructor's after remove(), finds the file closed and
        // returns the remembered result instead of committing twice.
        if (!file_.is_open()) return finished_ok_;
        if (!write_) {
            file_.close();
            return true;
        }
        // libtiff has to write out its last data before the file takes its final name, so the
        // close comes before the commit. If either fails, the save is aborted and later calls
        // return false too.
        const bool flushed = file_.close();
        if (flushed && commit_atomic_save(save_) == 0) return finished_ok_;
        abort_atomic_save(save_);
        finished_ok_ = false;
        return false;
    }

    const QORString& path() const { return path_; }
    TIFF* tiff() const { return file_.handle(); }
    bool is_open() const { return file_.is_open(); }
    bool for_writing() const { return write_; }
    unsigned serial() const { return serial_; }
    // A new entry starts with the use of the handle that admit makes right after. The count may
    // drop to 0 while a read file stays open for reuse.
    int uses = 1;
    // Doubles as the index of the directory now being written: 0 until the first
    // tiff_finish_directory, then 1, and so on.
    int directories_written = 0;

private:
    QORString path_;
    bool write_;
    unsigned serial_;
    TiffFile file_;
    PendingSave save_;
    bool finished_ok_ = true;
};

namespace {

using EntryList = std::list<std::unique_ptr<OpenTiffEntry>>;

// Owns the entries. Handles hold plain pointers to them, so an entry must stay in one of the three
// lists as long as a handle refers to it.
struct TiffCache {
    std::recursive_mutex lock;
    EntryList read;
    EntryList write;
    // Read entries the cache closed while handles to them were out.
    EntryList closed;
    unsigned open_counter = 0;
    // The read entry tried before the list is searched. It must be cleared before its entry leaves
    // the read list, or tiff_open_read would follow a dangling pointer.
    OpenTiffEntry* hint = nullptr;

    int open_reads() const { return int(read.size()); }

    static TiffCache& get() {
        // Never destroyed: stores destroyed at exit may still release handles.
        static TiffCache* cache = new TiffCache;
        return *cache;
    }

    // Closes one read file to make room: an idle one, else the earliest opened.
    bool evict_one() {
        // Reached when the limit is 0 or less and no file is open; admit then refuses the new
        // file.
        if (read.empty()) return false;
        auto victim = read.end();
        for (auto it = read.begin(); it != read.end(); ++it) {
            if ((*it)->uses <= 0) {
                victim = it;
                break;
            }
            // Without an idle entry the scan ends at the lowest serial: of 7, 4 and 9, all in use,
            // 4 is closed. If 9 were idle, it would be taken instead.
            if (victim == read.end() || (*it)->serial() < (*victim)->serial()) victim = it;
        }
        OpenTiffEntry* entry = victim->get();
        if (hint == entry) hint = nullptr;
        if (entry->uses <= 0) {
            read.erase(victim);
            return true;
        }
        // Handles still point at this entry, so its file is closed but the entry lives on in the
        // closed list. Splicing moves the list node and leaves the entry at its address.
        entry->close();
        closed.splice(closed.end(), read, victim);
        return true;
    }

    // Adds an entry with its first handle, or returns null. With a limit of 2, a third read open
    // first closes one of the two files. Room is made before the open is tried, so a failed open
    // may still have closed another file.
    TiffHandle* admit(EntryList& list, const QORString& path, bool for_writing) {
        // Write files are not counted: a save holds one per level it writes.
        if (!for_writing && open_reads() >= tiff_max_open() && !evict_one()) {
            program_error_stream(kSource, __LINE__) << "Too many open tiff read files\n";
            return nullptr;
        }
        auto entry = std::unique_ptr<OpenTiffEntry>(new (std::nothrow) OpenTiffEntry(path, for_writing, open_counter++));
        if (!entry || !entry->is_open()) return nullptr;
        OpenTiffEntry* e = entry.get();
        list.push_back(std::move(entry));
        return make_handle(e);
    }

    // Wraps a use that is already counted. If the handle cannot be allocated, the use is given
    // back, so the count keeps matching the handles out.
    static TiffHandle* make_handle(OpenTiffEntry* e) {
        auto* h = new (std::nothrow) TiffHandle;
        if (h == nullptr) {
            --e->uses;
            return nullptr;
        }
        // This copy of the pointer goes stale when evict_one closes the file; the state of the
        // file has to be asked through the entry.
        h->tiff = e->tiff();
        h->entry = e;
        return h;
    }

    static TiffHandle* share(OpenTiffEntry* e) {
        ++e->uses;
        return make_handle(e);
    }

    // Closes before erasing, because a destructor could not pass on the result of the commit.
    // False means that e is not in this list, so a caller can try another.
    static bool remove(EntryList& list, OpenTiffEntry* e, bool* completed) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() != e) continue;
            *completed = e->close();
            list.erase(it);
            return true;
        }
        return false;
    }
};

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

// Entries count towards this limit, not distinct paths: tiff_open_read_new can add a second entry
// for a path that is already open.
int tiff_max_open() { return defaults_int(QORString("MaxOpenTiffs"), 2); }

// Tries the hint, then the read list, then a new open, and so also picks up idle files left by
// tiff_release_read_keep_open. Handles from one entry share its TIFF pointer and with it the
// current directory, which another user may have moved.
TiffHandle* tiff_open_read(const QORString& path) {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    if (c.hint != nullptr && c.hint->path() == path) return TiffCache::share(c.hint);
    for (auto& e : c.read) {
        if (e->path() == path) {
            c.hint = e.get();
            return TiffCache::share(e.get());
        }
    }
    TiffHandle* h = c.admit(c.read, path, false);
    if (h != nullptr) c.hint = h->entry;
    return h;
}

// Opens a separate entry even if the path is cached. The hint moves to it, so while the hint
// stands, tiff_open_read shares this entry rather than an older one.
TiffHandle* tiff_open_read_new(const QORString& path) {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    TiffHandle* h = c.admit(c.read, path, false);
    if (h != nullptr) c.hint = h->entry;
    return h;
}

// A path has at most one write entry. Without share, a second open returns null, so two callers
// cannot write into one file unawares.
TiffHandle* tiff_open_write(const QORString& path, bool share) {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    for (auto& e : c.write) {
        if (e->path() == path) return share ? TiffCache::share(e.get()) : nullptr;
    }
    return c.admit(c.write, path, true);
}

// Counts as a use like an open does, so the handle needs its own tiff_release_write.
TiffHandle* tiff_find_write(const QORString& path) {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    for (auto& e : c.write) {
        if (e->path() == path) return TiffCache::share(e.get());
    }
    return nullptr;
}

void tiff_release_read(TiffHandle* handle) {
    if (handle == nullptr) return;
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    OpenTiffEntry* e = handle->entry;
    delete handle;
    if (e == nullptr) return;
    // Cleared even while other handles remain; the next open then finds the entry by searching the
    // list.
    if (c.hint == e) c.hint = nullptr;
    if (--e->uses > 0) return;
    bool completed = true;
    // A stale handle's entry sits on the closed list; releasing it frees it.
    if (!TiffCache::remove(c.read, e, &completed)) TiffCache::remove(c.closed, e, &completed);
}

// Leaves the file open in the read list, where tiff_open_read can share it again and evict_one
// prefers it once it has no uses.
void tiff_release_read_keep_open(TiffHandle* handle) {
    if (handle == nullptr) return;
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    OpenTiffEntry* e = handle->entry;
    delete handle;
    if (e == nullptr) return;
    if (e->uses > 0) --e->uses;
    // A file the cache closed meanwhile cannot stay open: drop it once unused.
    bool completed = true;
    if (e->uses <= 0 && !e->is_open()) TiffCache::remove(c.closed, e, &completed);
}

// True while other handles remain, since nothing has been committed yet. The last release closes
// and commits the file, and its result tells whether the file is in place.
bool tiff_release_write(TiffHandle* handle) {
    if (handle == nullptr) return true;
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    OpenTiffEntry* e = handle->entry;
    delete handle;
    if (e == nullptr || --e->uses > 0) return true;
    bool completed = true;
    TiffCache::remove(c.write, e, &completed);
    return completed;
}

bool tiff_handle_is_open(const TiffHandle* handle) {
    if (handle == nullptr || handle->entry == nullptr) return false;
    Guard guard(TiffCache::get().lock);
    return handle->entry->is_open();
}

int tiff_handle_use_count(const TiffHandle* handle) {
    if (handle == nullptr || handle->entry == nullptr) return 0;
    Guard guard(TiffCache::get().lock);
    return handle->entry->uses;
}

int tiff_open_read_count() {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    return c.open_reads();
}

int tiff_open_file_count() {
    TiffCache& c = TiffCache::get();
    Guard guard(c.lock);
    // The closed list is left out because its entries no longer hold an open file.
    return c.open_reads() + int(c.write.size());
}

int tiff_write_directory(const TiffHandle* handle) {
    if (handle == nullptr || handle->entry == nullptr || !handle->entry->for_writing()) return -1;
    Guard guard(TiffCache::get().lock);
    return handle->entry->directories_written;
}

bool tiff_finish_directory(TiffHandle* handle) {
    if (handle == nullptr || handle->entry == nullptr || !handle->entry->for_writing()) return false;
    Guard guard(TiffCache::get().lock);
    OpenTiffEntry* e = handle->entry;
    // The count moves on after libtiff has written the directory, so a failure leaves the index
    // unchanged.
    if (!e->is_open() || TIFFWriteDirectory(e->tiff()) != 1) return false;
    ++e->directories_written;
    return true;
}

// Opens the file outside the cache, so it neither evicts nor counts. Gives 0 for a missing file or
// one without tiled levels, -1 for one that does not open, and 3 for a tiled file with a second
// directory.
int tiff_probe_tiled_levels(const QORString& path) {
    if (!file_exists(path)) return 0;
    TiffFile file;
    int error = 0;
    if (!file.open_for_reading(path, &error)) return -1;
    const bool levels = TIFFIsTiled(file.handle()) && TIFFSetDirectory(file.handle(), 1);
    return levels ? 3 : 0;
}

// ---- tile names ----

namespace {

// The row comes before the column: level 2, x 5, y 3 with the ending .tt gives 2_3_5.tt.
// tile_file_name_split reads the fields back in the same order.
QORString tile_name(const QORString& container, int level, int x, int y, const char* ending) {
    const std::string leaf = std::to_string(level) + "_" + std::to_string(y) + "_" + std::to_string(x) + ending;
    QORString name(container);
    name.add_path_component(QORString(leaf.c_str()));
    return name;
}

// The run-time library's tokenizer as the names were always split: leading
// delimiters are skipped, a token runs to the next delimiter or the end.
const char* next_token(const char*& p, char delimiter, std::string& token) {
    while (*p == delimiter) ++p;
    if (*p == '\0') return nullptr;
    const char* start = p;
    while (*p != '\0' && *p != delimiter) ++p;
    token.assign(start, p);
    // Steps over the delimiter that ended the token, so the next call can start at the following
    // character with a different delimiter.
    if (*p == delimiter) ++p;
    return start;
}

// atoi's reading, clamped to the int range instead of overflowing.
int to_int(const std::string& text) {
    errno = 0;
    // 99999999999 becomes 2147483647, and text that does not start with a number gives 0.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

QORString tile_file_name_ttif(const QORString& directory, int level, int x, int y) {
    return tile_name(directory, level, x, y, ".tt");
}

QORString tile_file_name_mtif(const QORString& file, int level, int x, int y) {
    return tile_name(file, level, x, y, ".mt");
}

// Splits a/b.tiff/2_3_5.tt into a/b.tiff, level 2, row 3 and column 5. Without a separator or with
// a field missing it returns an empty string, but fields read before the missing one have already
// been stored.
QORString tile_file_name_split(const QORString& name, int* level, int* row, int* column) {
    const std::string text = name.c_str();
    const std::string::size_type cut = text.find_last_of("\\/");
    if (text.empty() || cut == std::string::npos) return QORString("");
    const std::string rest = text.substr(cut + 1);
    const char* p = rest.c_str();
    std::string token;
    int* outputs[] = {level, row, column};
    const char delimiters[] = {'_', '_', '.'};
    for (int i = 0; i < 3; ++i) {
        if (next_token(p, delimiters[i], token) == nullptr) return QORString("");
        if (outputs[i] != nullptr) *outputs[i] = to_int(token);
    }
    return QORString(text.substr(0, cut).c_str());
}

QORString tile_file_name_level_tiff(const QORString& name, int* level, int* row, int* column) {
    // The level is needed for the file name even when the caller passes null: dir/2_3_5.tt becomes
    // dir/2.tiff. Starting from the caller's value leaves it unchanged when the name holds no
    // level.
    int l = level != nullptr ? *level : 0;
    QORString container = tile_file_name_split(name, &l, row, column);
    if (level != nullptr) *level = l;
    if (container.length() == 0) return container;
    container.add_path_component(QORString((std::to_string(l) + ".tiff").c_str()));
    return container;
}
