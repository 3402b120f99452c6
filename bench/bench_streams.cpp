// Object streams: writing and reading small objects through the text and
// binary codecs on memory, beside a memcpy of the same number of bytes (the
// memory limit the figures are read against). One record of 10,000, 100,000
// and 400,000 objects shows the cost per object as the record grows. The
// 100,000 objects (an int and a double, one allocation each) also go through
// serialization peers in the same run, where they were built in: cereal's
// binary archive (its objects registered polymorphically and read through base
// pointers, as our stream reads them; the same read of the concrete type is
// shown beside it), Boost's binary and text archives, and a hand-written
// encoder and decoder (the floor). At exit the speed of each pair is printed
// (objects per second of thread CPU time over the last run of each side).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if KALDRA_BENCH_CEREAL
#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/vector.hpp>
#endif
#if KALDRA_BENCH_BOOST_SERIALIZATION
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/vector.hpp>
#endif

#include "bench_support.h"
#include "ByteChain.h"
#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORClass.h"
#include "QORLinkedList.h"

// Measures how fast small objects go out through the text and binary streams and come back, and
// sets the peers' times beside them. One static vector of points supplies the values for every
// side; lists and arrays only borrow pointers into it, while objects read back are freed by the
// reader. Read benchmarks prepare their bytes before the clock starts. Most loops run through one
// timing helper, which files a rate under a side's name in a global table, and that table's
// destructor prints the pairs for which both names were recorded.
class BenchStreamPoint : public QORObject {
    QOR_DECLARE_CLASS(BenchStreamPoint)
public:
    BenchStreamPoint(int i = 0, double d = 0) : id(i), weight(d) {}
    // The base part is read first, then the fields in the order storer writes them. The two must
    // change together, or every later value in the record is misread.
    explicit BenchStreamPoint(QORIStream& in) : QORObject(in) { in >> id >> weight; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << id << weight;
    }
    int id = 0;
    double weight = 0;
};
QOR_DEFINE_CLASS(BenchStreamPoint, "QORObject", 100)

// The points as one record: a count and the objects, read back one allocation
// each into a vector, as the peers read theirs.
class BenchStreamPointArray : public QORObject {
    QOR_DECLARE_CLASS(BenchStreamPointArray)
public:
    BenchStreamPointArray() = default;
    // An array built from a stream owns its points, since read_object makes each of them for it; a
    // default-constructed one only borrows.
    explicit BenchStreamPointArray(QORIStream& in) : QORObject(in), owns(true) {
        int n = 0;
        in >> n;
        // A failed read or a negative count leaves the array empty and makes sure that the stream
        // carries an error, keeping an earlier one if there is one.
        if (in.error() != 0 || n < 0) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        // The count comes from the input, so it is trusted only up to 1,048,576 entries for the
        // reservation. A count of 400,000 is reserved in full; a larger one lets the vector grow
        // as objects really arrive.
        points.reserve(static_cast<size_t>(n < (1 << 20) ? n : (1 << 20)));
        // The error is tested before each object, so a damaged record ends the loop early and
        // leaves fewer points than the count says. The benchmark finds this by comparing sizes.
        for (int i = 0; i < n && in.error() == 0; ++i)
            points.push_back(static_cast<BenchStreamPoint*>(in.read_object(BenchStreamPoint::descriptor())));
    }
    ~BenchStreamPointArray() override {
        // Borrowed points are elements of the static vector, not separate allocations, so deleting
        // them would corrupt the heap.
        if (owns)
            for (BenchStreamPoint* p : points) delete p;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << static_cast<int>(points.size());
        for (const BenchStreamPoint* p : points) out << static_cast<const QORObject*>(p);
    }
    std::vector<BenchStreamPoint*> points;
    bool owns = false;
};
QOR_DEFINE_CLASS(BenchStreamPointArray, "QORObject", 100)

namespace {

constexpr int kObjects = 100000;
constexpr int kMostObjects = 400000;

// Pointers to these elements are kept by the list and the arrays, so the vector must not change
// after it is built. Element 1000 has id 1000 * 37 - 50000 = -13000 and weight 250.0; quarters are
// exact in a double.
const std::vector<BenchStreamPoint>& points() {
    static const std::vector<BenchStreamPoint> all = [] {
        std::vector<BenchStreamPoint> v;
        v.reserve(kMostObjects);
        for (int i = 0; i < kMostObjects; ++i) v.emplace_back(i * 37 - 50000, i * 0.25);
        return v;
    }();
    return all;
}

// The first 100,000 points as one list, so that one record holds them all and
// every object goes through the numbering table.
const QORLinkedList& point_list() {
    // Built once and kept until the process ends. The const_cast only satisfies append's parameter
    // type; the points stay the property of the static vector.
    static const QORLinkedList* list = [] {
        auto* l = new QORLinkedList(false);
        for (int i = 0; i < kObjects; ++i) l->append(const_cast<BenchStreamPoint*>(&points()[size_t(i)]));
        return l;
    }();
    return *list;
}

// The first n points as one array record (not owning them).
const BenchStreamPointArray& point_array(int n) {
    // One array per size, made on first request. Map nodes do not move and the array sits behind a
    // pointer, so a returned reference stays valid when other sizes are added.
    static std::map<int, std::unique_ptr<BenchStreamPointArray>> arrays;
    std::unique_ptr<BenchStreamPointArray>& a = arrays[n];
    if (!a) {
        a = std::make_unique<BenchStreamPointArray>();
        for (int i = 0; i < n; ++i) a->points.push_back(const_cast<BenchStreamPoint*>(&points()[size_t(i)]));
    }
    return *a;
}

// Callers declare the sink before the stream, so it outlives the stream that writes to it.
std::unique_ptr<HeaderOStream> open_stream(bool binary, ByteSink* sink) {
    if (binary) return std::make_unique<BinaryOStream>(sink, false);
    return std::make_unique<QOROFileStream>(sink, false);
}

// What one benchmark writes: the first 100,000 points one top-level record
// each, as one list, or the first n as one array record.
enum class Shape { kTopLevel, kList, kArray };

// Only the array shape looks at n; the other two write 100,000 points whatever n is.
void write_shape(QOROStream& out, Shape shape, int n) {
    switch (shape) {
        case Shape::kTopLevel:
            for (int i = 0; i < kObjects; ++i) out << static_cast<const QORObject*>(&points()[size_t(i)]);
            break;
        case Shape::kList:
            out << static_cast<const QORObject*>(&point_list());
            break;
        case Shape::kArray:
            out << static_cast<const QORObject*>(&point_array(n));
            break;
    }
}

std::string write_points(bool binary, Shape shape, int n) {
    ChainWriter sink;
    {
        // The inner scope closes and destroys the stream before the sink is closed and its blocks
        // are read, so the copy below holds everything the stream wrote.
        std::unique_ptr<HeaderOStream> out = open_stream(binary, &sink);
        write_shape(*out, shape, n);
        out->close();
    }
    sink.close();
    ChainReader reader(sink.first_block(), false);
    std::unique_ptr<ByteBuffer> all = reader.contents();
    return std::string(all->chars(), static_cast<size_t>(all->size()));
}

// Encodes each combination once and keeps it, so that the repeated calls the benchmark library
// makes to a function do not encode again. The reference stays valid as the map grows.
const std::string& stream_bytes(bool binary, Shape shape, int n = kObjects) {
    static std::map<std::tuple<bool, Shape, int>, std::string> made;
    std::string& s = made[{binary, shape, n}];
    // A new map entry starts as an empty string, which marks bytes not made yet.
    if (s.empty()) s = write_points(binary, shape, n);
    return s;
}

// ---- the pairs printed at exit

struct Ratios {
    // The keys are the side names passed to timed. They must match the names in the pairs table
    // letter for letter, or the pair is silently left out.
    std::map<std::string, double> rate;  // objects per second by side
    // Runs when the global below is destroyed at normal exit, after all benchmarks have stored
    // their rates.
    ~Ratios() {
        static const std::pair<const char*, const char*> pairs[] = {
            {"binary write", "cereal binary write"},      {"binary read", "cereal binary read"},
            {"binary write", "cereal concrete write"},    {"binary read", "cereal concrete read"},
            {"binary write", "boost binary write"},       {"binary read", "boost binary read"},
            {"text write", "boost text write"},           {"text read", "boost text read"},
            {"binary write", "hand-written write"},       {"binary read", "hand-written read"},
        };
        bool any = false;
        for (const auto& [ours, peer] : pairs) {
            // Looked up with find, as operator[] would add a zero rate for a side that did not
            // run.
            const auto a = rate.find(ours), b = rate.find(peer);
            // A side may be missing because it was filtered out on the command line or not
            // compiled in; its pairs are then skipped.
            if (a == rate.end() || b == rate.end() || b->second <= 0) continue;
            // The heading waits for the first complete pair, so a run without one prints nothing
            // here.
            if (!any) {
                std::printf("\nObject streams relative to their peers, 100,000 objects in one record "
                            "(ours objects/s / peer objects/s; above 1 is faster)\n");
                any = true;
            }
            std::printf("  %-13s / %-21s %6.2f   (ours %7.2f M/s, peer %7.2f M/s)\n", ours, peer,
                        a->second / b->second, a->second / 1e6, b->second / 1e6);
        }
        if (any) std::fflush(stdout);
    }
};
Ratios ratios;

// Times the state's loop around body and records the rate under the side.
template <class Body>
void timed(benchmark::State& state, const char* side, int64_t objects, Body body) {
    // Two clock readings around the whole loop, not one pair per pass, keep the cost of reading
    // the clock out of the figure.
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        // Makes the compiler assume that memory is read here, so it cannot drop the stores the
        // body made.
        benchmark::ClobberMemory();
    }
    // A null side leaves the run out of the table, though the library still reports its item rate.
    // The test for positive time guards the division below.
    const double seconds = thread_seconds() - start;
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    // The best run of the side: other load on the machine only ever slows a run.
    if (side != nullptr && seconds > 0) {
        // A new side starts at 0, so its first run is taken. 20 passes over 100,000 objects in 0.5
        // s give 4,000,000 objects per second, printed as 4.00 M/s. Short trial runs made by the
        // library also compete for the best.
        double& best = ratios.rate[side];
        best = std::max(best, double(state.iterations()) * double(objects) / seconds);
    }
}

// ---- our streams

void BM_stream_write(benchmark::State& state) {
    // The first argument picks the codec (0 text, 1 binary), the second the shape (0 separate
    // records, 1 one list).
    const bool binary = state.range(0) != 0;
    const Shape shape = state.range(1) != 0 ? Shape::kList : Shape::kTopLevel;
    int64_t bytes = 0;
    timed(state, nullptr, kObjects, [&] {
        // Sink and stream are made and destroyed inside the body, so their setup and the release
        // of their memory count as part of writing.
        ChainWriter sink;
        std::unique_ptr<HeaderOStream> out = open_stream(binary, &sink);
        write_shape(*out, shape, kObjects);
        out->close();
        // Taken after close, so that anything close itself writes is counted. Each pass writes the
        // same data, so the last size serves for all of them below.
        bytes = sink.size();
        benchmark::DoNotOptimize(bytes);
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel(std::string(binary ? "binary" : "text") + (shape == Shape::kList ? ", one record" : ", top level"));
}

void BM_stream_read(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    const bool as_list = state.range(1) != 0;
    // Fetched before timed starts, which keeps the encoding out of the read time.
    const std::string& bytes = stream_bytes(binary, as_list ? Shape::kList : Shape::kTopLevel);
    timed(state, nullptr, kObjects, [&] {
        ByteReader source(bytes.data(), static_cast<int>(bytes.size()));
        HeaderIStream in(&source, false);
        if (as_list) {
            auto* list = static_cast<QORLinkedList*>(in.read_object(QORLinkedList::descriptor()));
            if (list == nullptr || list->count() != kObjects) state.SkipWithError("list not read back");
            // Makes the list free the points it was read with. The written list did not own its
            // points, and without this every pass could leave 100,000 objects behind.
            if (list != nullptr) list->set_owns(true);
            delete list;
        } else {
            for (int i = 0; i < kObjects; ++i) {
                // Each object is a record of its own and is freed before the next is read, so only
                // one is alive at a time, unlike in the list case.
                QORObject* ob = in.read_object(BenchStreamPoint::descriptor());
                if (ob == nullptr) {
                    state.SkipWithError("object not read back");
                    // Leaves only the object loop; the failure itself has already been recorded in
                    // the state.
                    break;
                }
                delete ob;
            }
        }
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(std::string(binary ? "binary" : "text") + (as_list ? ", one record" : ", top level"));
}

// One array record of n objects: the cost per object should not grow with n.
void BM_stream_write_record(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    const int n = static_cast<int>(state.range(1));
    int64_t bytes = 0;
    // Only the 100,000-object run is filed under a name, because the peers handle exactly that
    // many. The runs of 10,000 and 400,000 report their own figures but stay out of the pairs.
    timed(state, n == kObjects ? (binary ? "binary write" : "text write") : nullptr, n, [&] {
        ChainWriter sink;
        std::unique_ptr<HeaderOStream> out = open_stream(binary, &sink);
        write_shape(*out, Shape::kArray, n);
        out->close();
        bytes = sink.size();
        benchmark::DoNotOptimize(bytes);
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel(binary ? "binary" : "text");
}

void BM_stream_read_record(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    const int n = static_cast<int>(state.range(1));
    const std::string& bytes = stream_bytes(binary, Shape::kArray, n);
    timed(state, n == kObjects ? (binary ? "binary read" : "text read") : nullptr, n, [&] {
        ByteReader source(bytes.data(), static_cast<int>(bytes.size()));
        HeaderIStream in(&source, false);
        // Freed at the end of the body through the base class. The array owns its points, so their
        // deletion is timed, as it is for the peers' vectors.
        std::unique_ptr<QORObject> a(in.read_object(BenchStreamPointArray::descriptor()));
        // Checks that a record came back with the full count; the values themselves are not
        // compared.
        if (!a || static_cast<BenchStreamPointArray*>(a.get())->points.size() != size_t(n))
            state.SkipWithError("record not read back");
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(binary ? "binary" : "text");
}

// The reference: copying as many bytes as the stream holds.
void BM_stream_memcpy(benchmark::State& state) {
    const std::string& bytes = stream_bytes(state.range(0) != 0, Shape::kTopLevel);
    // Allocated and zeroed before the loop, so the copy does not pay for first touching the pages.
    std::vector<char> dst(bytes.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(state.range(0) != 0 ? "binary-sized" : "text-sized");
}

// ---- the peers: the same fields, one allocation per object

struct PeerPoint {
    int id = 0;
    double weight = 0;
#if KALDRA_BENCH_CEREAL
    // Cereal calls the same function to save and to load, so the order of the arguments is the
    // format in both directions.
    template <class Archive>
    void serialize(Archive& ar) {
        ar(id, weight);
    }
#endif
};

// Builds a fresh copy on each call, with the same values as points(). The separate allocations
// matter: the encoders must follow one pointer per object, as the streams do.
std::vector<std::unique_ptr<PeerPoint>> peer_points() {
    std::vector<std::unique_ptr<PeerPoint>> v;
    v.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        const BenchStreamPoint& p = points()[size_t(i)];
        v.push_back(std::make_unique<PeerPoint>(PeerPoint{p.id, p.weight}));
    }
    return v;
}

// The floor: a count, then each object's fields as raw bytes.
std::string hand_encode(const std::vector<std::unique_ptr<PeerPoint>>& v) {
    std::string out;
    // Sized once and filled in place. With a 4-byte int and an 8-byte double, 100,000 objects take
    // 4 + 100,000 * 12 = 1,200,004 bytes, without the padding PeerPoint has in memory.
    out.resize(sizeof(uint32_t) + v.size() * (sizeof(int) + sizeof(double)));
    char* p = out.data();
    const auto n = static_cast<uint32_t>(v.size());
    std::memcpy(p, &n, sizeof n);
    p += sizeof n;
    for (const auto& e : v) {
        // The fields are packed, so a double may lie on an unaligned address: the second object
        // starts at byte 16 and its weight at byte 20. Copying with memcpy is valid there, where a
        // cast pointer would not be.
        std::memcpy(p, &e->id, sizeof e->id);
        std::memcpy(p + sizeof e->id, &e->weight, sizeof e->weight);
        p += sizeof e->id + sizeof e->weight;
    }
    return out;
}

// Returns false and leaves v as it was when the input is too short for its count. Bytes beyond the
// last object are ignored.
bool hand_decode(const std::string& in, std::vector<std::unique_ptr<PeerPoint>>& v) {
    const char* p = in.data();
    const char* end = p + in.size();
    uint32_t n = 0;
    if (end - p < ptrdiff_t(sizeof n)) return false;
    std::memcpy(&n, p, sizeof n);
    p += sizeof n;
    constexpr size_t kEach = sizeof(int) + sizeof(double);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 24 bytes
    // left, 24 / 12 = 2, so a count of 3 is refused before anything is reserved.
    if (size_t(end - p) / kEach < n) return false;
    v.clear();
    v.reserve(n);
    for (uint32_t i = 0; i < n; ++i, p += kEach) {
        auto e = std::make_unique<PeerPoint>();
        std::memcpy(&e->id, p, sizeof e->id);
        std::memcpy(&e->weight, p + sizeof e->id, sizeof e->weight);
        v.push_back(std::move(e));
    }
    return true;
}

void BM_peer_hand_written_write(benchmark::State& state) {
    const auto v = peer_points();
    timed(state, "hand-written write", kObjects, [&] {
        // The string is allocated and freed in every pass, matching the other writers, which also
        // start from an empty output.
        std::string bytes = hand_encode(v);
        benchmark::DoNotOptimize(bytes.data());
    });
}

void BM_peer_hand_written_read(benchmark::State& state) {
    const std::string bytes = hand_encode(peer_points());
    timed(state, "hand-written read", kObjects, [&] {
        // Declared inside the body, so freeing the 100,000 objects is timed along with making
        // them.
        std::vector<std::unique_ptr<PeerPoint>> v;
        if (!hand_decode(bytes, v) || v.size() != size_t(kObjects)) state.SkipWithError("not read back");
        benchmark::DoNotOptimize(v.data());
    });
}

#if KALDRA_BENCH_CEREAL
// The polymorphic form: a class registered by name, each object written and
// read through a pointer to its base, the class told by the number its first
// record names, as our stream tells it. unique_ptr: the fastest form cereal
// has (no tracking of shared objects).
struct PeerObject {
    // Gives the type the virtual function that cereal needs to find an object's real class, and
    // lets unique_ptr delete a derived object through the base.
    virtual ~PeerObject() = default;
    // There is nothing to store, but base_class in the derived type still calls this.
    template <class Archive>
    void serialize(Archive&) {}
};

struct PeerPolyPoint : PeerObject {
    // Cereal creates the object with this constructor and then loads the fields into it.
    PeerPolyPoint() = default;
    PeerPolyPoint(int i, double d) : id(i), weight(d) {}
    int id = 0;
    double weight = 0;
    template <class Archive>
    void serialize(Archive& ar) {
        // Naming the base through base_class also tells cereal how the two types are related,
        // which it needs to convert the loaded pointer to PeerObject.
        ar(cereal::base_class<PeerObject>(this), id, weight);
    }
};

using PeerObjects = std::vector<std::unique_ptr<PeerObject>>;

PeerObjects peer_objects() {
    PeerObjects v;
    v.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        const BenchStreamPoint& p = points()[size_t(i)];
        v.push_back(std::make_unique<PeerPolyPoint>(p.id, p.weight));
    }
    return v;
}

template <class Objects>
std::string cereal_encode(const Objects& v) {
    // Works for both vector types; the element type alone decides whether the class is written
    // with each pointer.
    std::ostringstream os;
    {
        // The archive's scope ends before the string is taken, so it has finished with the stream
        // by then.
        cereal::BinaryOutputArchive ar(os);
        ar(v);
    }
    // On an rvalue stream, C++20's str() hands over the buffer; under earlier standards this is a
    // copy.
    return std::move(os).str();
}

template <class Objects>
void cereal_write(benchmark::State& state, const char* side, const Objects& v) {
    timed(state, side, kObjects, [&] {
        std::string bytes = cereal_encode(v);
        benchmark::DoNotOptimize(bytes.data());
    });
}

template <class Objects>
void cereal_read(benchmark::State& state, const char* side, const Objects& written) {
    // Encoded with the same Objects type that is read below; the polymorphic and concrete forms
    // have different layouts and cannot be mixed.
    const std::string bytes = cereal_encode(written);
    timed(state, side, kObjects, [&] {
        MemoryInStream is(bytes);
        Objects v;
        {
            cereal::BinaryInputArchive ar(is);
            ar(v);
        }
        // The count and a non-null last pointer show that reading went through to the end. The
        // vector is freed after this, still inside the timed body.
        if (v.size() != size_t(kObjects) || !v.back()) state.SkipWithError("not read back");
    });
}

void BM_peer_cereal_binary_write(benchmark::State& state) {
    // The objects are built before cereal_write is entered, so making them is not timed.
    cereal_write(state, "cereal binary write", peer_objects());
}
void BM_peer_cereal_binary_read(benchmark::State& state) { cereal_read(state, "cereal binary read", peer_objects()); }
void BM_peer_cereal_concrete_write(benchmark::State& state) {
    cereal_write(state, "cereal concrete write", peer_points());
}
void BM_peer_cereal_concrete_read(benchmark::State& state) {
    cereal_read(state, "cereal concrete read", peer_points());
}
BENCHMARK(BM_peer_cereal_binary_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_cereal_binary_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_cereal_concrete_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_cereal_concrete_read)->Unit(benchmark::kMillisecond);
#endif

#if KALDRA_BENCH_BOOST_SERIALIZATION
}  // namespace
namespace boost::serialization {
// The overload has to be in a named namespace that Boost searches, which is why the unnamed
// namespace is closed before it and opened again after it.
template <class Archive>
void serialize(Archive& ar, PeerPoint& p, const unsigned) {
    // The & operator writes with an output archive and reads with an input one, so this order
    // fixes the format for both.
    ar & p.id;
    ar & p.weight;
}
}  // namespace boost::serialization
namespace {

// Boost writes the objects through tracked pointers, which number them as our
// streams do.
template <class OArchive>
std::string boost_encode(const std::vector<std::unique_ptr<PeerPoint>>& owned) {
    // Raw pointers borrowed from the owners, which must outlive the call. The list is built on
    // every call, so its small cost is part of the measured write.
    std::vector<const PeerPoint*> v;
    v.reserve(owned.size());
    for (const auto& e : owned) v.push_back(e.get());
    std::ostringstream os;
    {
        // Boost expects an archive to be destroyed before its stream is used up, as its destructor
        // may still write; hence the inner scope.
        OArchive ar(os);
        ar << v;
    }
    return std::move(os).str();
}

template <class OArchive>
void boost_write(benchmark::State& state, const char* side) {
    const auto v = peer_points();
    timed(state, side, kObjects, [&] {
        std::string bytes = boost_encode<OArchive>(v);
        benchmark::DoNotOptimize(bytes.data());
    });
}

template <class OArchive, class IArchive>
void boost_read(benchmark::State& state, const char* side) {
    // The output and input archive types must be of the same kind, as binary and text archives
    // cannot read each other.
    const std::string bytes = boost_encode<OArchive>(peer_points());
    timed(state, side, kObjects, [&] {
        MemoryInStream is(bytes);
        std::vector<PeerPoint*> v;
        {
            IArchive ar(is);
            ar >> v;
        }
        if (v.size() != size_t(kObjects)) state.SkipWithError("not read back");
        // Boost allocates the objects and leaves them to the caller. Deleting them here avoids a
        // leak and puts the freeing in the time, as unique_ptr does for the other peers.
        for (PeerPoint* p : v) delete p;
    });
}

void BM_peer_boost_binary_write(benchmark::State& state) {
    boost_write<boost::archive::binary_oarchive>(state, "boost binary write");
}
void BM_peer_boost_binary_read(benchmark::State& state) {
    boost_read<boost::archive::binary_oarchive, boost::archive::binary_iarchive>(state, "boost binary read");
}
void BM_peer_boost_text_write(benchmark::State& state) {
    boost_write<boost::archive::text_oarchive>(state, "boost text write");
}
void BM_peer_boost_text_read(benchmark::State& state) {
    boost_read<boost::archive::text_oarchive, boost::archive::text_iarchive>(state, "boost text read");
}
BENCHMARK(BM_peer_boost_binary_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_boost_binary_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_boost_text_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_boost_text_read)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

#if KALDRA_BENCH_CEREAL
// Stands at global scope because the macro opens cereal's own namespace. Without the registration,
// saving a PeerPolyPoint through a PeerObject pointer throws at run time.
CEREAL_REGISTER_TYPE(PeerPolyPoint)
#endif

BENCHMARK(BM_stream_write)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
// Four cases: text and binary, each as separate records and as one list.
BENCHMARK(BM_stream_read)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
// Six cases: both codecs at three sizes. The middle size must stay kObjects, or the text and
// binary sides vanish from the pairs printed at exit.
BENCHMARK(BM_stream_write_record)->ArgsProduct({{0, 1}, {10000, kObjects, kMostObjects}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_read_record)->ArgsProduct({{0, 1}, {10000, kObjects, kMostObjects}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_peer_hand_written_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peer_hand_written_read)->Unit(benchmark::kMillisecond);
