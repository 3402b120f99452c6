// Panels: realising a 60-control layout into Qt controls beside the setupUi
// that uic generates for the same form, and resizing it 1,000 times through
// the control resizer and through flex rules beside a QGridLayout over the
// same controls.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QWidget>
#include <cstdlib>

#include "ControlResizer.h"
#include "FakeWindowPrimitives.h"
#include "FlexLayout.h"
#include "LayoutBuilder.h"
#include "PanelClient.h"
#include "PanelFont.h"
#include "PanelHostWindow.h"
#include "QtControlGeometry.h"
#include "QtLayoutRealiser.h"
#include "bench_panel_support.h"
#include "ui_panel60.h"
#include "bench_support.h"

namespace {

constexpr int kControls = 60, kColumns = 6, kResizes = 1000;
const char* kLayout = "BenchPanel60";

// The same ten kinds in the same places as panel60.ui; each follows the grid
// cell it starts in: stretched across and down.
void register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    register_grid_layout(kLayout, kControls, kColumns, 3, 3);
}

struct Host : BenchPanelHost {
    Host() : BenchPanelHost(660, 300) {}
};

void BM_PanelRealise60(benchmark::State& state) {
    ensure_bench_app();
    register_layout();
    Host host;
    for (auto _ : state) {
        PanelClient client;
        host.attach_panel("", kLayout, &client);
        benchmark::DoNotOptimize(client.peer());
        host.detach_panel(&client, true);
        // The events a running application would have dispatched by now.
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_PanelRealise60)->Unit(benchmark::kMicrosecond);

void BM_UicSetupUi60(benchmark::State& state) {
    ensure_bench_app();
    QWidget parent;
    // The panel's font, as the realised controls show it: each control
    // resolves the font it inherits, here as there.
    parent.setFont(panel_font());
    int reported = 0;
    for (auto _ : state) {
        auto* form = new QWidget(&parent);
        Ui_Panel60 ui;
        ui.setupUi(form);
        connect_reports(form, &reported);
        benchmark::DoNotOptimize(ui.c1060);
        delete form;
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_UicSetupUi60)->Unit(benchmark::kMicrosecond);

// The sizes a resize loop walks through: growing and shrinking by a few pixels.
QSize size_at(int k) { return {660 + (k % 97), 300 + (k % 41)}; }

void BM_PanelResize1000_ControlResizer(benchmark::State& state) {
    ensure_bench_app();
    register_layout();
    Host host;
    PanelClient client;
    host.attach_panel("", kLayout, &client);
    ControlResizer* resizer = static_cast<QtPanelPeer*>(client.peer())->resizer();
    for (auto _ : state) {
        for (int k = 0; k < kResizes; ++k) {
            host.widget.resize(size_at(k));
            resizer->apply();
        }
    }
    host.detach_panel(&client, true);
    state.SetItemsProcessed(state.iterations() * kResizes);
}
BENCHMARK(BM_PanelResize1000_ControlResizer)->Unit(benchmark::kMillisecond);

void BM_PanelResize1000_Flex(benchmark::State& state) {
    ensure_bench_app();
    register_layout();
    Host host;
    PanelClient client;
    host.attach_panel("", kLayout, &client);
    auto* peer = static_cast<QtPanelPeer*>(client.peer());
    QtControlGeometry geometry(&host.widget);
    FlexLayout flex(&geometry);
    flex.set_reference_size(660, 300);
    for (int i = 0; i < kControls; ++i) {
        geometry.add(1001 + i, peer->control(1001 + i));
        // The share of the growth of the columns left of it and of its own.
        const int col = i % kColumns, row = i / kColumns;
        const FlexHorizontalRule h(float(col) / kColumns, float(col + 1) / kColumns);
        const FlexVerticalRule v(float(row) / 10, float(row + 1) / 10);
        flex.add_rule(1001 + i, h, v);
    }
    for (auto _ : state) {
        for (int k = 0; k < kResizes; ++k) {
            const QSize s = size_at(k);
            host.widget.resize(s);
            flex.follow(s.width(), s.height());
        }
    }
    host.detach_panel(&client, true);
    state.SetItemsProcessed(state.iterations() * kResizes);
}
BENCHMARK(BM_PanelResize1000_Flex)->Unit(benchmark::kMillisecond);

void BM_PanelResize1000_QGridLayout(benchmark::State& state) {
    ensure_bench_app();
    QWidget parent;
    parent.setFont(panel_font());  // the controls' sizes as the panel's show them
    parent.resize(660, 300);
    auto* form = new QWidget(&parent);
    Ui_Panel60 ui;
    ui.setupUi(form);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < controls.size(); ++i) grid->addWidget(controls[i], i / kColumns, i % kColumns);
    grid->activate();
    for (auto _ : state) {
        for (int k = 0; k < kResizes; ++k) {
            const QSize s = size_at(k);
            form->resize(s);
            grid->setGeometry(QRect(QPoint(0, 0), s));
        }
    }
    state.SetItemsProcessed(state.iterations() * kResizes);
}
BENCHMARK(BM_PanelResize1000_QGridLayout)->Unit(benchmark::kMillisecond);

}  // namespace
