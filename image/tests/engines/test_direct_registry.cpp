// The direct operation engines: that start-up registers each once, in its
// fixed order, and that each engine handles exactly its own operation slots
// (every other slot leaves not_handled set, so the generic path runs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGRegistry.h"
#include "Matrix.h"
#include "direct_test_support.h"

namespace {

// Holds the direct engines to one table in which an entry gives a source type, a destination type,
// a variant and a mask of slot bits. The first test looks the entries up in the start-up log, and
// the parameterised tests run once per entry. To probe a slot, an ordinary drawAt first places the
// area in the destination record; then a new engine from the registration's factory gets the call
// directly, and its not_handled flag is compared with the mask. The last test repeats public
// operations on a destination whose pixel address is null.
enum Slot : unsigned {
    kConvert = 1u << 0,
    kReduceBy = 1u << 1,
    kDrawAt = 1u << 2,
    kDrawIn = 1u << 3,
    kDrawAffine = 1u << 4,
    kDrawTransformed = 1u << 5,
    kCompositeAt = 1u << 6,
    kCompositeIn = 1u << 7,
    kCompositeAffine = 1u << 8,
    kCompositeTransformed = 1u << 9,
    kCompositeAtReplace = 1u << 10,
    kCompositeInReplace = 1u << 11,
    kCompositeAffineReplace = 1u << 12,
    kCompositeTransformedReplace = 1u << 13,
    kMatteAt = 1u << 14,
};
constexpr unsigned kDraws = kDrawAt | kDrawIn | kDrawAffine;
// Three draws, three composites and three replacing composites; the projective forms, convert,
// reduceBy and matteAt stay outside.
constexpr unsigned kNine = kDraws | kCompositeAt | kCompositeIn | kCompositeAffine | kCompositeAtReplace |
                           kCompositeInReplace | kCompositeAffineReplace;
// Eight slots: the blending affine form is declined, while compositeAffineReplace is still
// handled.
constexpr unsigned kSolidSmall = kNine & ~kCompositeAffine;
constexpr unsigned kTint = kDrawAt | kDrawIn | kCompositeAt | kCompositeIn | kCompositeAtReplace | kCompositeInReplace;

// The three integers together form the registry key, so DG_RGB8 to DG_RGB8 can appear twice, as
// variants 0 and 2.
struct Entry {
    int source, destination, variant;
    unsigned slots;
};

// In registration order.
const Entry kEntries[] = {
    {DG_SOLID, DG_RGBA8, 0, kNine},
    {DG_SOLID, DG_ABGR8_ALT, 0, kNine},
    {DG_SOLID, DG_BGRA8, 0, kNine},
    {DG_SOLID, DG_RGB8, 0, kSolidSmall},
    {DG_SOLID, DG_GREY8, 0, kSolidSmall},
    {DG_SOLID, DG_RGB16_MASKED, 0, kDrawAt},
    {DG_SOLID, DG_RGB565_5, 0, kDrawAt},
    {DG_SOLID, DG_RGB555, 0, kDrawAt},
    {DG_SOLID, DG_RGB555_LOW, 0, kDrawAt},
    {DG_TINT_MASK8, DG_RGBA8, 0, kTint},
    {DG_TINT_MASK8, DG_BGRA8, 0, kTint},
    {DG_BITMASK1, DG_BITMASK1, 0, kDraws},
    {DG_BITMASK1, DG_GREY8, 0, kDrawAt | kMatteAt},
    {DG_BITMASK1, DG_RGBA8, 0, kMatteAt},
    {DG_RGB565_5, DG_RGB565_5, 0, kDrawAt},
    {DG_GREY_ALPHA8, DG_GREY_ALPHA8, 0, kDrawAt},
    {DG_RGB8, DG_RGBA8, 0, kDraws},
    {DG_RGB8, DG_ABGR8, 0, kDraws},
    {DG_RGB8, DG_BGRA8, 0, kDraws},
    {DG_RGB8, DG_RGB8, 0, kDraws},
    {DG_RGB8, DG_RGB8, 2, kDrawAffine},
    {DG_RGB8, DG_BGR8, 0, kDrawAt},
    {DG_RGB8, DG_GREY8, 0, kDraws},
    {DG_RGBA8, DG_BGRA8, 0, kNine | kDrawTransformed},
    {DG_RGBA8, DG_ABGR8, 0,
     kDraws | kDrawTransformed | kCompositeAtReplace | kCompositeInReplace | kCompositeAffineReplace},
    {DG_RGBA8, DG_RGB565_5, 0, kNine},
};

std::string name_of(const Entry& e) {
    return std::to_string(e.source) + "->" + std::to_string(e.destination) + " v" + std::to_string(e.variant);
}

TEST(DirectEngineRegistry, EachKeyRegisteredOnceInTableOrder) {
    const std::vector<const DGOpRegistration*> log = dg_start_up_registrations();
    long previous = -1;
    // Registrations of other engines may lie between the entries, since only the relative order in
    // the log is compared.
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(name_of(e));
        long found = -1, count = 0;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i]->source_type() == e.source && log[i]->destination_type() == e.destination &&
                log[i]->variant() == e.variant) {
                // Keeps the first match but goes on counting, so a duplicate shows up as a count
                // of 2.
                if (found < 0) found = static_cast<long>(i);
                ++count;
            }
        // Must stop the test here, because found indexes the log below and -1 would become a huge
        // size_t.
        ASSERT_GE(found, 0);
        EXPECT_EQ(count, 1);
        EXPECT_GT(found, previous);
        previous = found;
        // Lookup by key has to return the very object that was logged, hence the pointer
        // comparison.
        EXPECT_EQ(dg_op_registration(e.variant, e.destination, e.source), log[static_cast<size_t>(found)]);
    }
}

class DirectEngineSlots : public testing::TestWithParam<Entry> {};

// Calls one slot of a fresh engine on an area set up by drawAt (same sizes, so
// every slot's area is the whole 8 x 8 raster); true when the engine handled it.
bool handles(const Entry& e, unsigned slot) {
    DGImage source(e.source, nullptr, 8, 8);
    source.bitmap().set_fill_colour(0x80402010u);  // half-transparent for the solid and tint sources
    DGImage destination(e.destination, nullptr, 8, 8);
    DGBitmap& dst = destination.bitmap();
    {
        DGOpEngineBypass bypass;
        source.drawAt(0, 0, dst);  // places the area and the cursors
    }
    const DGOpRegistration* registration = dg_op_registration(e.variant, e.destination, e.source);
    std::unique_ptr<DGOpEngine> engine(registration ? registration->factory()(source) : nullptr);
    // Returning false alone would pass for a slot the entry does not list, so the missing engine
    // is recorded as a failure too. ASSERT macros cannot be used in a function that returns a
    // value.
    if (!engine) {
        ADD_FAILURE() << "no engine";
        return false;
    }
    DGImageRecord& d = dst.record();
    // The 0.001 in the last row makes the map projective; with 0 there it would be the identity.
    const Matrix33 m(1, 0, 0, 0, 1, 0, 0.001, 0, 1);
    switch (slot) {
        case kConvert: engine->convert(d); break;
        case kReduceBy: engine->reduceBy(d, 1, 0); break;
        case kDrawAt: engine->drawAt(d); break;
        case kDrawIn: engine->drawIn(d, 0, 0, 8, 8); break;
        // The corners (0,0), (1,8) and (9,8) shear the 8 x 8 square by one pixel, so the map has
        // an inverse.
        case kDrawAffine: engine->drawAffine(d, 0, 0, 1, 8, 9, 8); break;
        case kDrawTransformed: engine->drawTransformed(d, m); break;
        case kCompositeAt: engine->compositeAt(d); break;
        case kCompositeIn: engine->compositeIn(d, 0, 0, 8, 8); break;
        case kCompositeAffine: engine->compositeAffine(d, 0, 0, 1, 8, 9, 8); break;
        case kCompositeTransformed: engine->compositeTransformed(d, m); break;
        case kCompositeAtReplace: engine->compositeAtReplace(d); break;
        case kCompositeInReplace: engine->compositeInReplace(d, 0, 0, 8, 8); break;
        case kCompositeAffineReplace: engine->compositeAffineReplace(d, 0, 0, 1, 8, 9, 8); break;
        case kCompositeTransformedReplace: engine->compositeTransformedReplace(d, m); break;
        case kMatteAt: engine->matteAt(d, 0); break;
    }
    return engine->not_handled() == 0;
}

TEST_P(DirectEngineSlots, HandlesExactlyItsOwnSlots) {
    const Entry& e = GetParam();
    // Doubling walks the bits from kConvert to kMatteAt; a slot added after kMatteAt needs a new
    // bound here.
    for (unsigned slot = 1; slot <= kMatteAt; slot <<= 1) {
        SCOPED_TRACE("slot bit " + std::to_string(slot));
        EXPECT_EQ(handles(e, slot), (e.slots & slot) != 0);
    }
}

// A destination that has no pixels in memory is declined by every slot, so the
// operation reports its failure instead of writing through a null address.
TEST_P(DirectEngineSlots, DeclinesDestinationWithoutDirectAccess) {
    const Entry& e = GetParam();
    DGImage source(e.source, nullptr, 8, 8);
    source.bitmap().set_fill_colour(0x80402010u);
    DGImage real(e.destination, nullptr, 8, 8);
    // Works on a copy of the record, so size and type stay valid while the addresses are cleared.
    DGImageRecord r = real.record();
    r.data = nullptr;
    r.cursor = nullptr;
    r.flags |= DG_NO_DIRECT_ACCESS;
    DGBitmap dst(r);
    dst.set_filtered(e.variant >= 2);
    dtest::PlainEngineOnly plain(e.destination, e.source);
    testing::internal::CaptureStderr();
    source.drawAt(0, 0, dst);
    source.compositeAt(0, 0, dst);
    source.drawIn(0, 0, 5, 5, dst);
    source.drawAffine(0, 0, 1, 8, 9, 8, dst);
    source.matteAt(0, 0, dst);
    const std::string text = testing::internal::GetCapturedStderr();
    // Only the drawAt message is checked; the other four calls pass by returning. It is expected
    // even for entries without a drawAt slot, such as DG_BITMASK1 to DG_RGBA8.
    EXPECT_NE(text.find("DG Failure in drawAt - inform QOR support"), std::string::npos);
}

// Test names may hold only letters, digits and underscores, so the "->" form of name_of cannot
// serve here.
INSTANTIATE_TEST_SUITE_P(All, DirectEngineSlots, testing::ValuesIn(kEntries), [](const auto& info) {
    const Entry& e = info.param;
    return "s" + std::to_string(e.source) + "_d" + std::to_string(e.destination) + "_v" + std::to_string(e.variant);
});

}  // namespace
