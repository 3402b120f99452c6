// Reads arbitrary bytes as the notes (".mkp") and reference (".ref") members
// of a drawing through the annotated drawing's loaders. Every load must finish;
// what loads must walk and write back, and the notes on demand always exist.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "DrawingAnnotations.h"
#include "DrawingNotes.h"
#include "QORString.h"

#include "fuzz_scratch_folder.h"

namespace {
// One drawing folder per process, rewritten for every input, removed at exit.
const std::string& root() { return fuzz_scratch::drawing_folder("notes"); }

using fuzz_scratch::put;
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
