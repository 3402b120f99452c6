// Scrubbing a level through the drawing object provider: each frame locks the
// next drawing, which charges its layers to the shared budget
// ("SystemCacheSize" 64), so that every few frames the least recently used
// drawings are unloaded. Beside it the ordered LRU of a list and a hash map on
// the same budget. Per frame the cost must not grow with the level's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "DrawingObjectProvider.h"
#include "ObjectProvider.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "Settings.h"

namespace {
constexpr int kLayerBytes = 512 * 1024;
constexpr std::int64_t kBudget = 64LL * 1048576;

// A drawing whose only content is the size of its layers.
class ScrubDrawing : public ProvidedDrawing {
public:
    explicit ScrubDrawing(const QORString& path) : path_(path) {}
    ClassDescriptor* class_descriptor() const override { return DirtyableOb::descriptor(); }
    void unload_layers() override {
        if (!loaded_) return;
        loaded_ = false;
        if (entry_) entry_->add_bytes(-kLayerBytes);
    }
    bool can_unload_layers() const override { return loaded_; }
    void use() {
        if (loaded_) return;
        loaded_ = true;
        if (entry_) entry_->add_bytes(kLayerBytes);
    }
    void set_provider_entry(ProviderEntry* entry) override { entry_ = entry; }
    QORString drawing_path() const override { return path_; }
    void add_reference_flags(int) override {}
    const PalTemplateTable* model_table() const override { return nullptr; }
    int width() const override { return 1920; }
    int height() const override { return 1080; }
    Vector2 alignment_origin() const override { return Vector2(0, 0); }
    double alignment_resolution() const override { return 120; }

private:
    QORString path_;
    ProviderEntry* entry_ = nullptr;
    bool loaded_ = false;
};

ProvidedDrawing* make(const QORFileReference& ref, ChangeManager*) { return new ScrubDrawing(ref.local_path()); }

void provider_scrub(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ScopedDefault budget("*.SystemCacheSize", "64");
    ObjectProvider::reread_budget();
    set_drawing_maker(&make);
    std::vector<QORString> paths;
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        paths.emplace_back(("/bench/level" + std::to_string(n) + "/" + std::to_string(i)).c_str());
        ids.push_back(drawing_id_for_path(paths.back(), 0));
    }
    int frame = 0;
    for (auto _ : state) {
        const int id = ids[static_cast<std::size_t>(frame)];
        if (auto* d = static_cast<ScrubDrawing*>(lock_drawing(id))) d->use();
        unlock_drawing(id);
        frame = frame + 1 == n ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["MB_in_use"] = static_cast<double>(ObjectProvider::bytes_in_use()) / 1048576.0;
    for (const QORString& p : paths) release_drawing_path(p);
    set_drawing_maker(nullptr);
    ObjectProvider::reread_budget();
}

// The peer: a list in order of use and a map from id to its place.
void ordered_lru_scrub(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::int64_t target = static_cast<std::int64_t>(static_cast<double>(kBudget) * 0.8333333333333334);
    std::list<int> order;
    std::unordered_map<int, std::list<int>::iterator> where;
    std::int64_t in_use = 0;
    int frame = 0;
    for (auto _ : state) {
        auto it = where.find(frame);
        if (it != where.end()) {
            order.splice(order.end(), order, it->second);
        } else {
            where.emplace(frame, order.insert(order.end(), frame));
            in_use += kLayerBytes;
            if (in_use > kBudget) {
                while (in_use > target && !order.empty()) {
                    where.erase(order.front());
                    order.pop_front();
                    in_use -= kLayerBytes;
                }
            }
        }
        benchmark::DoNotOptimize(in_use);
        frame = frame + 1 == n ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

BENCHMARK(provider_scrub)->Name("DrawingProvider/Scrub")->Arg(500)->Arg(2000)->Arg(8000);
BENCHMARK(ordered_lru_scrub)->Name("DrawingProvider/OrderedLRUPeer")->Arg(500)->Arg(2000)->Arg(8000);
