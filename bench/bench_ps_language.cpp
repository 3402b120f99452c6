// The PostScript language core's hot paths: the execution loop over
// arithmetic, name lookups through the dictionary stack, and scanning plus
// executing a 5 MB program of path construction and procedure calls, beside
// gs running the same file (its start-up, timed on an empty file, is taken off).
// The painting operators are not built yet, so the program defines its path
// operators as procedures, the same for both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSStream.h"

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

// The 5 MB program bench/make_ps_program.py writes into the build folder: paths
// of reals built inside procedure calls, its path operators procedures that
// fold their operands into a checksum it prints at the end.
const char* const kProgram = KALDRA_PS_PROGRAM;
const char* const kEmpty = KALDRA_PS_EMPTY;

// Wall seconds a run of each, taken in this process's runs.
struct Figures {
    double ours = 0, peer = 0, startup = 0;
    // Once, after every run.
    ~Figures() { report(); }
    void report() const {
        if (ours <= 0 || peer <= 0 || startup <= 0) return;
        const double work = peer - startup;
        std::printf("\nPostScript 5 MB program: ours %.1f ms, gs %.1f ms of which start-up %.1f ms, language work %.1f ms;"
                    " ours relative to gs's language work %.2fx (below 1 is faster), to gs's whole run %.2fx\n",
                    ours * 1e3, peer * 1e3, startup * 1e3, work * 1e3, ours / work, ours / peer);
    }
} figures;

std::string our_output() {
    PSInterpreter::instance();
    ps_file_policy().trusted = false;
    ps_set_step_budget(-1);
    return ps_run_captured(kProgram, true);
}

uintmax_t program_size() {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(kProgram, error);
    return error ? 0 : size;
}

bool program_ready(benchmark::State& state) {
    if (program_size() > 0) return true;
    state.SkipWithError("the program was not written (python3 missing at build time?)");
    return false;
}

// The peer's standard output, or "" when it could not be started.
std::string gs_output(const char* path) {
    const std::string command = std::string("exec gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER '") + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return pclose(pipe) == 0 ? out : "";
}

bool have_gs() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

// The program's output must be its checksum line and no error report.
bool checksum_line(const std::string& out) {
    return out.rfind("checksum ", 0) == 0 && out.find('\n') == out.size() - 1;
}

void BM_PsScanAndRun5MB(benchmark::State& state) {
    if (!program_ready(state)) return;
    const std::string expected = our_output();
    if (!checksum_line(expected)) {
        state.SkipWithError(expected.c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string out = our_output();
        if (out != expected) {
            state.SkipWithError(out.c_str());
            break;
        }
    }
    figures.ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetBytesProcessed(int64_t(program_size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_PsScanAndRun5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// gs on the same file, a process per run: its start-up is in the figure.
void BM_PsScanAndRun5MB_GhostscriptPeer(benchmark::State& state) {
    if (!program_ready(state)) return;
    if (!have_gs()) {
        state.SkipWithError("gs not found: the peer is left out");
        return;
    }
    const std::string expected = our_output();
    if (gs_output(kProgram) != expected) {
        state.SkipWithError(("gs printed something else than ours: " + gs_output(kProgram)).c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(gs_output(kProgram));
    figures.peer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetBytesProcessed(int64_t(program_size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_PsScanAndRun5MB_GhostscriptPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// gs on an empty file: its start-up, taken off its figure above.
void BM_PsScanAndRun5MB_GhostscriptStartup(benchmark::State& state) {
    if (!have_gs()) {
        state.SkipWithError("gs not found: the peer is left out");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(gs_output(kEmpty));
    figures.startup = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_PsScanAndRun5MB_GhostscriptStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
