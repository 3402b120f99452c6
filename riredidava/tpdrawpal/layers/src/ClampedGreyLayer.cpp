/*
 * Pairs a grayscale pyramid with a lookup table, both made by the constructor that suits the
 * source: a drawing member's path, an existing layer or a scan. Only the path form looks for
 * stored clamps. A later change of provider entry goes straight to the pyramid and leaves the
 * table alone.
 */
#include "ClampedGreyLayer.h"

#include "ClampHolder.h"
#include "QORString.h"
#include "ScanRecord.h"

namespace {
// Drawing members halve without a special value.
constexpr unsigned char kMemberHalving = 0;

UCharLookUpTable inverted_identity() {
    UCharLookUpTable t;
    t.invert();
    return t;
}
}  // namespace

ClampedGreyLayer::ClampedGreyLayer(const QORString& path, ProviderEntry* entry, const UCharLookUpTable* default_table,
                                   const AlignInfo* align, const IntRect* region, int level,
                                   QORStreamErrManager* errors, unsigned char outside)
    : pyramid_(std::make_unique<GrayscalePyramid>(path, entry, align, region, level, errors, kMemberHalving, outside)),
      table_(grey_coverage_table(path, default_table)) {}

ClampedGreyLayer::ClampedGreyLayer(const GrayscaleLayer& source, ProviderEntry* entry)
    : pyramid_(std::make_unique<GrayscalePyramid>(source, entry)), table_(inverted_identity()) {}

// The table is kept as given, with no inversion here, so the caller passes it in its final sense.
ClampedGreyLayer::ClampedGreyLayer(ScanRecord& scan, ProviderEntry* entry, const UCharLookUpTable& table)
    : pyramid_(std::make_unique<GrayscalePyramid>(scan, entry, kMemberHalving)), table_(table) {}

ClampedGreyLayer::~ClampedGreyLayer() = default;

void ClampedGreyLayer::set_provider_entry(ProviderEntry* entry) { pyramid_->set_provider_entry(entry); }
