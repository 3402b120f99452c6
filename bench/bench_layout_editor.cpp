// The layout editor: after an edit, a 100-control layout open in three
// windows follows in all three: a nudge moves the controls through their
// resizing rules, a change of resizing mode re-realises the panels; beside
// the setupUi that uic generates building the same three forms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QWidget>

#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "PanelFont.h"
#include "bench_panel_support.h"
#include "ui_panel100.h"

namespace {

constexpr int kControls = 100, kColumns = 10, kWindows = 3;
const char* kLayout = "BenchEditedPanel100";

// panel100.ui: the ten kinds in rows of ten.
void register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    register_grid_layout(kLayout, kControls, kColumns, 0, 0);
}

// The layout open in three windows and current in the editor, its first item selected.
struct EditedInThreeWindows {
    // The application comes before the windows' widgets.
    bool app = (ensure_bench_app(), true);
    BenchPanelHost windows[kWindows] = {{1100, 300}, {1100, 300}, {1100, 300}};
    PanelClient clients[kWindows];
    LayoutEditor editor;
    PanelLayout* layout = nullptr;
    EditedInThreeWindows() {
        register_layout();
        for (int i = 0; i < kWindows; ++i) windows[i].attach_panel("", kLayout, &clients[i]);
        editor.on_list_select(layout_window_ids::kLayoutList, layout_registry().index_of(kLayout));
        layout = layout_registry().find(kLayout);
        layout->item_at(0)->selected = true;
        // The events a running application would have dispatched before the
        // first edit: else the first rebuild removes them from the queue.
        QCoreApplication::sendPostedEvents();
    }
    ~EditedInThreeWindows() {
        layout->item_at(0)->selected = false;
        for (int i = 0; i < kWindows; ++i) windows[i].detach_panel(&clients[i], true);
    }
};

void BM_LayoutEditorNudge100In3Windows(benchmark::State& state) {
    EditedInThreeWindows edited;
    double step = 1;
    for (auto _ : state) {
        // An arrow key: the selected item moves and every window follows.
        edited.editor.move_selection(step, 0, false);
        step = -step;
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_LayoutEditorNudge100In3Windows)->Unit(benchmark::kMillisecond);

void BM_LayoutEditorRebuild100In3Windows(benchmark::State& state) {
    EditedInThreeWindows edited;
    int entry = 1;
    for (auto _ : state) {
        // The horizontal mode drop: recorded for undo, every window re-realised.
        edited.editor.on_combo(layout_window_ids::kHorizDrop, entry);
        entry = 1 - entry;
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_LayoutEditorRebuild100In3Windows)->Unit(benchmark::kMillisecond);

void BM_UicSetupUi100In3Windows(benchmark::State& state) {
    ensure_bench_app();
    QWidget parents[kWindows];
    // The panels' font, which the edited panels' controls inherit too.
    for (QWidget& p : parents) p.setFont(panel_font());
    QWidget* forms[kWindows] = {};
    int reported = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindows; ++i) {
            delete forms[i];
            forms[i] = new QWidget(&parents[i]);
            Ui_Panel100 ui;
            ui.setupUi(forms[i]);
            connect_reports(forms[i], &reported);
            benchmark::DoNotOptimize(ui.c1100);
        }
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_UicSetupUi100In3Windows)->Unit(benchmark::kMillisecond);

}  // namespace
