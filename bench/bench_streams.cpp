// Object streams: writing and reading 100,000 small objects through the text
// and binary codecs on memory, beside a memcpy of the same number of bytes
// (the memory limit the figures are read against).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteChain.h"
#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORClass.h"
#include "QORLinkedList.h"

class BenchStreamPoint : public QORObject {
    QOR_DECLARE_CLASS(BenchStreamPoint)
public:
    BenchStreamPoint(int i = 0, double d = 0) : id(i), weight(d) {}
    explicit BenchStreamPoint(QORIStream& in) : QORObject(in) { in >> id >> weight; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << id << weight;
    }
    int id = 0;
    double weight = 0;
};
QOR_DEFINE_CLASS(BenchStreamPoint, "QORObject", 100)

namespace {

constexpr int kObjects = 100000;

const std::vector<BenchStreamPoint>& points() {
    static const std::vector<BenchStreamPoint> all = [] {
        std::vector<BenchStreamPoint> v;
        v.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) v.emplace_back(i * 37 - 50000, i * 0.25);
        return v;
    }();
    return all;
}

// The 100,000 points as one list, so that one record holds them all and every
// object goes through the numbering table.
const QORLinkedList& point_list() {
    static const QORLinkedList* list = [] {
        auto* l = new QORLinkedList(false);
        for (const BenchStreamPoint& p : points()) l->append(const_cast<BenchStreamPoint*>(&p));
        return l;
    }();
    return *list;
}

std::unique_ptr<HeaderOStream> open_stream(bool binary, ByteSink* sink) {
    if (binary) return std::make_unique<BinaryOStream>(sink, false);
    return std::make_unique<QOROFileStream>(sink, false);
}

// Writes the points one top-level record each (or as one list) and answers the bytes.
std::string write_points(bool binary, bool as_list) {
    ChainWriter sink;
    {
        std::unique_ptr<HeaderOStream> out = open_stream(binary, &sink);
        if (as_list) {
            *out << &point_list();
        } else {
            for (const BenchStreamPoint& p : points()) *out << &p;
        }
        out->close();
    }
    sink.close();
    ChainReader reader(sink.first_block(), false);
    std::unique_ptr<ByteBuffer> all = reader.contents();
    return std::string(all->chars(), static_cast<size_t>(all->size()));
}

const std::string& stream_bytes(bool binary, bool as_list) {
    static const std::string text = write_points(false, false);
    static const std::string bin = write_points(true, false);
    static const std::string text_list = write_points(false, true);
    static const std::string bin_list = write_points(true, true);
    if (as_list) return binary ? bin_list : text_list;
    return binary ? bin : text;
}

void BM_stream_write(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    const bool as_list = state.range(1) != 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        ChainWriter sink;
        std::unique_ptr<HeaderOStream> out = open_stream(binary, &sink);
        if (as_list) {
            *out << &point_list();
        } else {
            for (const BenchStreamPoint& p : points()) *out << &p;
        }
        out->close();
        bytes = sink.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    state.SetLabel(std::string(binary ? "binary" : "text") + (as_list ? ", one record" : ", top level"));
}

void BM_stream_read(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    const bool as_list = state.range(1) != 0;
    const std::string& bytes = stream_bytes(binary, as_list);
    for (auto _ : state) {
        ByteReader source(bytes.data(), static_cast<int>(bytes.size()));
        HeaderIStream in(&source, false);
        if (as_list) {
            auto* list = static_cast<QORLinkedList*>(in.read_object(QORLinkedList::descriptor()));
            if (list == nullptr || list->count() != kObjects) state.SkipWithError("list not read back");
            if (list != nullptr) list->set_owns(true);
            delete list;
        } else {
            for (int i = 0; i < kObjects; ++i) {
                QORObject* ob = in.read_object(BenchStreamPoint::descriptor());
                if (ob == nullptr) {
                    state.SkipWithError("object not read back");
                    break;
                }
                delete ob;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    state.SetLabel(std::string(binary ? "binary" : "text") + (as_list ? ", one record" : ", top level"));
}

// The reference: copying as many bytes as the stream holds.
void BM_stream_memcpy(benchmark::State& state) {
    const std::string& bytes = stream_bytes(state.range(0) != 0, false);
    std::vector<char> dst(bytes.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(state.range(0) != 0 ? "binary-sized" : "text-sized");
}

}  // namespace

BENCHMARK(BM_stream_write)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_read)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
