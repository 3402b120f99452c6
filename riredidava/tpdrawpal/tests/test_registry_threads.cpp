/*
 * Checks that palettes shared through use counts survive two threads acquiring and releasing them
 * at once. A saved model folder with template, arrange map and palette is loaded once and held,
 * both threads loop over the same palette, and the counts are read after they finish.
 */
#include <gtest/gtest.h>

#include <thread>

#include "PalPalette.h"
#include "fixture_files.h"

namespace {

// The job worker loads palettes while the interface thread does too: uses are
// counted once each and the shared objects are made once.
class ColourModelRegistryThreads : public FolderTest {};

TEST_F(ColourModelRegistryThreads, TwoThreadsAcquireAndRelease) {
    std::filesystem::create_directories(dir_ / "m.crm");
    PalTemplate t;
    t.put_info(1, PalLColInfo("one", VisAttAbility(true, true)));
    ASSERT_EQ(save_template(t, path("m.crm/ref_mod.nam")), 0);
    PalArrangeMap m(2);
    m.put_position(1, IntVector2(0, 0));
    ASSERT_EQ(save_arrange_map(m, path("m.crm/palmap.arr")), 0);
    PalPalette p(nullptr, nullptr);
    p.add_attribute_raw(1, VisualAttribute(QORColour(1, 0, 0)));
    ASSERT_EQ(save_palette(p, path("m.crm/p.pal")), 0);
    const QORString pal = path("m.crm/p.pal");
    const QORString crm = path("m.crm");

    // Each thread writes only its own element, so no lock is needed.
    PalPalette* seen[2] = {nullptr, nullptr};
    auto work = [&](int k) {
        for (int i = 0; i < 200; ++i) {
            QORFileReference ref(pal);
            PalPalette* got = acquire_palette(ref);
            if (!got) return;
            if (!seen[k]) seen[k] = got;
            template_path_of_model(crm + "/" + QORString(i % 7, 0) + ".crm");
            release_palette(ref);
        }
    };
    // This extra use keeps the count above zero throughout, so the palette can't be dropped and
    // reloaded at another address between loops.
    QORFileReference hold(pal);
    PalPalette* held = acquire_palette(hold);
    ASSERT_TRUE(held);
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(seen[0], held);
    EXPECT_EQ(seen[1], held);
    EXPECT_EQ(palette_use_count(hold), 1);
    // The template is counted once for the loaded palette, not once per acquire, and the last
    // palette release brings it to 0.
    EXPECT_EQ(template_use_count(QORFileReference(crm)), 1);
    release_palette(hold);
    EXPECT_EQ(template_use_count(QORFileReference(crm)), 0);
    EXPECT_EQ(arrange_map_use_count(QORFileReference(path("m.crm/palmap.arr"))), 0);
}

}  // namespace
