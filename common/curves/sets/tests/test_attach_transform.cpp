/*
 * Checks the mapping between local and world coordinates that an AttachTransform sets up. Each way
 * of placing it is compared with hand-computed points and then undone through unapply(). A
 * zero-length placement and the stored form follow, including stored text with non-finite numbers,
 * which must be rejected on reading.
 */
#include <cmath>
#include <limits>

#include "SetTestSupport.h"

using namespace settest;


// Between (1, 1) and (3, 1) the local x axis becomes (2, 0), so (1, 0) lands on (3, 1). The y axis
// keeps length 1 and gives (1, 2), unless the uniform flag stretches it to 2 as well and gives (1,
// 3). Placing along (0, 5) uses only the direction, so (1, 0) moves one unit up from (2, 0) to (2,
// 1).
TEST(AttachTransform, Placements) {
    struct Case {
        const char* name;
        std::function<void(AttachTransform&)> place;
        Vector2 local, world;
    } cases[] = {
        {"between x", [](AttachTransform& t) { t.place_between({1, 1}, {3, 1}, false); }, {1, 0}, {3, 1}},
        {"between y", [](AttachTransform& t) { t.place_between({1, 1}, {3, 1}, false); }, {0, 1}, {1, 2}},
        {"uniform y", [](AttachTransform& t) { t.place_between({1, 1}, {3, 1}, true); }, {0, 1}, {1, 3}},
        {"between turned", [](AttachTransform& t) { t.place_between({0, 0}, {0, 2}, false); }, {1, 0}, {0, 2}},
        {"along", [](AttachTransform& t) { t.place_along({2, 0}, {0, 5}); }, {1, 0}, {2, 1}},
        {"at", [](AttachTransform& t) { t.place_at({2, 3}); }, {1, 1}, {3, 4}},
        {"identity", [](AttachTransform& t) { t.place_identity(); }, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        AttachTransform t;
        EXPECT_FALSE(t.changed());
        c.place(t);
        EXPECT_TRUE(t.changed()) << c.name;
        expect_near(t.apply(c.local), c.world, 1e-12, c.name);
        // The point lies off both axes, so an error in either column of the matrix or in its
        // inverse would show.
        expect_near(t.unapply(t.apply(Vector2(0.3, -7))), Vector2(0.3, -7), 1e-9, c.name);
    }
}

// Equal end points give a zero matrix, which has no inverse. Used as it stands, it maps (3, 3)
// minus the origin (1, 1), that is (2, 2), to (0, 0) instead of dividing by zero.
TEST(AttachTransform, SingularPlacementIsUsedUninverted) {
    AttachTransform t;
    t.place_between({1, 1}, {1, 1}, true);  // zero length
    const Vector2 back = t.unapply(Vector2(3, 3));
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
    expect_near(back, Vector2(0, 0), 1e-12);
}

TEST(AttachTransform, RoundTripsAndRefusesNonFiniteValues) {
    AttachTransform t;
    t.place_between({1, 2}, {4, 6}, false);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<AttachTransform>(binary, &t);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_FALSE(back.object->placed());
        // The stored x axis is (4, 6) - (1, 2) = (3, 4), so local (1, 0) must come back as (4, 6).
        // The next check shows that the inverse works after loading too.
        expect_near(back.object->apply(Vector2(1, 0)), Vector2(4, 6), 1e-9);
        expect_near(back.object->unapply(Vector2(4, 6)), Vector2(1, 0), 1e-9);
    }
    // The writer refuses non-finite numbers, so a marker is patched in the text.
    const double marker = 12345.5;
    const char* bad[] = {"nan", "inf", "-infinity"};
    // The first record puts the marker in the offset and the second in the matrix, so both parts
    // are tested for rejection.
    const Record records[] = {Record(AttachTransform::descriptor(),
                                     [&](QOROStream& o) {
                                         o.store(Vector2(0, marker));
                                         o.store(Matrix22(1, 0, 0, 1));
                                     }),
                              Record(AttachTransform::descriptor(), [&](QOROStream& o) {
                                  o.store(Vector2(0, 0));
                                  o.store(Matrix22(1, marker, 0, 1));
                              })};
    for (const Record& r : records) {
        for (const char* v : bad) {
            std::string bytes = roundtrip::write_object(false, &r);
            const size_t at = bytes.find("12345.5");
            ASSERT_NE(at, std::string::npos);
            // Replaces the number up to the next space, so no digits are left behind the patched
            // word. This needs the text form, hence the false passed to write_object().
            bytes.replace(at, bytes.find(' ', at) - at, v);
            auto back = roundtrip::read_object<AttachTransform>(bytes);
            EXPECT_NE(back.error, 0);
        }
    }
}
