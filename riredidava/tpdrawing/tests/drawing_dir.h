// A scratch drawing directory (X.drw) for the member tests, removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "QORString.h"

namespace test_dirs {
struct Folder {
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/drawing-test-XXXXXX";
        // mkdtemp replaces the X's in place, so dir then holds the real name.
        if (!::mkdtemp(dir.data())) std::abort();
    }
    ~Folder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

struct Drawing {
    explicit Drawing(const char* name) {
        const std::string p = folder.dir + "/" + name;
        std::filesystem::create_directories(p + ".drw");
        // Kept without ".drw", which only the directory on disk carries.
        path = QORString(p.c_str());
    }
    Folder folder;
    QORString path;
};
}  // namespace test_dirs
