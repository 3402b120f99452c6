#include "DirIterator.h"

#include <cstring>

namespace {
bool is_dot_entry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}
}  // namespace

DirIterator::DirIterator(const QORString& folder) : folder_(folder) {
    if (folder_.is_empty()) {
        return;
    }
    search_ = ::opendir(folder_.c_str());
    if (search_ == nullptr) {
        return;
    }
    // Stand on the first entry that is neither "." nor ".."; the first next()
    // then yields it.
    first_ = advance();
    while (first_ && is_dot_entry(name_.c_str())) {
        first_ = advance();
    }
    if (!first_) {
        ::closedir(search_);
        search_ = nullptr;
    }
}

DirIterator::~DirIterator() {
    if (search_ != nullptr) {
        ::closedir(search_);
    }
}

bool DirIterator::advance() {
    struct dirent* entry = ::readdir(search_);
    if (entry == nullptr) {
        return false;
    }
    name_ = entry->d_name;
    return true;
}

bool DirIterator::next() {
    if (search_ == nullptr) {
        return false;
    }
    if (first_) {
        first_ = false;
        return true;
    }
    do {
        if (!advance()) {
            ::closedir(search_);
            search_ = nullptr;
            return false;
        }
    } while (is_dot_entry(name_.c_str()));
    return true;
}

QORString DirIterator::full_path() const {
    QORString path(folder_);
    path.add_path_component(name_);
    return path;
}
