#include "FrameStaging.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kPrefix[] = ".kaldra-render-";

// ".kaldra-render-<pid>-XXXXXX", as mkdtemp makes it: the pid, or 0 when the
// name is not of that form.
long staging_pid(const char* name) {
    const size_t prefix = sizeof kPrefix - 1;
    if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
    const char* p = name + prefix;
    long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
    if (digits == 0 || *p != '-') return 0;
    ++p;
    for (int i = 0; i < 6; ++i, ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    }
    return *p == '\0' ? pid : 0;
}

// "frame.tif" or "frame.tga", or a further slot's "frame-<n>" of either.
bool frame_name(const char* name, size_t length) {
    if (length < 9 || std::strncmp(name, "frame", 5) != 0) return false;
    const char* ext = name + length - 4;
    if (std::strncmp(ext, ".tif", 4) != 0 && std::strncmp(ext, ".tga", 4) != 0) return false;
    const char* p = name + 5;
    if (p == ext) return true;
    if (*p++ != '-' || p == ext) return false;
    for (; p < ext; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// A frame and the writers' own temporaries of it ("." + name + ".tmp-XXXXXX").
bool staged_name(const char* name) {
    if (frame_name(name, std::strlen(name))) return true;
    if (name[0] != '.') return false;
    const char* tmp = std::strstr(name, ".tmp-");
    return tmp != nullptr && frame_name(name + 1, static_cast<size_t>(tmp - name - 1));
}

// Removes a staging folder that holds nothing but a frame and the writers'
// temporaries of it: those, then the folder. One holding anything else is left
// whole.
bool remove_staging(const std::string& folder) {
    std::vector<std::string> files;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return false;
    bool ours = true;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (!staged_name(e->d_name) || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ours = false;
            break;
        }
        files.push_back(path);
    }
    ::closedir(d);
    if (!ours) return false;
    for (const std::string& f : files) ::unlink(f.c_str());
    return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

FrameStaging::~FrameStaging() {
    if (!folder_.empty()) remove_staging(folder_);
}

bool FrameStaging::open(const std::string& output_folder, bool targa, int slots) {
    std::string name = output_folder + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return false;
    folder_ = name;
    const char* ext = targa ? ".tga" : ".tif";
    frames_.assign(1, folder_ + "/frame" + ext);
    for (int slot = 1; slot < slots; ++slot) frames_.push_back(folder_ + "/frame-" + std::to_string(slot) + ext);
    return true;
}

bool FrameStaging::commit(const std::string& name, int slot) const {
    return ::rename(frames_[slot].c_str(), name.c_str()) == 0;
}

int FrameStaging::sweep(const std::string& output_folder) {
    DIR* d = ::opendir(output_folder.c_str());
    if (d == nullptr) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const long pid = staging_pid(e->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        const std::string path = output_folder + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Only a run that is gone: a pid still in use may be a render writing now.
        const bool gone = pid > 0x7fffffffL || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (!gone) continue;
        if (remove_staging(path)) ++removed;
    }
    ::closedir(d);
    return removed;
}
