// A drawing's grayscale image at successively halved resolutions (the ".gra"
// member): each level is read from its own place in the file only when asked
// for, and a level the file lacks is halved from the next finer one. The
// memory of loaded levels is charged to the provider entry of the drawing.
#pragma once
#include <memory>
#include <vector>

#include "GrayscaleLayer.h"
#include "IntRect.h"
#include "QORString.h"

class AlignInfo;
class HeaderIStream;
class ProviderEntry;
class QORStreamErrManager;

class GrayscalePyramid {
public:
    // Reads the file's size and index and, when level is 0 or more, that level
    // (clamped to the stored ones). A path without ".gra" is taken as a
    // drawing whose member (a flat file beside it first) is read. Errors are
    // recorded in errors when given, else reported.
    GrayscalePyramid(const QORString& path, ProviderEntry* entry, const AlignInfo* align, const IntRect* region,
                     int level, QORStreamErrManager* errors, unsigned char halving_value, unsigned char outside_value);
    // Level 0 is a copy of the layer; nothing is read.
    GrayscalePyramid(const GrayscaleLayer& layer, ProviderEntry* entry);
    GrayscalePyramid(const GrayscalePyramid&) = delete;
    GrayscalePyramid& operator=(const GrayscalePyramid&) = delete;
    ~GrayscalePyramid();

    // 1 plus the halvings until width or height is 1 or less.
    static int levels_for(int width, int height);

    // Loaded when needed (errors reported); null when it cannot be had.
    GrayscaleLayer* level(int k);
    // The level now available (k clamped to the coarsest), or -1.
    int load_level(int k, QORStreamErrManager* errors);
    // The highest loaded level not above min(k, coarsest), or -1.
    int best_loaded_level(int k) const;
    void load_stored_levels();
    void unload_levels();
    // Loads every stored level, then reads from the ".gra" member of the drawing path.
    void relocate(const QORString& drawing_path);
    void set_provider_entry(ProviderEntry* entry);

    int width() const { return width_; }
    int height() const { return height_; }
    int level_count() const { return level_count_; }
    int stored_count() const { return stored_count_; }
    const AlignInfo* align_info() const { return align_info_.get(); }
    bool has_levels() const { return has_levels_; }
    bool readable() const { return readable_; }
    const QORString& path() const { return path_; }

private:
    void read_header(HeaderIStream& in, const AlignInfo* align, int level);
    // Level k from the file's own stream; false on a stream error.
    void read_level(HeaderIStream& in, int k);
    void set_level(int k, std::unique_ptr<GrayscaleLayer> layer);
    void record(int code, QORStreamErrManager* errors, HeaderIStream* in);
    IntRect level_region(int k) const;

    int width_ = 0;
    int height_ = 0;
    int stored_width_ = 0;
    int stored_height_ = 0;
    bool readable_ = false;
    unsigned char halving_value_ = 255;
    QORString path_;
    ProviderEntry* entry_ = nullptr;
    int level_count_ = 0;
    std::vector<std::unique_ptr<GrayscaleLayer>> levels_;
    int stored_count_ = 0;
    std::vector<int> level_offsets_;
    std::unique_ptr<IntRect> region_;
    std::unique_ptr<AlignInfo> align_info_;
    bool has_levels_ = false;
    unsigned char outside_value_ = 255;
};

// The level stored in a stream of the given version, read in place and cut to
// the region: a gray layer from version 99, older anti-aliased runs before.
std::unique_ptr<GrayscaleLayer> read_grayscale_level(QORIStream& in, const IntRect* region, unsigned char outside);
