// The "Timing" page refreshed over 1,000 selected in-between keys (what the
// keys share: mode, modes available, sampling and the common curve, then the
// radios, the preset list and the graph), beside a plain Qt loop over the
// same keys filling the same controls.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "Fairing.h"
#include "KeyCell.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "MFCKeyCellTimingInspector.h"
#include "SubColumn.h"
#include "XSheetSelection.h"
#include "bench_support.h"

namespace {

constexpr int kKeys = 1000;

// A track of in-between keys two frames apart, every one selected.
struct SelectedKeys {
    bool app = (ensure_bench_app(), true);
    SubColumn track;
    KeySelection selection{nullptr};
    std::vector<KeyCell*> keys;
    SelectedKeys() {
        track.adopt_frame_count(2 * kKeys + 2);
        for (int i = 0; i < kKeys; ++i) {
            KeyCell* k = track.make_key_at(1 + 2 * i);
            k->set_interpolation_mode(kKeyInterpolate);
            if (k->fairing() == nullptr) k->set_fairing(new Fairing(2));
            keys.push_back(k);
        }
        for (KeyCell* k : keys) selection.add(k);
        current() = &selection;
    }
    ~SelectedKeys() { current() = nullptr; }
    static KeySelection*& current() {
        static KeySelection* one = nullptr;
        return one;
    }
};

void BM_TimingPageRefresh1000Keys(benchmark::State& state) {
    SelectedKeys s;
    KeyCellTimingInspector_WIN32::install_selection_source([] { return SelectedKeys::current(); });
    KeyCellTimingInspector_WIN32 backend(true);
    backend.page().page_widget()->resize(520, 420);
    for (auto _ : state) {
        // A changed selection: what the keys share is worked out again.
        s.selection.changed();
        backend.refresh();
    }
    KeyCellTimingInspector_WIN32::install_selection_source(nullptr);
}
BENCHMARK(BM_TimingPageRefresh1000Keys)->Unit(benchmark::kMicrosecond);

// The peer: the same controls, filled from one loop over the same keys.
void BM_QtLoopFillsTheSameControls1000Keys(benchmark::State& state) {
    SelectedKeys s;
    QWidget page;
    page.resize(520, 420);
    QRadioButton* modes[3];
    QRadioButton* samples[4];
    for (auto*& r : modes) r = new QRadioButton(&page);
    for (auto*& r : samples) r = new QRadioButton(&page);
    auto* presets = new QComboBox(&page);
    for (int i = 0; i < 10; ++i) presets->addItem(QString::number(i));
    auto* graph = new QWidget(&page);
    Fairing common(0);
    for (auto _ : state) {
        bool available[3] = {false, false, false};
        int mode = -2, step = -2, considered = 0;
        long span = 0;
        const Fairing* first = nullptr;
        for (KeyCell* k : s.keys) {
            for (int m = 0; m < 3; ++m) available[m] = available[m] || k->allows_interpolation(m);
            mode = mode == -2 ? k->mode() : (mode == k->mode() ? mode : 3);
            const int st = k->fairing() != nullptr ? k->fairing()->step() : 0;
            step = step == -2 ? st : (step == st ? step : 0);
            if (k->mode() != kKeyInterpolate || k->fairing() == nullptr) continue;
            if (first == nullptr) first = k->fairing();
            span += k->fairing()->length();
            ++considered;
        }
        if (first != nullptr) {
            common = *first;
            common.set_step(step > 0 ? step : 1);
            common.set_length(static_cast<int>(std::floor(double(span) / considered + 0.5)));
            common.set_multiple_keys(considered > 1);
        }
        const int shown = mode == 0 ? 2 : mode == 1 ? 1 : mode == 2 ? 0 : -1;
        for (int m = 0; m < 3; ++m) {
            modes[m]->setEnabled(available[2 - m]);
            modes[m]->setChecked(m == shown);
        }
        for (int i = 0; i < 4; ++i) samples[i]->setChecked(i == step - 1);
        presets->setEnabled(first != nullptr);
        presets->setCurrentIndex(0);
        graph->update();
        benchmark::DoNotOptimize(common.length());
    }
}
BENCHMARK(BM_QtLoopFillsTheSameControls1000Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
