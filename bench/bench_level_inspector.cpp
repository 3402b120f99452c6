// The level inspector's list rebuilt for a 5,000-drawing level, as a refresh
// that finds the names changed rebuilds it, beside a QTreeView over a
// QStandardItemModel filled with the same rows (uniform row heights, the same
// icons); and the drawing-name file read at 2,500, 5,000 and 10,000 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <string>
#include <vector>

#include "LevelInspector_WIN32.h"
#include "PencilTestFiles.h"
#include "bench_support.h"

namespace {

constexpr int kDrawings = 5000;

struct InspectorRows {
    std::vector<QORString> names;
    std::vector<int> states;
    InspectorRows() {
        for (int i = 0; i < kDrawings; ++i) {
            names.emplace_back(("Ball " + std::to_string(i + 1)).c_str());
            states.push_back(i % 3);
        }
    }
};

const InspectorRows& rows() {
    static const InspectorRows r;
    return r;
}

void BM_LevelInspectorRebuild(benchmark::State& state) {
    ensure_bench_app();
    LevelInspector_WIN32 inspector(true);
    inspector.frame()->resize(240, 400);
    inspector.frame()->show();
    const InspectorRows& r = rows();
    for (auto _ : state) {
        inspector.clear_entries();
        inspector.begin_entries();
        for (int i = 0; i < kDrawings; ++i) inspector.add_entry(r.names[static_cast<std::size_t>(i)], r.states[static_cast<std::size_t>(i)]);
        inspector.end_entries();
        QApplication::processEvents();
        benchmark::DoNotOptimize(inspector.model().rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}
BENCHMARK(BM_LevelInspectorRebuild)->Unit(benchmark::kMillisecond);

// The peer: the same rows as items of a standard model under a tree view.
void BM_QStandardItemModelPeer(benchmark::State& state) {
    ensure_bench_app();
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Drawings")});
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(240, 400);
    view.show();
    const InspectorRows& r = rows();
    for (auto _ : state) {
        model.removeRows(0, model.rowCount());
        QList<QStandardItem*> items;
        items.reserve(kDrawings);
        for (int i = 0; i < kDrawings; ++i) {
            auto* item = new QStandardItem(LevelInspectorModel::state_icon(r.states[static_cast<std::size_t>(i)]),
                                           QString::fromUtf8(r.names[static_cast<std::size_t>(i)].c_str()));
            items.push_back(item);
        }
        // One column of rows appended at once: the peer's fastest fill.
        model.invisibleRootItem()->appendRows(items);
        QApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}
BENCHMARK(BM_QStandardItemModelPeer)->Unit(benchmark::kMillisecond);

void BM_NamesFileRead(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::string text = "0 rows:" + std::to_string(rows) + " cols:24\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c <= 24; ++c) text += (c % 3 == 0 ? "-1" : std::to_string(c)) + " ";
        text += "\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_names_file(text));
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_NamesFileRead)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
