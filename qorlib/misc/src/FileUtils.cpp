#include "FileUtils.h"

#include "DirIterator.h"
#include "ProgramError.h"
#include "QORLinkedList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string native(const QORString& path) { return std::string(path.c_str()); }

// The folder part of a native path: "." when it has none, "/" for a file in the root.
std::string native_folder(const std::string& path) {
    std::string::size_type p = path.find_last_of('/');
    if (p == std::string::npos) {
        return ".";
    }
    return p == 0 ? std::string("/") : path.substr(0, p);
}

std::string native_leaf(const std::string& path) {
    std::string::size_type p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The process umask, read without changing it (umask(2) would race other threads).
mode_t current_umask() {
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The new file beside path that an atomic save writes. mode < 0: keep the old
// file's permission bits, or 0666 less the umask for a new file.
int begin_atomic_save(const std::string& given, int mode, PendingSave& save) {
    save = PendingSave();
    if (given.empty() || given.back() == '/') {
        return given.empty() ? ENOENT : EISDIR;
    }
    // A symbolic link is written through: its target gets the new contents and
    // the link stays.
    std::string path = given;
    struct stat link_stat {};
    if (::lstat(given.c_str(), &link_stat) == 0 && S_ISLNK(link_stat.st_mode)) {
        if (char* target = ::realpath(given.c_str(), nullptr)) {
            path = target;
            std::free(target);
        }
    }
    if (mode < 0) {
        struct stat old_stat {};
        if (::stat(path.c_str(), &old_stat) == 0) {
            mode = static_cast<int>(old_stat.st_mode & 07777);
        } else {
            mode = static_cast<int>(0666 & ~current_umask());
        }
    }
    const std::string folder = native_folder(path);
    std::string leaf = native_leaf(path).substr(0, 40);
    std::string temp = folder + "/." + leaf + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return error;
    }
    save.fd = fd;
    save.temp = temp;
    save.path = path;
    return 0;
}

// Writes a new file beside path and renames it over path.
int save_atomically(const std::string& given, const std::function<bool(int)>& writer, int mode) {
    PendingSave save;
    int result = begin_atomic_save(given, mode, save);
    if (result != 0) {
        return result;
    }
    errno = 0;
    if (!writer(save.fd)) {
        result = errno != 0 ? errno : EIO;
        abort_atomic_save(save);
        return result;
    }
    return commit_atomic_save(save);
}

}  // namespace

int begin_atomic_save(const QORString& path, PendingSave& save) { return begin_atomic_save(native(path), -1, save); }

int commit_atomic_save(PendingSave& save) {
    if (save.temp.empty()) {
        return EINVAL;
    }
    int result = 0;
    const bool flush = UnflushedSaves::flushing();
    if (flush && save.fd >= 0 && ::fsync(save.fd) != 0) {
        result = errno;
    }
    if (save.fd >= 0 && ::close(save.fd) != 0 && result == 0) {
        result = errno;
    }
    save.fd = -1;
    if (result == 0 && ::rename(save.temp.c_str(), save.path.c_str()) != 0) {
        result = errno;
    }
    if (result != 0) {
        abort_atomic_save(save);
        return result;
    }
    if (flush) sync_directory(QORString(native_folder(save.path).c_str()));
    save = PendingSave();
    return 0;
}

namespace {
thread_local int unflushed_depth = 0;
}  // namespace

UnflushedSaves::UnflushedSaves() { ++unflushed_depth; }
UnflushedSaves::~UnflushedSaves() { --unflushed_depth; }
bool UnflushedSaves::flushing() { return unflushed_depth == 0; }

int sync_file(const QORString& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

void abort_atomic_save(PendingSave& save) {
    if (save.fd >= 0) {
        ::close(save.fd);
    }
    if (!save.temp.empty()) {
        ::unlink(save.temp.c_str());
    }
    save = PendingSave();
}

namespace {
}  // namespace

QORString platform_name() { return QORString("LINUX"); }

QORString program_folder() {
    static const QORString folder = [] {
        std::string buffer(256, '\0');
        for (;;) {
            ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0) {
                return QORString(".");
            }
            if (static_cast<std::size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(n));
                break;
            }
            if (buffer.size() >= 65536) {
                return QORString(".");
            }
            buffer.resize(buffer.size() * 2);
        }
        QORString dir = QORString(buffer.c_str()).dir_name();
        return dir.is_empty() ? QORString(".") : dir;
    }();
    return folder;
}

const char* program_folder_text() {
    static const QORString text = program_folder();
    return text.c_str();
}

const char* data_directory() {
    static const QORString folder = [] {
        QORString f = program_folder();
        f.add_path_component("data");
        return f;
    }();
    return folder.c_str();
}

const char* temp_directory() {
    static const QORString folder = [] {
        const char* env = std::getenv("TMPDIR");
        if (env == nullptr || env[0] != '/') {
            return QORString("/tmp");
        }
        std::string dir(env);
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        return QORString(dir.c_str());
    }();
    return folder.c_str();
}

bool file_exists(const QORString& path) { return ::access(path.c_str(), F_OK) == 0; }

bool is_directory(const QORString& path) {
    if (!file_exists(path)) {
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        program_error_stream("\\qorlib\\misc\\src\\file_utilities_WIN32", 141)
            << "GetFileAttributes failed -- returning false\n";
        return false;
    }
    return S_ISDIR(st.st_mode);
}

int access_path(const QORString& path, int mode) {
    int m = mode & (R_OK | W_OK);
    return ::access(path.c_str(), m) == 0 ? 0 : -1;
}

bool inq_file_is_symlink(const QORString& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

QORString qor_replace_symlinks(const QORString& path) {
    if (path.is_empty()) {
        return QORString();
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return QORString();
    }
    QORString result(resolved);
    std::free(resolved);
    return result;
}

bool is_absolute_path(const QORString& path) {
    const char* t = path.c_str();
    if (t[0] == '/') {
        return true;
    }
    if (t[0] == '\\' && t[1] == '\\') {
        return true;
    }
    const bool letter = (t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z');
    return letter && t[1] == ':' && (t[2] == '\\' || t[2] == '/');
}

bool change_directory(const QORString& path) { return ::chdir(path.c_str()) == 0; }

int make_directory(const QORString& path, int mode) {
    // The owner always keeps rwx: a folder without x cannot be entered, which
    // would stop a path of folders at its second level.
    const mode_t m = static_cast<mode_t>((mode & 0755) | 0700);
    if (::mkdir(path.c_str(), m) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int make_directory_path(const QORString& path, int mode) {
    const std::string p = native(path);
    if (p.empty()) {
        return ENOENT;
    }
    std::string::size_type pos = p.find_first_not_of('/');
    int result = 0;
    while (pos != std::string::npos && pos < p.size()) {
        std::string::size_type sep = p.find('/', pos);
        std::string::size_type end = sep == std::string::npos ? p.size() : sep;
        if (end > pos) {
            const QORString prefix(p.substr(0, end).c_str());
            result = make_directory(prefix, mode);
            if (result == EEXIST) {
                result = is_directory(prefix) ? 0 : ENOTDIR;
            }
        }
        if (sep == std::string::npos || (result != 0 && result != EINVAL)) {
            break;
        }
        pos = sep + 1;
    }
    return result;
}

void file_utilities_noop(const QORString&) {}

int open_regular_file(const QORString& path) {
    // Non-blocking, so that a FIFO at the path cannot hang the open.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int copy_file(const QORString& source, const QORString& destination) {
    const int in = open_regular_file(source);
    if (in < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    auto copy_bytes = [in](int out) {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (n == 0) {
                return true;
            }
            if (!write_all(out, buffer, static_cast<std::size_t>(n))) {
                return false;
            }
        }
    };
    int result = save_atomically(native(destination), copy_bytes, static_cast<int>(st.st_mode & 0777));
    ::close(in);
    return result;
}

int file_rename(const QORString& old_path, const QORString& new_path) {
    if (::rename(old_path.c_str(), new_path.c_str()) == 0) {
        return 0;
    }
    if (errno != EXDEV) {
        return errno;
    }
    // Another file system: copy, and remove the original only once the copy is safe.
    int result = copy_file(old_path, new_path);
    if (result != 0) {
        return result;
    }
    return remove_file(old_path);
}

int remove_file(const QORString& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int remove_directory(const QORString& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

int sync_directory(const QORString& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int save_file_atomically(const QORString& path, const std::function<bool(int fd)>& writer) {
    if (!writer) {
        return EINVAL;
    }
    return save_atomically(native(path), writer, -1);
}

int save_file_atomically(const QORString& path, const void* data, std::size_t size) {
    if (data == nullptr && size > 0) {
        return EINVAL;
    }
    return save_atomically(native(path), [&](int fd) { return write_all(fd, data, size); }, -1);
}

bool list_files_with_base_name(const QORString& folder, const QORString& base_name,
                               QORLinkedList& list) {
    const std::string base = native(base_name);
    bool found = false;
    DirIterator it(folder);
    while (it.next()) {
        const char* name = it.name().c_str();
        // Exact text comparison: a base name holding wildcard characters matches
        // only itself.
        if (std::strncmp(name, base.c_str(), base.size()) == 0 &&
            (name[base.size()] == '\0' || name[base.size()] == '.')) {
            list.append(new QORString(name));
            found = true;
        }
    }
    return found && !list.is_empty();
}

bool list_files_with_extension(const QORString& folder, const QORString& extension,
                               QORLinkedList& list) {
    DirIterator it(folder);
    while (it.next()) {
        if (it.name().extension() == extension) {
            list.append(new QORString(it.name()));
        }
    }
    return !list.is_empty();
}
