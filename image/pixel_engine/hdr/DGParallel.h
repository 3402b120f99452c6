// Lets a thread spread the pixel engine's large resampling loops over helper
// threads. Off unless the caller turns it on for its own thread: render
// workers already run a frame each, while the user-interface thread redraws
// one large frame alone.
#pragma once
#include <functional>

class DGParallelResample {
public:
    // The calling thread may use up to `threads` threads (itself included)
    // until this goes.
    explicit DGParallelResample(int threads);
    ~DGParallelResample();
    DGParallelResample(const DGParallelResample&) = delete;
    DGParallelResample& operator=(const DGParallelResample&) = delete;

    // The calling thread's allowance; 1 when none was given.
    static int threads();
    // Runs part(0) … part(parts - 1), part 0 on the caller and the others on
    // threads of their own, and returns when all are done; parts that get no
    // thread run on the caller.
    static void run(int parts, const std::function<void(int)>& part);

private:
    int saved_;
};
