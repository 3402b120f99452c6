// Reads arbitrary bytes as a drawing's transform index (".xforms") through the
// registration grayscale lookup. It must finish with a member path of the
// drawing: its own ".gra" member or a numbered one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "Matrix.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "RegToGreyPath.h"

#include "fuzz_scratch_folder.h"

namespace {
struct Drawing : ProvidedDrawing {
    void unload_layers() override {}
    bool can_unload_layers() const override { return false; }
    void set_provider_entry(ProviderEntry*) override {}
    QORString drawing_path() const override { return QORString(""); }
    void add_reference_flags(int) override {}
    const PalTemplateTable* model_table() const override { return nullptr; }
    int width() const override { return 8; }
    int height() const override { return 4; }
    Vector2 alignment_origin() const override { return Vector2(0, 0); }
    double alignment_resolution() const override { return 1; }
};

ProvidedDrawing* make(const QORFileReference&, ChangeManager*) { return new Drawing; }

// One drawing folder per process, rewritten for every input, removed at exit.
const std::string& root() {
    static const std::string& dir = fuzz_scratch::drawing_folder("xforms");
    static const bool made = (fuzz_scratch::put(dir + "/d.drw/draw.gra", nullptr, 0), true);
    (void)made;
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    set_drawing_maker(&make);
    fuzz_scratch::put(root() + "/d.drw/draw.xforms", data, size);
    const QORString drawing((root() + "/d").c_str());
    IntVector2 offset;
    for (const Matrix33& m : {Matrix33(), Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1)}) {
        const QORString path = reg_to_grey_path(m, drawing, &offset, 2);
        const std::string p = path.c_str();
        if (p.rfind(root() + "/d.drw/draw", 0) != 0 || p.size() < 4 || p.compare(p.size() - 4, 4, ".gra") != 0)
            __builtin_trap();
    }
    return 0;
}
