// A ".seq" folder of 10,000 images expanded into the paths of its accepted
// images, beside QDir::entryList with the same name filters (Files,
// NoDotAndDotDot, NoSort).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CNodeRasterImage.h"
#include "ImageNodeLibrary.h"
#include "QORStringSet.h"
#include "RasterImageUIHooks.h"
#include "TempFolder.h"

namespace {

// Compares two ways of listing one large image folder: the sequence expansion and Qt's directory
// listing. Both benchmarks take the same SeqFolder, created on disk by whichever runs first and
// before its timed loop starts. Each pass lists the folder afresh and checks the count, so the
// reported rate is images listed per second.
constexpr int kSeqImages = 10000;

struct SeqFolder {
    TempFolder dir;
    std::string path;
    QORStringSet extensions;
    QStringList filters;
    SeqFolder() {
        image_nodes_start_up();
        extensions = CNodeRasterImage::offered_extensions();
        // Filters are derived from the very extension list the expansion receives, so both sides
        // accept by the same set; tif becomes *.tif.
        for (int i = 0; i < extensions.count(); ++i) filters << QStringLiteral("*.") + QString::fromUtf8(extensions.at(i));
        path = dir.file("shot.seq");
        std::filesystem::create_directory(path);
        char leaf[32];
        for (int i = 1; i <= kSeqImages; ++i) {
            std::snprintf(leaf, sizeof leaf, "/shot%05d.tif", i);
            // The temporary stream creates an empty file and closes it at once; only names matter
            // to the listing, not image contents.
            std::ofstream(path + leaf);
        }
    }
};

SeqFolder& seq_folder() {
    static SeqFolder* folder = new SeqFolder;
    return *folder;
}

void BM_SeqFolderExpand(benchmark::State& state) {
    SeqFolder& f = seq_folder();
    for (auto _ : state) {
        // A new vector each pass keeps the results from accumulating and includes its growth in
        // the time.
        std::vector<QORString> out;
        RasterImageUIHooks::expand_sequence_folder(f.path, f.extensions, out);
        // A listing that missed files would look faster than it is, so a wrong count marks the run
        // as failed.
        if (out.size() != static_cast<std::size_t>(kSeqImages)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSeqImages);
}
BENCHMARK(BM_SeqFolderExpand)->Unit(benchmark::kMillisecond);

void BM_SeqFolderQDirEntryList(benchmark::State& state) {
    SeqFolder& f = seq_folder();
    const QDir dir(QString::fromStdString(f.path));
    for (auto _ : state) {
        const QStringList names = dir.entryList(f.filters, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        if (names.size() != kSeqImages) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names.constData());
    }
    state.SetItemsProcessed(state.iterations() * kSeqImages);
}
BENCHMARK(BM_SeqFolderQDirEntryList)->Unit(benchmark::kMillisecond);

}  // namespace
