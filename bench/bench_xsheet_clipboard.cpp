// The exposure sheet's clipboard and motion import. 2,000 keys of one track
// copied as a key bundle, written to memory through the binary object codec
// and read back, beside QDataStream copying, writing and reading the same
// fields per key into objects made the same way. And a motion file of 10,000
// (and 20,000, for the growth) one-number records imported as one undo step,
// beside a QTextStream loop reading the same numbers with QString::toFloat.
// The goal of both is no slower than the peer.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QTextStream>
#include <memory>
#include <string>
#include <vector>

#include "ByteChain.h"
#include "ByteReader.h"
#include "CellData.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "KeyBundle.h"
#include "KeyCell.h"
#include "MotionDataImport.h"
#include "NumericSubColumn.h"
#include "XSheet.h"
#include "bench_support.h"

namespace {

// Both pairs check their result inside the timed loop and report a failure through SkipWithError,
// so a run that lost its data does not pass as a fast one. The bundle pair reads one static
// KeySheet, built on first use, and turns its keys into bytes and back in every iteration. The
// import pair parses text made by motion_file; our side needs a fresh MotionSheet per iteration
// because an import changes the sheet, while the Qt side only fills a local vector. kKeys sizes
// the sheet, the expected counts and the items processed, so these stay in step.
constexpr int kKeys = 2000;

struct KeySheet {
    KeySheet() {
        sheet.adopt_frame_count(kKeys * 2);
        column = new Column;
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        track = new SubColumn;
        track->make_header_cells();
        column->add_sub_column(track, nullptr);
        // Keys go on every odd frame: 1, 3, 5 and so on up to 3999, which fits the 4000 frames
        // adopted above. The peer's closing record writes the same first and last frames.
        for (int i = 0; i < kKeys; ++i) track->make_key_at(1 + 2 * i);
    }
    XSheet sheet;
    Column* column;
    SubColumn* track;
};

// Built on the first call and kept until the program ends, so both bundle benchmarks copy the same
// keys and building them falls outside their timed loops.
KeySheet& key_sheet() {
    static KeySheet s;
    return s;
}

void BM_KeyBundleCopyWriteRead(benchmark::State& state) {
    KeySheet& s = key_sheet();
    for (auto _ : state) {
        // The predicate accepts every key, which is why the count read back can be compared with
        // kKeys.
        XSheetKeyBundle bundle(&s.sheet, [](const KeyCell&) { return true; });
        ChainWriter sink;
        {
            // The inner scope ends the object stream before the sink is closed, and the sink is
            // closed before its blocks are read.
            BinaryOStream out(&sink, false);
            out << static_cast<const QORObject*>(&bundle);
            out.close();
        }
        sink.close();
        ChainReader chain(sink.first_block(), false);
        // Declared ahead of the reader, which is given a pointer into this buffer, so the buffer
        // outlives both the reader and the stream on top of it.
        std::unique_ptr<ByteBuffer> bytes = chain.contents();
        ByteReader source(bytes->data(), bytes->length());
        HeaderIStream in(&source, false);
        std::unique_ptr<QORObject> back(in.read_object(XSheetKeyBundle::descriptor()));
        // The cast gives null for a missing object as well as for one of another class, so a
        // single test covers both. SkipWithError does not leave the loop body, so the lines after
        // it must cope with a null pointer.
        auto* read = dynamic_cast<XSheetKeyBundle*>(back.get());
        if (read == nullptr || read->count() != kKeys) state.SkipWithError("the bundle did not read back");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeyBundleCopyWriteRead)->Unit(benchmark::kMillisecond);

// A key's data as a key writes it: its label (a null reference when it has
// none), a reference back to the key that owns it, and its flag.
struct PeerData {
    std::unique_ptr<QString> label;
    qint32 flag;
};

// What a key writes: its number, frame, data flag and data, then length,
// hold, mode, step and curve reference.
struct PeerKey {
    qint64 id;
    qint32 frame, no_data;
    std::unique_ptr<PeerData> data;
    qint32 length, hold, mode, step, curve;
};

// Each iteration does the three steps by hand: copy the track's keys into PeerKey objects, write
// them to a byte array, and read them into newly allocated objects. The writer and the reader must
// agree field by field, as QDataStream stores no field names to catch a mismatch.
void BM_KeyBundleCopyWriteReadPeerQDataStream(benchmark::State& state) {
    KeySheet& s = key_sheet();
    const QString names[] = {"XSheetKeyBundle", "ColumnKeyBundle", "SubColKeyBundle", "KeyCell", "CellData"};
    // A reference: 0 null, 1 a record, 2 the number of an object written before.
    constexpr qint32 kNull = 0, kRecord = 1, kBack = 2;
    for (auto _ : state) {
        std::vector<std::unique_ptr<PeerKey>> copied;
        // Walks the track's linked list in place; a key without stored data gets a null PeerData.
        for (BaseCell* c = s.track->keys().head(); c != nullptr; c = c->next()) {
            auto* k = static_cast<KeyCell*>(c);
            std::unique_ptr<PeerData> data;
            if (const CellData* d = k->stored_data())
                data = std::make_unique<PeerData>(
                    PeerData{d->label() != nullptr ? std::make_unique<QString>(d->label()->c_str()) : nullptr,
                             d->flag() ? 1 : 0});
            // Worked out before the data is moved into the new key, since the pointer is null
            // after the move.
            const qint32 no_data = data == nullptr ? 1 : 0;
            copied.push_back(std::make_unique<PeerKey>(PeerKey{k->id(), k->frame(), no_data, std::move(data), k->length(),
                                                               k->hold_length(), k->mode(), k->step(), 0}));
        }
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The class names are written once, up front; each record then names its class by
            // position in this list, 3 for KeyCell and 4 for CellData.
            for (const QString& n : names) out << n;
            out << qint32(1) << qint32(kKeys);
            // Objects are numbered as they are written: the bundles, then each
            // key and its data.
            qint32 number = 3;
            // Numbers 0 to 2 belong to the three bundles. If the first key has data, the key is 3
            // and its data 4, so the next key is 5; a key without data uses up one number only.
            for (const auto& k : copied) {
                const qint32 key_number = number++;
                out << kRecord << qint32(3) << k->id << k->frame << k->no_data;
                if (k->data != nullptr) {
                    ++number;
                    out << kRecord << qint32(4);
                    if (k->data->label != nullptr)
                        out << kRecord << *k->data->label;
                    else
                        out << kNull;
                    out << kBack << key_number << k->data->flag;
                }
                out << k->length << k->hold << k->mode << k->step << k->curve;
            }
            // The reader takes these four as bundle number, total, first frame and last frame: 0,
            // 2000, 1 and 3999.
            out << qint32(0) << qint32(kKeys) << qint32(1) << qint32(2 * kKeys - 1);
        }
        QDataStream in(bytes);
        QString n;
        for (int i = 0; i < 5; ++i) in >> n;
        qint32 owns = 0, count = 0;
        in >> owns >> count;
        std::vector<std::unique_ptr<PeerKey>> read;
        // Must start and advance exactly as the writer's counter does, or the owner check below
        // fails.
        qint32 number = 3;
        bool sound = true;
        for (qint32 i = 0; i < count; ++i) {
            qint32 flag = 0, cls = 0;
            auto k = std::make_unique<PeerKey>();
            const qint32 key_number = number++;
            in >> flag >> cls >> k->id >> k->frame >> k->no_data;
            if (k->no_data == 0) {
                ++number;
                k->data = std::make_unique<PeerData>();
                qint32 label = 0, owner = 0, owner_number = 0;
                in >> flag >> cls >> label;
                if (label == kRecord) {
                    k->data->label = std::make_unique<QString>();
                    in >> *k->data->label;
                }
                // The data belongs to the key being read.
                in >> owner >> owner_number >> k->data->flag;
                // Once false it stays false, so one wrong back reference among the 2,000 keys is
                // still reported after the loop.
                sound = sound && owner == kBack && owner_number == key_number;
            }
            in >> k->length >> k->hold >> k->mode >> k->step >> k->curve;
            read.push_back(std::move(k));
        }
        qint32 bundle_number = 0, total = 0, first = 0, last = 0;
        in >> bundle_number >> total >> first >> last;
        if (!sound || static_cast<int>(read.size()) != kKeys || total != kKeys)
            state.SkipWithError("the keys did not read back");
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeyBundleCopyWriteReadPeerQDataStream)->Unit(benchmark::kMillisecond);

// The header names the track "Pan", the name MotionSheet gives its own. Record 1 reads "1 5001.25"
// and record 97 reads "97 5000.25": the remainder keeps values between 5000.25 and 5096.25, and a
// quarter is exact in a float.
std::string motion_file(int records) {
    std::string text = "Sub Column: Pan\n";
    for (int i = 1; i <= records; ++i) text += std::to_string(i) + " " + std::to_string(5000 + i % 97) + ".25\n";
    return text;
}

struct MotionSheet {
    explicit MotionSheet(int frames) {
        sheet.adopt_frame_count(frames);
        auto* column = new Column;
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        auto* pan = new NumericSubColumn(1);
        pan->make_header_cells();
        pan->set_name(QORString("Pan"));
        column->add_sub_column(pan, nullptr);
        // Attached last, once the column and track are in place, so the recorder is not there
        // while the sheet is being built.
        sheet.set_recorder(&recorder);
    }
    // Members are destroyed in reverse order, the recorder before the sheet, so the sheet has to
    // let go of it first.
    ~MotionSheet() { sheet.set_recorder(nullptr); }
    XSheet sheet;
    // Declared before the recorder, which is constructed from it.
    ChangeManager manager{2};
    ChangeRecorder recorder{manager};
};

void BM_MotionImport(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = motion_file(n);
    for (auto _ : state) {
        // Building and destroying the sheet are kept off the clock; only the import and the check
        // after it are timed.
        state.PauseTiming();
        auto s = std::make_unique<MotionSheet>(n);
        state.ResumeTiming();
        import_motion_text(s->sheet, nullptr, text);
        // The manager is new in each iteration, so a step to undo shows that the import recorded
        // something; the number of records is not checked here.
        if (!s->manager.can_undo()) state.SkipWithError("nothing imported");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MotionImport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MotionImportPeerQTextStream(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString text = QString::fromStdString(motion_file(n));
    for (auto _ : state) {
        // QTextStream wants a pointer to a non-const string. The copy shares its characters with
        // the original, so it costs little.
        QString copy = text;
        QTextStream in(&copy);
        std::vector<std::pair<int, float>> records;
        in.readLine();  // the header
        while (!in.atEnd()) {
            const QString line = in.readLine();
            // For "1 5001.25" the space is at 1, giving frame "1" and value "5001.25". A line
            // without a space ends the loop early, and the count check below then reports it.
            const qsizetype space = line.indexOf(' ');
            if (space < 0) break;
            records.emplace_back(line.left(space).toInt(), line.mid(space + 1).toFloat());
        }
        if (static_cast<int>(records.size()) != n) state.SkipWithError("the records did not read");
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MotionImportPeerQTextStream)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
