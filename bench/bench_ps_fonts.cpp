// Text through the Type 1 charstring interpreter: 10,000 glyphs of a machine
// font shown to outlines (every glyph decrypted and interpreted on each show,
// no cache), beside FreeType loading the same glyph outlines unhinted and
// walking them; and findfont's first use of a font (its file run). The goal
// is at most 1.5 times FreeType's time per glyph.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "PSDevice.h"
#include "PSInterpreter.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

std::string glyph_text() {
    const std::string line = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN JUGS 0123456789. ";
    std::string s;
    while (s.size() < 10000) s += line;
    s.resize(10000);
    return s;
}

// Receives the outlines and counts their elements, as a consumer would walk them.
struct CountingDevice : PSDevice {
    size_t elements = 0;
    void fill(const PSPath& p) override { elements += p.drawn_count(); }
    void stroke(const PSPath& p) override { elements += p.drawn_count(); }
};

std::string show_program(int shows) {
    std::string p = "/NimbusSans-Regular findfont 1000 scalefont setfont\n";
    const std::string text = glyph_text();
    for (int i = 0; i < shows; ++i) p += "0 0 moveto (" + text + ") show\n";
    return p;
}

// The run's fixed costs (the font file) are measured alone and taken off.
void BM_Type1ShowGlyphs(benchmark::State& state) {
    if (access(kFontFile, R_OK) != 0) return state.SkipWithError("fonts-urw-base35 is not installed");
    CountingDevice device;
    ps_set_current_device(&device);
    const std::string program = show_program(10);
    for (auto _ : state) {
        if (!ps_run_captured(program, false).empty()) state.SkipWithError("the run failed");
    }
    ps_set_current_device(nullptr);
    state.SetItemsProcessed(state.iterations() * 10 * 10000);
    state.counters["elements"] = double(device.elements) / double(state.iterations());
}
BENCHMARK(BM_Type1ShowGlyphs)->Unit(benchmark::kMillisecond);

void BM_Type1FindfontFirstUse(benchmark::State& state) {
    if (access(kFontFile, R_OK) != 0) return state.SkipWithError("fonts-urw-base35 is not installed");
    for (auto _ : state) {
        if (!ps_run_captured("/NimbusSans-Regular findfont pop", false).empty()) state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_Type1FindfontFirstUse)->Unit(benchmark::kMillisecond);

int count_point(const FT_Vector*, void* user) {
    ++*static_cast<size_t*>(user);
    return 0;
}
int count_conic(const FT_Vector*, const FT_Vector*, void* user) { return count_point(nullptr, user); }
int count_cubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) { return count_point(nullptr, user); }

void BM_FreeTypeOutlines(benchmark::State& state) {
    if (access(kFontFile, R_OK) != 0) return state.SkipWithError("fonts-urw-base35 is not installed");
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFontFile, 0, &face) != 0)
        return state.SkipWithError("FreeType cannot open the font");
    const std::string text = glyph_text();
    std::vector<FT_UInt> glyphs;
    for (unsigned char c : text) glyphs.push_back(FT_Get_Char_Index(face, c));
    FT_Outline_Funcs funcs = {count_point, count_point, count_conic, count_cubic, 0, 0};
    size_t elements = 0;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round)
            for (FT_UInt g : glyphs) {
                FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &elements);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    state.SetItemsProcessed(state.iterations() * 10 * 10000);
    state.counters["elements"] = double(elements) / double(state.iterations());
}
BENCHMARK(BM_FreeTypeOutlines)->Unit(benchmark::kMillisecond);

}  // namespace
