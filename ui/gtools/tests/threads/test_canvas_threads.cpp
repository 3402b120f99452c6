// A painted level drawn into a canvas on this thread while the job worker
// renders the same level through the shared Drawing Provider.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "CanvasRedrawQueue.h"
#include "DrawingProvider.h"
#include "JobQueue.h"
#include "QORPixmap.h"
#include "RenderedDrawing.h"
#include "TestCanvas.h"
#include "Threads.h"
#include "image_fixture.h"
#include "provided_source.h"

namespace {
using namespace fixture;

// Builds a source of 64 by 40 pixels whose parts all differ, so that a wrong or half-rendered
// level shows up in the pixels. The runs of each row add up to the full width: 32 + 32 in fill 0
// and 64 in fill 1. The grey value wraps at 256: x = 40, y = 10 gives 280 + 30 = 310, stored as
// 54.
ProvidedSource* striped(const QORString& path, PalTemplateTable* models) {
    const int w = 64, h = 40;
    auto* d = new ProvidedSource(path, w, h);
    std::vector<std::vector<RegionRun>> paint, ink;
    std::vector<std::vector<std::uint8_t>> grey;
    for (int y = 0; y < h; ++y) {
        paint.push_back({{static_cast<std::uint16_t>(w / 2), 0}, {static_cast<std::uint16_t>(w - w / 2), 1}});
        ink.push_back({{static_cast<std::uint16_t>(w), 0}});
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
        grey.push_back(row);
    }
    d->set_fill(0, paint, {{0, kRed}, {1, kHalfBlue}});
    d->set_fill(1, ink, {{0, kInk}});
    d->set_grey(0, grey);
    d->models = models;
    return d;
}

// Level k of the drawing as the canvas shows it, drawn inside a section.
std::vector<std::uint8_t> draw_level(TestCanvas& canvas, QORPixmap& surface, int id, PaletteLookupTable& table,
                                     int k) {
    // Without the clearing, a draw that did nothing would leave the pixels of the previous one and
    // still compare equal.
    std::memset(surface.data(), 0, static_cast<std::size_t>(surface.bytes_per_row()) * surface.height());
    {
        // The section spans everything from the lookup to the release and ends with the block,
        // before the pixels are copied out.
        DrawingProviderSection section("draw");
        DrawingProvider& p = rendered_drawing_provider();
        const int h = find_or_add(p, id, &table, 0);
        if (RenderedDrawing* r = rendered_drawing(p, h)) canvas.painter().draw_mipmap(*r, k, 0, false);
        // Unlock and release follow even when no rendered drawing came back; the surface then
        // stays all zero.
        p.unlock_object(h);
        p.release(h);
    }
    return std::vector<std::uint8_t>(surface.data(),
                                     surface.data() + static_cast<std::size_t>(surface.bytes_per_row()) * surface.height());
}

// Renders the level again and again on the worker, dropping the cached levels now and then.
struct RenderJob : Job {
    int id;
    PaletteLookupTable* table;
    // Counted on the worker and read by the test thread, hence atomic.
    std::atomic<int> renders{0};
    void run() override {
        for (int i = 0; i < 40; ++i) {
            // A new section for each round, instead of one around the loop, leaves gaps in which
            // the canvas thread can enter its own.
            DrawingProviderSection section("render");
            DrawingProvider& p = rendered_drawing_provider();
            // Rounds 0, 4, 8 and so on up to 36 drop the levels, ten of the 40; this comes before
            // the lookup, so the same round asks for the level again.
            if (i % 4 == 0) invalidate_drawing(p, id);
            const int h = find_or_add(p, id, table, 0);
            if (RenderedDrawing* r = rendered_drawing(p, h))
                if (r->level(1)) ++renders;
            p.unlock_object(h);
            p.release(h);
        }
    }
};

TEST(CanvasImageThreads, CanvasDrawsALevelTheWorkerRenders) {
    Palettes pal;
    int id;
    {
        DrawingProviderSection section("register");
        id = register_source(striped(test_path("d"), pal.models));
    }
    TestCanvas canvas(80, 60);
    QORPixmap surface(80, 60, QORPixmap::RGBA8);
    canvas.painter().surface = &surface;
    // The reference is drawn before the job is submitted, so no worker can affect it.
    const std::vector<std::uint8_t> want = draw_level(canvas, surface, id, pal.table, 1);
    // An all-zero reference would match draws that show nothing, and the test would pass without
    // testing.
    ASSERT_NE(std::count(want.begin(), want.end(), 0), static_cast<long>(want.size()));  // something shows

    RenderJob job;
    job.id = id;
    job.table = &pal.table;
    job.submit();
    int mismatches = 0, draws = 0;
    // Both conditions must be met: a quick worker still leaves 20 draws to compare, and a slow one
    // keeps the loop going until it is done. The job lives on this stack frame, so the function
    // must not return earlier.
    while (job.state() != Job::kDone || draws < 20) {
        if (draw_level(canvas, surface, id, pal.table, 1) != want) ++mismatches;
        ++draws;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(job.renders.load(), 40);
    CanvasRedrawQueue::instance().flush();
}
}  // namespace
