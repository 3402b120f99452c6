// Repeating keys to the end of a long scene and retiming many keys on 2's,
// each with its undo and redo, beside QUndoStack pushing QUndoCommands that
// make the same edits on a plain vector of cells. Ours tells its attached
// views once per step; the peer's stack tells a connected view once per step
// too. The key counts double so that the times show whether an edit grows
// with the sheet (no per-insert rescans).
#include <benchmark/benchmark.h>

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "CellData.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "KeyCell.h"
#include "QORWindow.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "bench_support.h"
#include "bench_xsheet_support.h"

namespace {

// One column of one track with keys at the given frames, its views on a canvas.
struct TimedSheet {
    TimedSheet(int frames, const std::vector<int>& keys) {
        ensure_bench_app();
        sheet.adopt_frame_count(frames);
        auto* column = new Column;
        column->make_header_cells();
        track = new SubColumn;
        track->make_header_cells();
        column->add_sub_column(track, nullptr);
        sheet.add_column(column, nullptr);
        track->adopt_frame_count(frames);
        for (int f : keys) {
            KeyCell* k = track->make_key_at(f);
            k->set_data(k->make_data());
        }
        canvas.attach(&host);
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 300)));
        root = show_sheet(sheet, canvas);
        view = SubColumnView::view_of(track);
        sheet.set_recorder(&recorder);
    }
    ~TimedSheet() {
        sheet.set_recorder(nullptr);
        take_sheet_off(*root, canvas);
    }
    XSheet sheet;
    BenchSheetHost host;
    XSheetCanvas canvas;
    std::unique_ptr<XSheetView> root;
    SubColumn* track = nullptr;
    SubColumnView* view = nullptr;
    ChangeManager manager{4};
    ChangeRecorder recorder{manager};
};

std::vector<int> first_frames(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

// Repeats `keys` keys to the end of frames = 200 x keys, then undoes and redoes it.
void BM_XSheetRepeatToEnd(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0)), frames = 200 * keys;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<TimedSheet>(frames, first_frames(keys));
        state.ResumeTiming();
        s->view->repeat_keys(true, true);
        s->manager.undo();
        s->manager.redo();
        benchmark::DoNotOptimize(s->track->keys().count());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_XSheetRepeatToEnd)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

struct PlainCell {
    int frame;
    int length;
};

std::vector<PlainCell> plain_cells(int n) {
    std::vector<PlainCell> cells;
    for (int f : first_frames(n)) cells.push_back({f, 0});
    return cells;
}

// As a key inserted into a track, the cell before it is cut to end before it,
// and given its length back on undo.
class InsertCell : public QUndoCommand {
public:
    InsertCell(std::vector<PlainCell>& cells, PlainCell cell) : cells_(cells), cell_(cell) {}
    void redo() override {
        auto at = std::lower_bound(cells_.begin(), cells_.end(), cell_.frame,
                                   [](const PlainCell& c, int f) { return c.frame < f; });
        at = cells_.insert(at, cell_);
        if (at != cells_.begin()) {
            PlainCell& previous = *std::prev(at);
            previous_length_ = previous.length;
            previous.length = std::min(previous.length, cell_.frame - previous.frame - 1);
        }
    }
    void undo() override {
        auto at = std::lower_bound(cells_.begin(), cells_.end(), cell_.frame,
                                   [](const PlainCell& c, int f) { return c.frame < f; });
        if (at == cells_.end() || at->frame != cell_.frame) return;
        if (at != cells_.begin()) std::prev(at)->length = previous_length_;
        cells_.erase(at);
    }

private:
    std::vector<PlainCell>& cells_;
    PlainCell cell_;
    int previous_length_ = 0;
};

void BM_QUndoStackRepeatToEnd(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0)), frames = 200 * keys;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PlainCell> cells = plain_cells(keys);
        QUndoStack stack;
        int notices = 0;
        QObject::connect(&stack, &QUndoStack::indexChanged, [&notices](int) { ++notices; });
        state.ResumeTiming();
        stack.beginMacro("Repeat");
        for (int pass = 1;; ++pass) {
            const int at = 1 + pass * keys;
            if (at > frames) break;
            for (int i = 0; i < keys && at + i <= frames; ++i) stack.push(new InsertCell(cells, {at + i, 0}));
        }
        stack.endMacro();
        stack.undo();
        stack.redo();
        benchmark::DoNotOptimize(cells.size());
        benchmark::DoNotOptimize(notices);
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_QUndoStackRepeatToEnd)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Retimes `keys` keys one frame apart on 2's, then undoes and redoes it.
void BM_XSheetRetimeOnTwos(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<TimedSheet>(2 * keys + 10, first_frames(keys));
        state.ResumeTiming();
        s->view->retime_all(2);
        s->manager.undo();
        s->manager.redo();
        benchmark::DoNotOptimize(s->track->last_key_frame());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_XSheetRetimeOnTwos)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

class RetimeCells : public QUndoCommand {
public:
    RetimeCells(std::vector<PlainCell>& cells, std::vector<int> before, std::vector<int> after)
        : cells_(cells), before_(std::move(before)), after_(std::move(after)) {}
    void redo() override { set(after_); }
    void undo() override { set(before_); }

private:
    void set(const std::vector<int>& frames) {
        for (std::size_t i = 0; i < cells_.size() && i < frames.size(); ++i) cells_[i].frame = frames[i];
        for (std::size_t i = 0; i + 1 < cells_.size(); ++i) cells_[i].length = cells_[i + 1].frame - cells_[i].frame - 1;
    }
    std::vector<PlainCell>& cells_;
    std::vector<int> before_, after_;
};

void BM_QUndoStackRetimeOnTwos(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PlainCell> cells = plain_cells(keys);
        QUndoStack stack;
        int notices = 0;
        QObject::connect(&stack, &QUndoStack::indexChanged, [&notices](int) { ++notices; });
        state.ResumeTiming();
        std::vector<int> before, after;
        for (const PlainCell& c : cells) {
            before.push_back(c.frame);
            after.push_back(after.empty() ? c.frame : after.back() + 2);
        }
        stack.push(new RetimeCells(cells, std::move(before), std::move(after)));
        stack.undo();
        stack.redo();
        benchmark::DoNotOptimize(cells.back().frame);
        benchmark::DoNotOptimize(notices);
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_QUndoStackRetimeOnTwos)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
