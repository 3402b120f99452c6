// The value texts and their widths that a repaint of 100 numeric tracks by
// 70 rows asks for (units at 3 decimals), beside Qt's QString::number with
// 'f' and 3 decimals plus QFontMetrics::horizontalAdvance of the same texts.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "Column.h"
#include "MeasureUnits.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "bench_support.h"
#include "XSheetTextStyle.h"
#include "bench_xsheet_support.h"

namespace {

constexpr int kNumericBenchTracks = 100, kNumericBenchRows = 70;

// The values stay within about 100.07 either side of zero and need the third decimal: track 0 at
// frame 1 gives 9.98334 + 0.001, shown as 9.984.
double numeric_bench_value(int track, int frame) { return 100.0 * std::sin(0.1 * frame + track) + 0.001 * frame; }

// A sheet with one column of 100 tracks, shown on a canvas so that real views exist. The frame
// counts are set before the keys are made, and the sheet is complete before show_sheet() builds
// the views.
struct NumericBenchSheet {
    NumericBenchSheet() {
        ensure_bench_app();
        sheet.adopt_frame_count(kNumericBenchRows);
        auto* column = new Column;
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        for (int t = 0; t < kNumericBenchTracks; ++t) {
            auto* track = new NumericSubColumn(1);
            track->make_header_cells();
            track->set_measure_type(MeasureUnits::kInternal);
            track->set_precision(3);
            column->add_sub_column(track, nullptr);
            track->adopt_frame_count(kNumericBenchRows);
            // A key on every frame: every row shows a value of its own.
            for (int f = 1; f <= kNumericBenchRows; ++f)
                if (auto* d = dynamic_cast<BaseNumericCellData*>(track->make_key_at(f)->data()))
                    d->set_component(0, numeric_bench_value(t, f));
            tracks.push_back(track);
        }
        canvas.attach(&host);
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(1600, 1000)));
        root = show_sheet(sheet, canvas);
        // Views are found by track, so views[i] always belongs to tracks[i]. The cast leaves a
        // null entry where a track has no numeric view, which the benchmark that uses the views
        // checks for.
        for (NumericSubColumn* t : tracks) views.push_back(dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(t)));
    }
    // Takes the views off the canvas while the canvas, host and sheet are all still there.
    ~NumericBenchSheet() { take_sheet_off(*root, canvas); }

    XSheet sheet;
    BenchSheetHost host;
    XSheetCanvas canvas;
    // Declared after the sheet, host and canvas, so the view tree is destroyed before them.
    std::unique_ptr<XSheetView> root;
    std::vector<NumericSubColumn*> tracks;
    std::vector<NumericSubColumnView*> views;
};

void BM_NumericViewValueTexts(benchmark::State& state) {
    // Built anew on each call, but before the loop, so it is not timed.
    NumericBenchSheet s;
    for (NumericSubColumnView* v : s.views)
        if (v == nullptr) {
            state.SkipWithError("no numeric view");
            return;
        }
    double total = 0.0;
    for (auto _ : state) {
        // One iteration stands for one repaint: 100 tracks by 70 rows, 7000 texts.
        for (int t = 0; t < kNumericBenchTracks; ++t) {
            NumericSubColumnView& view = *s.views[static_cast<std::size_t>(t)];
            NumericSubColumn& track = *s.tracks[static_cast<std::size_t>(t)];
            for (int f = 1; f <= kNumericBenchRows; ++f) {
                // The constructor made a key at every frame from 1 to 70, which the unchecked cast
                // relies on. The lookup is timed here and in the Qt peer alike, so it does not
                // favour either.
                auto* key = static_cast<NumericKeyCell*>(track.find_key(f));
                const QORString text = view.format_value(key->component(0), 0);
                // Adding up the widths gives each call a result that is used, so none can be
                // optimised away.
                total += view.text_width(text);
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kNumericBenchTracks * kNumericBenchRows);
}
BENCHMARK(BM_NumericViewValueTexts)->Unit(benchmark::kMicrosecond);

void BM_QtNumberAndAdvance(benchmark::State& state) {
    NumericBenchSheet s;
    // Takes the font of the cell style, so Qt measures with the typeface and size that cells are
    // given. The metrics are made once, outside the timing.
    const QFontMetrics metrics(XSheetTextStyle::cell_style().font().qfont());
    double total = 0.0;
    for (auto _ : state) {
        for (int t = 0; t < kNumericBenchTracks; ++t) {
            NumericSubColumn& track = *s.tracks[static_cast<std::size_t>(t)];
            for (int f = 1; f <= kNumericBenchRows; ++f) {
                auto* key = static_cast<NumericKeyCell*>(track.find_key(f));
                const QString text = QString::number(key->component(0), 'f', 3);
                total += metrics.horizontalAdvance(text);
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kNumericBenchTracks * kNumericBenchRows);
}
BENCHMARK(BM_QtNumberAndAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
