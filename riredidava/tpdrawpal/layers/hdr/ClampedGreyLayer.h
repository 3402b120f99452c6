// One grey layer of a drawing (its pyramid of levels) with its clamp table:
// the table that turns the stored grey bytes into ink coverage.
#pragma once
#include <memory>

#include "GrayscalePyramid.h"
#include "UCharLookUpTable.h"

class AlignInfo;
class IntRect;
class ProviderEntry;
class QORStreamErrManager;
class QORString;
class ScanRecord;

class ClampedGreyLayer {
public:
    // The pyramid of the ".gra" member path (or of a drawing path), with the
    // coverage table of that path's clamps, else of the default table, else
    // of the identity.
    ClampedGreyLayer(const QORString& path, ProviderEntry* entry, const UCharLookUpTable* default_table,
                     const AlignInfo* align, const IntRect* region, int level, QORStreamErrManager* errors,
                     unsigned char outside);
    // A pyramid over a copy of the layer; the inverted identity.
    ClampedGreyLayer(const GrayscaleLayer& source, ProviderEntry* entry);
    // A pyramid built from the scan (which gives up its image), with a copy
    // of the table as it is.
    ClampedGreyLayer(ScanRecord& scan, ProviderEntry* entry, const UCharLookUpTable& table);
    ClampedGreyLayer(const ClampedGreyLayer&) = delete;
    ClampedGreyLayer& operator=(const ClampedGreyLayer&) = delete;
    ~ClampedGreyLayer();

    GrayscalePyramid& pyramid() { return *pyramid_; }
    const GrayscalePyramid& pyramid() const { return *pyramid_; }
    const UCharLookUpTable& clamps() const { return table_; }
    // A copy of the table, taken as it is (not inverted).
    void set_clamp_table(const UCharLookUpTable& table) { table_ = table; }
    void set_provider_entry(ProviderEntry* entry);

private:
    std::unique_ptr<GrayscalePyramid> pyramid_;
    UCharLookUpTable table_;
};
