// Reads arbitrary bytes as the notes (".mkp") and reference (".ref") members
// of a drawing through the annotated drawing's loaders. Every load must finish;
// what loads must walk and write back, and the notes on demand always exist.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "DrawingAnnotations.h"
#include "DrawingNotes.h"
#include "QORString.h"

namespace {
// One drawing folder per process, rewritten for every input, removed at exit.
struct DrawingDir {
    DrawingDir() {
        const char* tmp = std::getenv("TMPDIR");
        root = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-notes-XXXXXX";
        if (!::mkdtemp(root.data())) std::abort();
        std::filesystem::create_directories(root + "/d.drw");
    }
    ~DrawingDir() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

const std::string& root() {
    static const DrawingDir dir;
    return dir.root;
}

void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    put(root() + "/d.drw/draw.mkp", data, size);
    put(root() + "/d.drw/draw.ref", data, size);
    DirtyableOb drawing;
    DrawingAnnotations a(QORString((root() + "/d").c_str()), &drawing);
    if (NoteContainer* notes = a.notes()) {
        for (auto* n = notes->notes().first(); n; n = NotePtrESList::next_of(n)) {
            if (!n->ptr) continue;
            (void)n->ptr->text();
            for (auto* r = n->ptr->arrows().first(); r; r = ArrowPtrESList::next_of(r))
                if (r->ptr) r->ptr->set_dirty(true);
        }
    }
    if (DrawRefs* r = a.reference()) (void)r->text();
    if (!a.notes_on_demand()) __builtin_trap();
    return 0;
}
