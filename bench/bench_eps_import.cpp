// Importing a large EPS (about 4 MB of filled and stroked curved paths, as a
// drawing program writes them) into a level, beside Ghostscript interpreting
// the same file onto its null device (the process timed whole; skipped when
// gs is absent), and the interpreter's share of the import alone. The goal
// is an import no slower than Ghostscript's run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EpsImporter.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "PostScriptEngine.h"
#include "PsInputs.h"

namespace {

const std::string& large_eps() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp != nullptr ? tmp : "/tmp") + "/kaldra-bench-large.eps";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) return std::string();
        std::fputs("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1000 1000\n"
                   "/m { moveto } bind def /l { lineto } bind def /c { curveto } bind def\n"
                   "/f { gsave fill grestore 0 setgray stroke } bind def\n",
                   f);
        unsigned seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return double((seed >> 8) % 100000) / 100.0;
        };
        long size = 0;
        for (int shape = 0; size < (4l << 20); ++shape) {
            size += std::fprintf(f, "%.3f %.3f %.3f setrgbcolor %.2f %.2f m\n", next() / 1000, next() / 1000,
                                 next() / 1000, next(), next());
            for (int k = 0; k < 6; ++k)
                size += std::fprintf(f, "%.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f l\n", next(), next(), next(),
                                     next(), next(), next(), next(), next());
            size += std::fprintf(f, "closepath f\n");
        }
        std::fputs("showpage\n", f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_EpsImportLarge(benchmark::State& state) {
    const std::string& path = large_eps();
    for (auto _ : state) {
        auto table = std::make_unique<PaintTable>();
        auto curves = std::make_unique<FrameSet>();
        auto paint = std::make_unique<PaintFrame>(table.get());
        const std::string error = eps_import_message(path.c_str(), *curves, *paint);
        // Freeing the level is not part of the import.
        state.PauseTiming();
        paint.reset();
        curves.reset();
        table.reset();
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_EpsImportLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run with a device that keeps nothing: the interpreter's share.
void BM_EpsInterpreterOnlyLarge(benchmark::State& state) {
    const std::string& path = large_eps();
    PsClient client(std::make_unique<VectorDevice>());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("no file");
            break;
        }
        PsFileSection input(f, 0, uint64_t(1) << 40, path);
        PostScriptEngine::instance().run(client, input, PsRunOptions());
        std::fclose(f);
        if (!PostScriptEngine::instance().error_code().empty()) {
            state.SkipWithError(PostScriptEngine::instance().error_code().c_str());
            break;
        }
    }
}
BENCHMARK(BM_EpsInterpreterOnlyLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptNullDeviceLarge(benchmark::State& state) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("Ghostscript (gs) is not installed");
        return;
    }
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + large_eps() + " > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gs failed");
            break;
        }
}
BENCHMARK(BM_GhostscriptNullDeviceLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
