// Rendering from two threads at once: lock sections of the Drawing Provider
// on a worker and on this thread, and one drawing image drawn by both.
#include <gtest/gtest.h>

#include <thread>

#include "DrawingProvider.h"
#include "RenderedDrawing.h"
#include "image_fixture.h"
#include "provided_source.h"

namespace {
using namespace fixture;

// The caller takes ownership of the result: one test hands it to register_source, the other holds
// it in a unique_ptr.
ProvidedSource* striped(const QORString& path, PalTemplateTable* models) {
    const int w = 64, h = 40;
    auto* d = new ProvidedSource(path, w, h);
    std::vector<std::vector<RegionRun>> paint, ink;
    std::vector<std::vector<std::uint8_t>> grey;
    for (int y = 0; y < h; ++y) {
        // The two runs must add up to the row width: 32 pixels of code 0 (kRed), then 32 of code 1
        // (kHalfBlue).
        paint.push_back({{static_cast<std::uint16_t>(w / 2), 0}, {static_cast<std::uint16_t>(w - w / 2), 1}});
        ink.push_back({{static_cast<std::uint16_t>(w), 0}});
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
        // Grey steps by 7 along a row and by 3 between rows, wrapping at 256 (x 40, y 0 gives 280,
        // stored as 24), so a shifted row or column changes the bytes.
        for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
        grey.push_back(row);
    }
    d->set_fill(0, paint, {{0, kRed}, {1, kHalfBlue}});
    d->set_fill(1, ink, {{0, kInk}});
    d->set_grey(0, grey);
    d->models = models;
    return d;
}

// Level `k` of the drawing under flag, rendered in a section of its own, as bytes.
std::vector<std::uint8_t> render(int id, PaletteLookupTable& table, int flag, int k) {
    DrawingProviderSection section("render");
    DrawingProvider& p = rendered_drawing_provider();
    const int h = find_or_add(p, id, &table, flag);
    std::vector<std::uint8_t> bytes;
    // A null drawing or level leaves the result empty. The pixels are copied while the drawing is
    // still locked, so the result outlives the unlock and release below.
    if (RenderedDrawing* r = rendered_drawing(p, h))
        if (QORPixmap* l = r->level(k))
            bytes.assign(l->data(), l->data() + static_cast<std::size_t>(l->bytes_per_row()) * l->height());
    p.unlock_object(h);
    p.release(h);
    return bytes;
}

TEST(RenderedDrawingThreads, WorkerAndInterfaceThreadRenderAtOnce) {
    Palettes pal;
    int id;
    {
        DrawingProviderSection section("register");
        id = register_source(striped(test_path("d"), pal.models));
    }
    std::vector<std::vector<std::uint8_t>> want;
    // The expected bytes for flags 0 to 2 are made before the worker starts; afterwards both
    // threads only read them.
    for (int flag = 0; flag < 3; ++flag) want.push_back(render(id, pal.table, flag, 1));
    std::atomic<int> mismatches{0};
    const auto work = [&](int first) {
        for (int i = 0; i < 30; ++i) {
            // The threads start one flag apart: at i = 0 this thread renders flag 0 and the worker
            // flag 1.
            const int flag = (first + i) % 3;
            // Invalidated now and then, so that levels are made again under contention.
            if (i % 5 == 0) {
                // This section ends before render opens its own, so the other thread can get in
                // between.
                DrawingProviderSection s("invalidate");
                invalidate_drawing(rendered_drawing_provider(), id);
            }
            if (render(id, pal.table, flag, 1) != want[static_cast<std::size_t>(flag)]) ++mismatches;
        }
    };
    std::thread worker(work, 1);
    work(0);
    worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(RenderedDrawingThreads, OneDrawingImageDrawnByTwoThreads) {
    Palettes pal;
    // Declared before the image, which refers to it, and so destroyed after it.
    std::unique_ptr<ProvidedSource> d(striped(test_path("img"), pal.models));
    auto set = pal.set(1);
    DrawingImage im(*d, *set, nullptr, true, true, false, false);
    im.bind_colour_tables();
    auto reference = target(64, 40);
    im.drawAt(0, 0, reference->bitmap());
    std::atomic<int> mismatches{0};
    const auto work = [&] {
        // Each thread draws into its own target; only the image and the finished reference are
        // shared.
        auto t = target(64, 40);
        for (int i = 0; i < 50; ++i) {
            im.drawAt(0, 0, t->bitmap());
            if (std::memcmp(t->record().data, reference->record().data, 64 * 40 * 4) != 0) ++mismatches;
        }
    };
    std::thread worker(work);
    work();
    worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}
}  // namespace
