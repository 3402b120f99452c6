// One grey layer slot of a drawing: its own scanned layer or the layer of a
// drawing it is registered to. It forwards the drawing's questions to its
// source and draws the tones of a level split by the regions of a fill layer
// and masked by a one-bit layer.
#pragma once
#include <memory>

class AlignInfo;
class ClampedGreyLayer;
class DrawFillRLERunArray;
class DrawOneBitRLERunArray;
class DrawSpanSink;
class GrayscaleLayer;
class IntRect;
class ProviderEntry;
class QORStreamErrManager;
class ScanRecord;
class QORString;
class UCharLookUpTable;
struct GrayRowTable;

class GrayscaleHandle {
public:
    // The source of a ".gra" member path (or a drawing path), loading level
    // first_level when it is 0 or more.
    GrayscaleHandle(const QORString& path, ProviderEntry* entry, const AlignInfo* align,
                    const UCharLookUpTable* default_table, int first_level, QORStreamErrManager* errors,
                    const IntRect* region, unsigned char outside);
    // A source built in memory from a copy of the image.
    GrayscaleHandle(const GrayscaleLayer& image, ProviderEntry* entry);
    // A source built in memory from the scan (which gives up its image), the
    // table copied as its tone table.
    GrayscaleHandle(ScanRecord& scan, ProviderEntry* entry, const UCharLookUpTable& table);
    GrayscaleHandle(const GrayscaleHandle&) = delete;
    GrayscaleHandle& operator=(const GrayscaleHandle&) = delete;
    ~GrayscaleHandle();

    int inq_width() const;
    int inq_height() const;
    const UCharLookUpTable* clamps() const;
    int best_loaded_level(int level) const;
    int load_level(int level, QORStreamErrManager* errors);
    GrayscaleLayer* level(int level);
    const GrayRowTable* level_rows(int level);
    void unload_levels();
    const AlignInfo* align_info() const;
    void relocate(const QORString& path);
    bool built_in_memory() const { return built_in_memory_; }
    void set_provider_entry(ProviderEntry* entry);
    ClampedGreyLayer* source() const { return source_.get(); }

    // Level `level` of the tones through the sink, each span with the region
    // under it in the fill layer and that region's colour: only where the mask
    // is set, only regions coloured "Reg Under" (6) with only_reg_under, only
    // the others without it. Background runs draw nothing.
    void render_tones(DrawSpanSink& sink, const DrawFillRLERunArray& fill, int level, const DrawOneBitRLERunArray& mask,
                      bool only_reg_under);

private:
    std::unique_ptr<ClampedGreyLayer> source_;
    bool built_in_memory_ = false;
};
