// The system's view of the file system: the program, data and temporary folders,
// existence and access tests, directory creation, listings by base name or
// extension, and file copy, rename, removal and atomic saving.
// Paths are native: "/" separates components.
#pragma once
#include "QORString.h"

#include <cstddef>
#include <functional>
#include <string>

class QORLinkedList;

// Folders (computed once, kept for the life of the process).
QORString platform_name();               // "LINUX"
QORString program_folder();              // folder of the running program; "." when unknown
const char* program_folder_text();
const char* data_directory();            // program folder + "/data"
const char* temp_directory();            // $TMPDIR when set and absolute, else "/tmp"

// Tests.
bool file_exists(const QORString& path);
bool is_directory(const QORString& path);
// access(2) with the execute bit dropped from the mode: 0 when granted, -1 otherwise.
int access_path(const QORString& path, int mode);
bool inq_file_is_symlink(const QORString& path);
// The path with every symbolic link resolved; a null string when it cannot be resolved.
QORString qor_replace_symlinks(const QORString& path);
// True for "/..." paths, universal "\\host\..." paths and drive paths "X:\" or "X:/".
bool is_absolute_path(const QORString& path);

// Changes. Results are 0 or an errno value.
bool change_directory(const QORString& path);
// Creates one directory. The owner always gets rwx (so the folder can be entered);
// group and others get at most r-x from the mode, less the umask. An existing
// path gives 17 (EEXIST) and is left untouched.
int make_directory(const QORString& path, int mode);
// Creates every missing directory of the path; existing ones count as made.
// An empty path gives 2 (ENOENT).
int make_directory_path(const QORString& path, int mode);
// Hook applied to files just written; nothing to do on this platform.
void file_utilities_noop(const QORString& path);

// Opens path for reading when it is a regular file, never waiting on a FIFO
// or device there: a descriptor, or -1 with errno set (EISDIR for a folder,
// EINVAL for anything else that is no regular file).
int open_regular_file(const QORString& path);
// Copies a regular file's bytes and permission bits; the destination is replaced
// atomically. 0 when copied, 2 when the source is absent, else an errno value.
int copy_file(const QORString& source, const QORString& destination);
// rename(2); across file systems a copy followed by removal of the source.
int file_rename(const QORString& old_path, const QORString& new_path);
int remove_file(const QORString& path);       // a file (not a directory)
int remove_directory(const QORString& path);  // an empty directory
// Flushes a folder's entries to disk (fsync), so that renames and removals in
// it survive a crash.
int sync_directory(const QORString& path);

// Atomic save: the writer receives a descriptor of a new file made with mkstemp in
// the destination's folder and returns true on success. The file is then flushed
// to disk and renamed over the destination. When the writer fails, or any step
// fails, the destination keeps its old contents and the new file is removed.
// A symbolic link at the path is written through (its target is replaced).
// 0 on success; an errno value, or EIO when the writer reported failure.
int save_file_atomically(const QORString& path, const std::function<bool(int fd)>& writer);
int save_file_atomically(const QORString& path, const void* data, std::size_t size);
// The same in steps, for a file written across many calls: begin makes the new
// file (descriptor in fd), commit flushes it and renames it over the path,
// abort (or a failed commit) removes it and leaves the path as it was. Results
// as above; fd is closed by commit and abort, not by the caller.
struct PendingSave {
    int fd = -1;
    std::string temp;
    std::string path;
};
int begin_atomic_save(const QORString& path, PendingSave& save);
int commit_atomic_save(PendingSave& save);
void abort_atomic_save(PendingSave& save);
// Flushes a file's data to disk (fsync). 0 or an errno value.
int sync_file(const QORString& path);

// While one lives, saves on its thread (atomic saves and file sinks) still go
// through a new file and a rename but are not flushed to disk: for files that
// replace nothing a crash could lose, such as a render's frames written into
// its own staging folder. Scopes nest.
class UnflushedSaves {
public:
    UnflushedSaves();
    ~UnflushedSaves();
    UnflushedSaves(const UnflushedSaves&) = delete;
    UnflushedSaves& operator=(const UnflushedSaves&) = delete;
    // Whether saves on this thread are flushed now.
    static bool flushing();
};

// Listings: append QORString names (not full paths) to the list; true when the
// list is not empty afterwards.
// Entries named exactly base, or base + "." + anything (no wildcard matching:
// the base name is compared as text). False when nothing matched.
bool list_files_with_base_name(const QORString& folder, const QORString& base_name,
                               QORLinkedList& list);
// Entries whose extension (dot included) equals the given one exactly.
bool list_files_with_extension(const QORString& folder, const QORString& extension,
                               QORLinkedList& list);
// The same listing as list_files_with_base_name, in the argument order of its callers.
inline bool list_directory(const QORString& folder, QORLinkedList& list, const QORString& stem) {
    return list_files_with_base_name(folder, stem, list);
}
