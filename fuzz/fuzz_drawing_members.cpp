// Loads a whole painted drawing whose member files come from the input: a
// sequence of records (a byte naming the member, a 16-bit little-endian
// length, the bytes). Every load and query must finish; what loads is walked,
// unloaded and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "ChangeManager.h"
#include "ColModMap.h"
#include "ColourIndexSet.h"
#include "DrawRegInfo.h"
#include "Drawing.h"
#include "DrawingNotes.h"
#include "FillLayerView.h"
#include "QORFileReference.h"
#include "RegInfoArray.h"

#include "fuzz_scratch_folder.h"

namespace {
// The members an input can set, by the record's first byte modulo the count.
const char* const kMembers[] = {"draw.inf", "draw.fil", "draw.lin", "draw.gra", "draw.rgi", "draw.reg",
                                "draw.cmm", "draw.mkp", "draw.ref", "draw.xforms", "draw.lut", "draw.tlc",
                                "draw.vec", "kvd"};
constexpr std::size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];

// One drawing folder per process, emptied for every input, removed at exit.
const std::string& root() { return fuzz_scratch::drawing_folder("drawing"); }

using fuzz_scratch::put;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    const std::string dir = root() + "/d.drw";
    for (const char* m : kMembers) std::remove((dir + "/" + m).c_str());
    for (std::size_t at = 0; at + 3 <= size;) {
        const char* member = kMembers[data[at] % kMemberCount];
        const std::size_t n = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        put(dir + "/" + member, data + at + 3, n);
        at += 3 + n;
    }
    ChangeManager history(1);
    Drawing d(new QORFileReference(QORString((root() + "/d").c_str()), 0, false), &history);
    for (int round = 0; round < 2; ++round) {
        (void)d.load_status();
        d.load_all();
        (void)d.inq_painted();
        (void)d.inq_unpainted_count();
        (void)d.model_slot_used(round * 9);
        (void)d.inq_width();
        (void)d.inq_alignment();
        if (RegInfoArray* a = d.inq_reg_array()) (void)a->count();
        if (DrawRegInfo* r = d.inq_reg_info()) (void)r->path_at(r->count());
        if (ColModMap* m = d.load_colour_model_map()) (void)m->model(1);
        (void)d.load_vector();
        if (NoteContainer* n = d.inq_notes()) (void)n->notes().count();
        if (DrawRefs* r = d.inq_draw_refs()) (void)r->text();
        const auto used = d.used_colour_set();
        (void)d.bounding_rect(*used);
        for (int i = 0; i < 3; ++i) (void)d.layer_view(i)->region_at(IntVector2(1, 1));
        (void)d.best_level(0, 0);
        (void)d.level_memory(1, 0);
        d.unload_all();
    }
    return 0;
}
