// Paint sets: the per-frame copy of a drawing's paint, and writing and reading
// it in the binary codec, for 2,000 strokes of three beads each with
// three-band colour and opacity profiles. The copy is read against a
// hand-written deep copy of the same fields in plain structs, the stream
// against cereal's binary archive of those structs with one allocation per
// object (where cereal was found), each side reading its bytes where they lie
// in memory. Our stream carries class names and back references, cereal's
// does not. At exit the pairs are printed as ratios of
// time (ours / peer; at or below 1 is as fast or faster), by thread CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if KALDRA_BENCH_CEREAL
#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/vector.hpp>
#endif

#include "bench_support.h"
#include "ByteChain.h"
#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "PaintSet.h"
#include "Stroke.h"

namespace {

// One drawing is built on first use by paint_set(), and peer_set() mirrors it field by field into
// plain structs, so both sides work on the same values. The benchmarks prepare their input first
// and then hand a body to timed(), which keeps the fastest time per run in the global times under
// the side's name. When that object is destroyed at exit it looks up each pair by those names, so
// the strings given to timed() have to match the table in its destructor.
constexpr int kStrokes = 2000;
constexpr int kBeads = 3;
constexpr int kBands = 3;

// ---- ours

ColourLProfile colour_bands(int seed) {
    // Bands lie between neighbouring breakpoints, so n bands take n + 1 values, here 0 to 0.3, 0.3
    // to 0.7 and 0.7 to 1. The count handed to the profile below is that of the bands, not of the
    // breakpoints.
    const double bp[kBands + 1] = {0.0, 0.3, 0.7, 1.0};
    ColourRegion r[kBands];
    for (int i = 0; i < kBands; ++i)
        r[i] = ColourRegion(ColourValue(0.1 * i, 0.2, 0.01 * (seed % 50)), ColourValue(0.1 * i + 0.05, 0.3, 0.5));
    return ColourLProfile(kBands, bp, r);
}

// The seed varies the profiles from bead to bead while opacity stays below 1: the largest second
// value, at seed 99 and band 2, is 0.5 + 0.099 + 0.2 = 0.799.
OpacityLProfile opacity_bands(int seed) {
    const double bp[kBands + 1] = {0.0, 0.25, 0.75, 1.0};
    OpacityRegion r[kBands];
    for (int i = 0; i < kBands; ++i) r[i] = OpacityRegion(OpacityValue(0.5), OpacityValue(0.5 + 0.001 * (seed % 100) + 0.1 * i));
    return OpacityLProfile(kBands, bp, r);
}

// Built once on the first call and kept for the rest of the process, so the reference stays valid
// for every benchmark and for peer_set(). The benchmarks share this one object and have to leave
// it unchanged.
PaintSet& paint_set() {
    static PaintSet* set = [] {
        auto* s = new PaintSet;
        s->set_owns_paint(true);
        s->set_numbering(1);
        for (int i = 0; i < kStrokes; ++i) {
            auto* stroke = new Stroke;
            for (int b = 0; b < kBeads; ++b) {
                auto* bead = new StrokeBead;
                stroke->insert_before(bead, nullptr);
                bead->set_id(b + 1);
                // The first value moves with the stroke, from -1.0 to -2.999 at stroke 1999, and
                // the second with the bead, from 1.0 to 3.0, so the extents are not all alike.
                bead->set_extent(Extent(-1.0 - 0.001 * i, 1.0 + b, 0.01, -0.01));
                bead->set_angle(0.1 * b);
                bead->set_colour_profile(colour_bands(i + b));
                bead->set_opacity_profile(opacity_bands(i + b));
            }
            s->add_paint(stroke);
        }
        return s;
    }();
    return *set;
}

// The per-frame copy: every paint object cloned into a new set, in order.
PaintSet* copy_set(PaintSet& source) {
    auto* copy = new PaintSet;
    copy->set_owns_paint(true);
    // The order of the copy depends on this direction together with the place add_paint gives each
    // object; peer_set() walks the same ordering with next().
    OrderingIterator it(source.ordering()->order());
    while (PaintOb* p = it.previous()) copy->add_paint(p->clone());
    return copy;
}

// The steps depend on each other: the object stream is closed and gone before the sink is closed,
// and only then is the chain read from its first block. Gathering the blocks into one string is
// part of the write time, as the peer's also ends in one string.
std::string write_set(const PaintSet& set) {
    ChainWriter sink;
    {
        BinaryOStream out(&sink, false);
        out << static_cast<const QORObject*>(&set);
        out.close();
    }
    sink.close();
    ChainReader reader(sink.first_block(), false);
    std::unique_ptr<ByteBuffer> all = reader.contents();
    // The length is passed explicitly because binary data may hold zero bytes, at which a plain C
    // string would end.
    return std::string(all->chars(), static_cast<size_t>(all->size()));
}

// ---- the peers: the same fields in plain structs

struct PeerRegion {
    int flat = 0;
    double start[3] = {0, 0, 0};
    double delta[3] = {0, 0, 0};
    // cereal calls the same template with an output or an input archive, so the order of the
    // fields here is the byte layout for both directions.
    template <class A>
    void serialize(A& ar) {
        ar(flat, start[0], start[1], start[2], delta[0], delta[1], delta[2]);
    }
};

struct PeerProfile {
    // Holds one value more than regions, four for three bands. cereal stores each vector's length
    // ahead of its elements, so the two need no shared count.
    std::vector<double> breakpoints;
    std::vector<PeerRegion> regions;
    template <class A>
    void serialize(A& ar) {
        ar(breakpoints, regions);
    }
};

struct PeerBead {
    int flags = 0, changed = 0;
    long id = 0;
    // In the order peer_set() fills it: left, right, left slope, right slope, angle.
    double extent[5] = {0, 0, 0, 0, 0};
    PeerProfile colour, opacity;
    template <class A>
    void serialize(A& ar) {
        ar(flags, changed, id, extent[0], extent[1], extent[2], extent[3], extent[4], colour, opacity);
    }
};

struct PeerStroke {
    int label = 0;
    unsigned flags = 0, changed = 0;
    // Owning pointers give each bead its own allocation, and they also make a stroke uncopyable,
    // which is why hand_copy() builds each one itself.
    std::vector<std::unique_ptr<PeerBead>> beads;
    template <class A>
    void serialize(A& ar) {
        ar(label, flags, changed, beads);
    }
};

using PeerSet = std::vector<std::unique_ptr<PeerStroke>>;

// Here n counts regions, so bp must point to at least n + 1 values.
PeerProfile peer_profile(const double* bp, int n, const std::vector<PeerRegion>& regions) {
    PeerProfile p;
    p.breakpoints.assign(bp, bp + n + 1);
    p.regions = regions;
    return p;
}

const PeerSet& peer_set() {
    static const PeerSet set = [] {
        PeerSet s;
        OrderingIterator it(paint_set().ordering()->order());
        while (PaintOb* p = it.next()) {
            // The unchecked cast holds because paint_set() adds nothing but strokes; another kind
            // of paint there would need a test here.
            auto* stroke = static_cast<Stroke*>(p);
            auto ps = std::make_unique<PeerStroke>();
            ps->label = stroke->label();
            ps->flags = stroke->flags();
            ps->changed = stroke->changed();
            for (StrokeBead* b = stroke->first_bead(); b != nullptr; b = b->next()) {
                auto pb = std::make_unique<PeerBead>();
                pb->flags = b->flags();
                pb->changed = b->changed();
                pb->id = b->id();
                const Extent& e = b->stored_extent();
                const double ext[5] = {e.left, e.right, e.left_slope, e.right_slope, e.angle};
                std::copy(ext, ext + 5, pb->extent);
                std::vector<PeerRegion> cr, orr;
                const ColourLProfile& c = b->colour_profile();
                for (int i = 0; i < c.count(); ++i) {
                    const ColourRegion& r = c.region_ref(i);
                    cr.push_back(PeerRegion{r.flat, {r.start.red, r.start.green, r.start.blue},
                                            {r.delta.red, r.delta.green, r.delta.blue}});
                }
                const OpacityLProfile& o = b->opacity_profile();
                for (int i = 0; i < o.count(); ++i) {
                    const OpacityRegion& r = o.region_ref(i);
                    // Opacity fills one of three slots. The two zeros in start and delta are still
                    // copied and written, so such a region costs as many bytes as a colour one.
                    orr.push_back(PeerRegion{r.flat, {r.start.opacity, 0, 0}, {r.delta.opacity, 0, 0}});
                }
                pb->colour = peer_profile(c.breakpoints(), c.count(), cr);
                pb->opacity = peer_profile(o.breakpoints(), o.count(), orr);
                ps->beads.push_back(std::move(pb));
            }
            s.push_back(std::move(ps));
        }
        return s;
    }();
    return set;
}

// Strokes are rebuilt because their unique_ptr members can't be copied. A bead holds only values
// and vectors, so its own copy constructor already makes a deep copy. Both vectors of pointers
// reserve their final size and never regrow.
PeerSet hand_copy(const PeerSet& s) {
    PeerSet out;
    out.reserve(s.size());
    for (const auto& ps : s) {
        auto c = std::make_unique<PeerStroke>();
        c->label = ps->label;
        c->flags = ps->flags;
        c->changed = ps->changed;
        c->beads.reserve(ps->beads.size());
        for (const auto& pb : ps->beads) c->beads.push_back(std::make_unique<PeerBead>(*pb));
        out.push_back(std::move(c));
    }
    return out;
}

// ---- timing and the pairs printed at exit

struct Times {
    std::map<std::string, double> seconds;  // best seconds per run, by side
    // Runs during static destruction, after the benchmarks have stored their times.
    ~Times() {
        static const std::pair<const char*, const char*> pairs[] = {
            {"copy", "hand-written copy"},
            {"binary write", "cereal binary write"},
            {"binary read", "cereal binary read"},
        };
        bool any = false;
        for (const auto& [ours, peer] : pairs) {
            const auto a = seconds.find(ours), b = seconds.find(peer);
            // A side is absent when its benchmark was filtered out or cereal was not built in;
            // that pair is then left out. The last test keeps the division below from a zero peer
            // time.
            if (a == seconds.end() || b == seconds.end() || b->second <= 0) continue;
            if (!any) {
                std::printf("\nPaint sets of %d strokes relative to their peers (ours time / peer time; at or below 1 "
                            "is as fast or faster)\n", kStrokes);
                any = true;
            }
            std::printf("  %-13s / %-20s %6.2f   (ours %7.3f ms, peer %7.3f ms)\n", ours, peer, a->second / b->second,
                        a->second * 1e3, b->second * 1e3);
        }
        if (any) std::fflush(stdout);
    }
};
Times times;

// The clock spans the whole loop, so anything costly that is not to be measured has to be done
// before the call. Whatever the body creates is also destroyed inside the measured time.
template <class Body>
void timed(benchmark::State& state, const char* side, Body body) {
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double per_run = (thread_seconds() - start) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrokes);
    double& best = times.seconds[side];
    // The library may run a benchmark several times with different iteration counts, and the
    // smallest average wins. A zero is the entry operator[] has just created, not a measured time.
    if (best == 0 || per_run < best) best = per_run;
}

void BM_paint_set_copy(benchmark::State& state) {
    PaintSet& set = paint_set();
    timed(state, "copy", [&] {
        // The copy dies at the end of the body, so freeing it counts here as it does for the
        // hand-written copy.
        std::unique_ptr<PaintSet> copy(copy_set(set));
        benchmark::DoNotOptimize(copy.get());
    });
}

void BM_paint_set_hand_copy(benchmark::State& state) {
    const PeerSet& set = peer_set();
    timed(state, "hand-written copy", [&] {
        PeerSet copy = hand_copy(set);
        benchmark::DoNotOptimize(copy.data());
    });
}

void BM_paint_set_binary_write(benchmark::State& state) {
    const PaintSet& set = paint_set();
    size_t bytes = 0;
    timed(state, "binary write", [&] {
        const std::string b = write_set(set);
        bytes = b.size();
        benchmark::DoNotOptimize(b.data());
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_paint_set_binary_read(benchmark::State& state) {
    // Encoded once before timing, so only decoding is measured.
    const std::string bytes = write_set(paint_set());
    timed(state, "binary read", [&] {
        ByteReader source(bytes.data(), static_cast<int>(bytes.size()));
        HeaderIStream in(&source, false);
        std::unique_ptr<QORObject> ob(in.read_object(PaintSet::descriptor()));
        // The cast gives null both for a failed read and for an object of another class, so one
        // test covers the two.
        auto* set = dynamic_cast<PaintSet*>(ob.get());
        if (in.error() != 0 || set == nullptr || set->ordering()->count() != kStrokes)
            state.SkipWithError("not read back");
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

#if KALDRA_BENCH_CEREAL
std::string cereal_encode(const PeerSet& s) {
    std::ostringstream os;
    {
        // The inner scope ends the archive before the text is taken, since cereal promises
        // complete output only once the archive is destroyed.
        cereal::BinaryOutputArchive ar(os);
        ar(s);
    }
    // Under C++20 the call on an rvalue stream hands over the buffer instead of copying it.
    return std::move(os).str();
}

void BM_paint_set_cereal_write(benchmark::State& state) {
    const PeerSet& s = peer_set();
    timed(state, "cereal binary write", [&] {
        std::string bytes = cereal_encode(s);
        benchmark::DoNotOptimize(bytes.data());
    });
}

void BM_paint_set_cereal_read(benchmark::State& state) {
    const std::string bytes = cereal_encode(peer_set());
    timed(state, "cereal binary read", [&] {
        MemoryInStream is(bytes);
        PeerSet s;
        {
            cereal::BinaryInputArchive ar(is);
            ar(s);
        }
        if (s.size() != size_t(kStrokes)) state.SkipWithError("not read back");
    });
}
BENCHMARK(BM_paint_set_cereal_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_set_cereal_read)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_paint_set_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_set_hand_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_set_binary_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_set_binary_read)->Unit(benchmark::kMillisecond);

}  // namespace
