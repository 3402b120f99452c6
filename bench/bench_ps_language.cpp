// The PostScript language core's hot paths: the execution loop over
// arithmetic, name lookups through the dictionary stack, and scanning plus
// executing a 5 MB program of path construction and procedure calls. The
// painting operators are not built yet, so the program defines its path
// operators as procedures that consume their operands. No peer: the
// interpreters that could stand beside it are left out on purpose.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "PSInterpreter.h"

namespace {

void run_program(benchmark::State& state, const std::string& program, double ops_per_run) {
    PSInterpreter::instance();
    for (auto _ : state) {
        const std::string out = ps_run_captured(program, false);
        if (!out.empty()) {
            state.SkipWithError(out.c_str());
            break;
        }
    }
    state.counters["ops/s"] =
        benchmark::Counter(ops_per_run * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PsArithmeticLoop(benchmark::State& state) {
    // Per pass: the loop's push, 3, add, 7, mod, dup, mul, pop.
    run_program(state, "0 1 999999 { 3 add 7 mod dup mul pop } for", 8e6);
}
BENCHMARK(BM_PsArithmeticLoop)->Unit(benchmark::kMillisecond);

void BM_PsNameLookups(benchmark::State& state) {
    // Names found in the top dictionary, in userdict below it, and stored back.
    run_program(state,
                "/u 1 def 50 dict begin /a 2 def /b 3 def "
                "0 1 999999 { pop a b add u add /a exch def } for end",
                7e6);
}
BENCHMARK(BM_PsNameLookups)->Unit(benchmark::kMillisecond);

// Paths of moveto, curveto and lineto with reals, each inside a procedure
// call, as an EPS exporter writes them: about 5 MB.
std::string path_program() {
    std::string p =
        "/moveto { pop pop } bind def /lineto { pop pop } bind def "
        "/curveto { pop pop pop pop pop pop } bind def /closepath { } def /fill { } def "
        "/setrgbcolor { pop pop pop } bind def "
        "/p { moveto lineto curveto closepath } bind def\n";
    char line[256];
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 100000) / 100.0;
    };
    int n = 0;
    while (p.size() < (5u << 20)) {
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f p\n", next(), next(),
                      next(), next(), next(), next(), next(), next(), next(), next());
        p += line;
        if (++n % 20 == 0) p += "0.5 0.25 1 setrgbcolor fill\n";
    }
    return p;
}

void BM_PsScanAndRun5MB(benchmark::State& state) {
    PSInterpreter::instance();
    const std::string program = path_program();
    for (auto _ : state) {
        const std::string out = ps_run_captured(program, false);
        if (!out.empty()) {
            state.SkipWithError(out.c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(program.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_PsScanAndRun5MB)->Unit(benchmark::kMillisecond);

}  // namespace
