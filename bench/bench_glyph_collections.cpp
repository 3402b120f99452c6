// Glyph lists on object streams: a list of 10,000 glyphs (an int and a double
// each) written to memory through the binary codec and read back, one
// allocation per glyph, beside QDataStream writing and reading the same
// records (the class name once, then per glyph a presence flag, a class
// number, the int and the double) into objects made the same way. The goal
// is no slower than the peer.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "ByteChain.h"
#include "ByteReader.h"
#include "GlyphLists.h"
#include "Glyph.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORClass.h"
#include "bench_support.h"

// Times writing a list of 10,000 glyphs to memory and reading it back, through the object streams
// and through QDataStream. Both benchmarks read the same source list, which is built once and
// fetched before the timed loop, so building it costs them nothing. Each iteration starts with an
// empty buffer, writes the list, reads it into newly allocated glyphs, checks the count and
// deletes the glyphs. Allocation and deletion are therefore part of both figures.
class BenchListGlyph : public Glyph {
    QOR_DECLARE_CLASS(BenchListGlyph)
public:
    BenchListGlyph(int i = 0, double w = 0) : id(i), weight(w) {}
    explicit BenchListGlyph(QORIStream& in) {
        in.register_object(this);
        in >> id >> weight;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        // The stream constructor reads id and then weight, so a change of order or type here needs
        // the same change there.
        out << id << weight;
    }
    void draw(GlyphPainter*) override {}
    void compute_bounds() override {}
    int id = 0;
    double weight = 0;
};
QOR_DEFINE_CLASS(BenchListGlyph, "QORObject", -1)

namespace {

constexpr int kGlyphs = 10000;

struct BenchGlyphs {
    BenchGlyphs() {
        for (int i = 0; i < kGlyphs; ++i) {
            // Weights are exact halves, so glyph 3 has id 3 and weight 1.5. The glyphs live on the
            // heap, so the raw pointers in list stay valid while owned grows.
            owned.push_back(std::make_unique<BenchListGlyph>(i, i * 0.5));
            list.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<BenchListGlyph>> owned;
    // Declared after owned, so it is destroyed first and does not outlive the glyphs it points to.
    GlyphPtrEDList list;
};

// Built on the first call and shared by both benchmarks, which only read it.
BenchGlyphs& glyphs() {
    static BenchGlyphs g;
    return g;
}

void BM_GlyphListStream(benchmark::State& state) {
    const GlyphPtrEDList& list = glyphs().list;
    for (auto _ : state) {
        ChainWriter sink;
        {
            BinaryOStream out(&sink, false);
            out << static_cast<const QORObject*>(&list);
            out.close();
        }
        // The stream is closed and out of scope by now; the blocks are read only after the sink is
        // closed too.
        sink.close();
        ChainReader chain(sink.first_block(), false);
        // The reader gets just a raw pointer and a length, so bytes stays in scope until the read
        // is over.
        std::unique_ptr<ByteBuffer> bytes = chain.contents();
        ByteReader source(bytes->data(), bytes->length());
        HeaderIStream in(&source, false);
        std::unique_ptr<QORObject> back(in.read_object(GlyphPtrEDList::descriptor()));
        auto* read = static_cast<GlyphPtrEDList*>(back.get());
        // SkipWithError does not leave the loop body, which is why the pointer is tested again
        // below.
        if (!read || read->size() != list.size()) state.SkipWithError("the list did not read back");
        benchmark::DoNotOptimize(read);
        // The glyphs are deleted one by one here; back then deletes the list object at the end of
        // the iteration.
        if (read)
            for (Glyph* g : *read) delete g;
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_GlyphListStream)->Unit(benchmark::kMillisecond);

void BM_GlyphListStreamPeerQDataStream(benchmark::State& state) {
    const GlyphPtrEDList& list = glyphs().list;
    const QString name = QString::fromLatin1("BenchListGlyph");
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << name << qint32(list.size());
            // Glyphs go out last first, ids 9999 down to 0, and std::reverse after the read
            // restores the list order.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                const auto* g = static_cast<const BenchListGlyph*>(*it);
                // At QDataStream's default precision a record takes 4 + 4 + 4 + 8 = 20 bytes, so
                // the glyphs fill 200,000 bytes after the name and count.
                out << qint32(1) << qint32(0) << qint32(g->id) << g->weight;
            }
        }
        QDataStream in(bytes);
        QString cls;
        qint32 n = 0;
        in >> cls >> n;
        std::vector<BenchListGlyph*> read;
        for (qint32 i = 0; i < n; ++i) {
            qint32 flag = 0, index = 0, id = 0;
            double w = 0;
            in >> flag >> index >> id >> w;
            read.push_back(new BenchListGlyph(id, w));
        }
        std::reverse(read.begin(), read.end());
        if (static_cast<int>(read.size()) != kGlyphs) state.SkipWithError("the records did not read back");
        benchmark::DoNotOptimize(read.data());
        for (BenchListGlyph* g : read) delete g;
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_GlyphListStreamPeerQDataStream)->Unit(benchmark::kMillisecond);

}  // namespace
