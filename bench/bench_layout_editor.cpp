// The layout editor: after an edit, a 100-control layout open in three
// windows follows in all three: a nudge moves the controls through their
// resizing rules, a change of resizing mode re-realises the panels; beside
// the setupUi that uic generates building the same three forms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "FakeWindowPrimitives.h"
#include "LayoutBuilder.h"
#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "PanelHostWindow.h"
#include "QtApplication.h"
#include "QtLayoutRealiser.h"
#include "ui_panel100.h"

namespace {

constexpr int kControls = 100, kColumns = 10, kWindows = 3;
const char* kLayout = "BenchEditedPanel100";

void ensure_app() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "kaldra_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QtApplication* app = new QtApplication(argc, argv);
    (void)app;
}

// The ten kinds of panel100.ui in its places.
void register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    const QORString values[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < kControls; ++i) {
        const int id = 1001 + i;
        const QORString name(("C" + std::to_string(id)).c_str());
        const QORString label(("Item " + std::to_string(i)).c_str());
        switch (i % 10) {
            case 0: b.add_button(id, name, label); break;
            case 1: b.add_frame(id, name, label); break;
            case 2: b.add_tickbox(id, name, label); break;
            case 3: b.add_radiobutton(id, name, label, 1); break;
            case 4: b.add_static_text(id, name, label); break;
            case 5: b.add_edit_text(id, name, 0); break;
            case 6: b.add_edit_text(id, name, 3); break;
            case 7: b.add_list(id, name, true); break;
            case 8: b.add_combo(id, name, 3, values); break;
            default: b.add_h_slider(id, name); break;
        }
        b.add_resizing(id, (i % kColumns) * 110, (i / kColumns) * 30, 100, 24, -1, 0, 0, true);
    }
    b.define_initial_size(1100, 300);
    b.release_layout();
}

struct Window : PanelHostWindow {
    FakeWindowPrimitives prim;
    QWidget widget;
    Window() {
        set_platform_window(&prim);
        widget.resize(1100, 300);
    }
    GraphicCanvas* canvas() const override { return nullptr; }
    void panel_attached(PanelPeer* peer) override {
        static_cast<QtPanelPeer*>(peer)->resizer()->measure_with_size(1100, 300);
    }
    void* host_wnd() const override { return const_cast<QWidget*>(&widget); }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override { return std::make_unique<QtLayoutRealiser>(this, &widget); }
};

void BM_LayoutEditorNudge100In3Windows(benchmark::State& state) {
    ensure_app();
    register_layout();
    Window windows[kWindows];
    PanelClient clients[kWindows];
    for (int i = 0; i < kWindows; ++i) windows[i].attach_panel("", kLayout, &clients[i]);
    LayoutEditor editor;
    editor.on_list_select(layout_window_ids::kLayoutList, layout_registry().index_of(kLayout));
    PanelLayout* layout = layout_registry().find(kLayout);
    layout->item_at(0)->selected = true;
    double step = 1;
    for (auto _ : state) {
        // An arrow key: the selected item moves and every window follows.
        editor.move_selection(step, 0, false);
        step = -step;
        QCoreApplication::sendPostedEvents();
    }
    layout->item_at(0)->selected = false;
    for (int i = 0; i < kWindows; ++i) windows[i].detach_panel(&clients[i], true);
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_LayoutEditorNudge100In3Windows)->Unit(benchmark::kMillisecond);

void BM_LayoutEditorRebuild100In3Windows(benchmark::State& state) {
    ensure_app();
    register_layout();
    Window windows[kWindows];
    PanelClient clients[kWindows];
    for (int i = 0; i < kWindows; ++i) windows[i].attach_panel("", kLayout, &clients[i]);
    LayoutEditor editor;
    editor.on_list_select(layout_window_ids::kLayoutList, layout_registry().index_of(kLayout));
    PanelLayout* layout = layout_registry().find(kLayout);
    layout->item_at(0)->selected = true;
    int entry = 1;
    for (auto _ : state) {
        // The horizontal mode drop: recorded for undo, every window re-realised.
        editor.on_combo(layout_window_ids::kHorizDrop, entry);
        entry = 1 - entry;
        QCoreApplication::sendPostedEvents();
    }
    layout->item_at(0)->selected = false;
    for (int i = 0; i < kWindows; ++i) windows[i].detach_panel(&clients[i], true);
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_LayoutEditorRebuild100In3Windows)->Unit(benchmark::kMillisecond);

void BM_UicSetupUi100In3Windows(benchmark::State& state) {
    ensure_app();
    QWidget parents[kWindows];
    QWidget* forms[kWindows] = {};
    for (auto _ : state) {
        for (int i = 0; i < kWindows; ++i) {
            delete forms[i];
            forms[i] = new QWidget(&parents[i]);
            Ui_Panel100 ui;
            ui.setupUi(forms[i]);
            benchmark::DoNotOptimize(ui.c1100);
        }
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls * kWindows);
}
BENCHMARK(BM_UicSetupUi100In3Windows)->Unit(benchmark::kMillisecond);

}  // namespace
