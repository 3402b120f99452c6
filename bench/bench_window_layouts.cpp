// Recalling a layout set of 60 MDI windows (fitting, conversion to pixels,
// placing and showing each window, restacking them in the stored order),
// beside Qt's own restoreGeometry of the same 60 windows (the floor). Both
// alternate between two arrangements, so every pass moves every window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "FakeLayoutFrame.h"
#include "FakeScreenInfo.h"
#include "QORWindow.h"
#include "QtApplication.h"
#include "QtWindowPrimitives.h"
#include "WindowLayoutManager.h"
#include "bench_support.h"

namespace {

constexpr int kWindows = 60;

class BenchWindow : public QORWindow {
public:
    BenchWindow(QMdiArea& area, int i) : name_(QORString("Window ") + QORString(i, 0)) {
        sub_ = area.addSubWindow(new QWidget);
        sub_->setWindowTitle(name_.c_str());
        prims_ = std::make_unique<QtWindowPrimitives>(sub_);
        set_platform_window(prims_.get());
        sub_->show();
    }
    ~BenchWindow() override { set_platform_window(nullptr); }
    QORString layout_name() const override { return name_; }
    QMdiSubWindow* sub() const { return sub_; }

private:
    QORString name_;
    QMdiSubWindow* sub_;
    std::unique_ptr<QtWindowPrimitives> prims_;
};

// 60 windows in an MDI area of 1200 by 900, in two arrangements.
struct Desk {
    QMdiArea area;
    std::vector<std::unique_ptr<BenchWindow>> windows;
    FakeLayoutFrame frame;
    FakeScreenInfo screen;
    WindowLayoutManager manager{std::make_unique<QORWindowLayouts>()};
    std::vector<QByteArray> geometry[2];

    Desk() {
        area.resize(1200, 900);
        area.show();
        frame.width = 1200;
        frame.height = 900;
        manager.attach(&frame, &screen);
        for (int i = 0; i < kWindows; ++i) {
            windows.push_back(std::make_unique<BenchWindow>(area, i));
            manager.register_window(windows.back()->layout_name(), windows.back().get());
        }
        for (int set = 0; set < 2; ++set) {
            for (int i = 0; i < kWindows; ++i) {
                const int x = (i % 10) * 100 + set * 30, y = (i / 10) * 120 + set * 20;
                windows[i]->sub()->setGeometry(x, y, 180 + set * 40, 140 + set * 30);
            }
            // The fake frame's stacking order: the windows' own, topmost first.
            frame.z.clear();
            for (QMdiSubWindow* s : area.subWindowList(QMdiArea::StackingOrder))
                for (auto& w : windows)
                    if (w->sub() == s) frame.z.insert(frame.z.begin(), w->platform_window());
            std::cerr.setstate(std::ios::failbit);  // the stored keys are printed
            manager.store_set(1 + set);
            std::cerr.clear();
            for (auto& w : windows) geometry[set].push_back(w->sub()->saveGeometry());
        }
    }
};

Desk& desk() {
    static Desk* d = [] {
        ensure_bench_app();
        return new Desk;
    }();
    return *d;
}

void BM_WindowLayouts_RecallSet(benchmark::State& state) {
    Desk& d = desk();
    int set = 0;
    std::cerr.setstate(std::ios::failbit);  // the order changes are printed
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.manager.recall_set(1 + set));
        set ^= 1;
    }
    std::cerr.clear();
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_WindowLayouts_RecallSet);

void BM_WindowLayouts_QtRestoreGeometry(benchmark::State& state) {
    Desk& d = desk();
    int set = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindows; ++i) benchmark::DoNotOptimize(d.windows[i]->sub()->restoreGeometry(d.geometry[set][i]));
        set ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_WindowLayouts_QtRestoreGeometry);

}  // namespace
