/*
 * Splits a job into numbered parts, the first on the calling thread and the others on helper
 * threads, and keeps a per-thread allowance that a scope object sets and restores.
 */
#include "DGParallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {
thread_local int allowance = 1;
}

DGParallelResample::DGParallelResample(int threads) : saved_(allowance) { allowance = std::clamp(threads, 1, 16); }

DGParallelResample::~DGParallelResample() { allowance = saved_; }

int DGParallelResample::threads() { return allowance; }

void DGParallelResample::run(int parts, const std::function<void(int)>& part) {
    std::vector<std::thread> helpers;
    int inline_from = parts;
    for (int p = 1; p < parts; ++p) {
        try {
            helpers.emplace_back(part, p);
        } catch (...) {
            // Parts from p on got no thread, so the caller runs them itself.
            inline_from = p;
            break;
        }
    }
    part(0);
    for (int p = inline_from; p < parts; ++p) part(p);
    for (std::thread& h : helpers) h.join();
}
