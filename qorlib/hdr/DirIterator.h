// Walks the entries of one folder, files and subfolders alike, in the order the
// file system reports them; "." and ".." are never yielded.
#pragma once
#include "QORString.h"

#include <dirent.h>

class DirIterator {
public:
    explicit DirIterator(const QORString& folder);
    ~DirIterator();
    DirIterator(const DirIterator&) = delete;
    DirIterator& operator=(const DirIterator&) = delete;

    // Steps to the next entry; the first call yields the first entry. False at the
    // end, and always for a folder that could not be opened.
    bool next();
    // The current entry's name (valid after next() returned true).
    const QORString& name() const { return name_; }
    // The folder with the current name added as a path component.
    QORString full_path() const;

private:
    bool advance();
    QORString folder_;
    QORString name_;
    DIR* search_ = nullptr;  // null when the search did not start
    bool first_ = false;
};
