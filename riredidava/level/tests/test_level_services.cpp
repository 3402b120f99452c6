/*
 * Checks three services apart from any opened level: the installed resolver for missing files, the
 * attributes stored beside a drawing, and the policy that decides which palette slots may be
 * edited and carries an added attribute to other palettes of the model. The tests are independent
 * of each other. The resolver is shared state, so its test puts the default back; the policy test
 * that registers palettes releases them at the end.
 */
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ColourCodes.h"
#include "FileReplacementResolver.h"
#include "LevelAttributes.h"
#include "LevelPalettePolicy.h"
#include "ChangeManager.h"
#include "QORMessage.h"
#include "TempFolder.h"

namespace {

// Reports its own deletion through the flag, which therefore has to outlive it. It answers with
// the missing path plus ".new" and clears the cancelled mark, so its answers differ from the
// default resolver's in both respects.
class Resolver : public FileReplacementResolver {
public:
    explicit Resolver(bool* destroyed) : destroyed_(destroyed) {}
    ~Resolver() override { *destroyed_ = true; }
    QORString replacement_for(const QORString& missing, const QORString&, bool* cancelled) override {
        *cancelled = false;
        return missing + ".new";
    }
    bool* destroyed_;
};

TEST(FileReplacement, DefaultCancelsAndInstalledAnswers) {
    bool cancelled = false;
    EXPECT_TRUE(current_file_replacement_resolver()->replacement_for("/m.crm", "Replace model", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);

    bool first_gone = false, second_gone = false;
    // Installing hands over ownership: the resolver is deleted when another is installed or when
    // null is, so the test never deletes it.
    install_file_replacement_resolver(new Resolver(&first_gone));
    EXPECT_EQ(current_file_replacement_resolver()->replacement_for("/m.crm", "t", &cancelled), "/m.crm.new");
    EXPECT_FALSE(cancelled);
    install_file_replacement_resolver(new Resolver(&second_gone));
    EXPECT_TRUE(first_gone) << "the replaced one is deleted";
    // Null deletes the second resolver and brings back the default, so nothing installed still
    // points at this test's local flags.
    install_file_replacement_resolver(nullptr);
    EXPECT_TRUE(second_gone);
    current_file_replacement_resolver()->replacement_for("/m.crm", "t", &cancelled);
    // The last answer from an installed resolver left the mark false, so true here must come from
    // the default one.
    EXPECT_TRUE(cancelled);
}

TEST(LevelAttributes, KeysAndSavedSideData) {
    // Attributes are stored and looked up under these exact strings; with a changed one, data
    // saved earlier would no longer be found.
    EXPECT_EQ(name_key(), "Name");
    EXPECT_EQ(models_key(), "Models");
    EXPECT_EQ(palettes_key(), "Palettes");
    EXPECT_EQ(secondary_palettes_key(), "SecondaryPalettes");
    EXPECT_EQ(system_palettes_key(), "SystemPalettes");
    EXPECT_EQ(drawings_key(), "Drawings");

    TempFolder f;
    const std::string drawing = f.path + "/a.drw";
    ASSERT_EQ(::mkdir(drawing.c_str(), 0755), 0);
    {
        QORFileReference ref(drawing.c_str(), 0, false);
        EXPECT_EQ(store_text_attribute(ref, name_key(), "L 1"), 0);
        QORFileReferenceList models;
        FileReferenceRecord r(ref, QORFileReference((f.path + "/m.crm").c_str(), 0, false), models_key());
        models.add(r);
        EXPECT_EQ(store_list_attribute(ref, models_key(), &models), 0);
    }
    const std::string saved = TempFolder::contents(drawing + "/kvd");
    ASSERT_FALSE(saved.empty()) << "written at once, not left for a later flush";
    {
        QORFileReference again(drawing.c_str(), 0, false);
        // Reverting goes back to what is on disk, so the values below test the file and not what
        // the first reference held in memory.
        again.revert();
        EXPECT_EQ(again.lookup_attribute(name_key()), "L 1");
        // The list returned belongs to the caller, hence the unique_ptr.
        std::unique_ptr<QORFileReferenceList> back(again.referrers(models_key()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->count(), 1);
    }
    {
        // A save that cannot be put in place is reported, and leaves what was there.
        const std::string blocked = f.path + "/b.drw";
        ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
        // A folder with a file in it stands where the attribute file has to go, so the finished
        // save cannot take its place.
        ASSERT_EQ(::mkdir((blocked + "/kvd").c_str(), 0755), 0);
        f.write("b.drw/kvd/keep", "x");
        QORFileReference ref(blocked.c_str(), 0, false);
        EXPECT_NE(store_text_attribute(ref, name_key(), "L 2"), 0);
        EXPECT_EQ(TempFolder::contents(blocked + "/kvd/keep"), "x");
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(blocked)) ++entries;
        // The one entry is the kvd folder itself; a leftover from the failed save would make it
        // two.
        EXPECT_EQ(entries, 1) << "no temporary file left behind";
    }
}

TEST(LevelPalettePolicy, EditableIndices) {
    LevelPalettePolicy& policy = *level_palette_policy();
    PalPalette system(nullptr, system_pal_template());
    struct Case {
        int index;
        bool allowed;
    };
    // In the system model slots 4, 5 and 6 are closed to editing, while 3 just below them and both
    // ends of the range, 0 and 255, are open.
    for (const Case& c : {Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false}, Case{0, true}, Case{255, true}})
        EXPECT_EQ(policy.may_edit(&system, c.index), c.allowed) << c.index;

    PalTemplate loose;
    PalPalette free_palette(nullptr, &loose);
    // Slot 5 was refused above, so the refusal belongs to the system model and not to the slot
    // number.
    EXPECT_TRUE(policy.may_edit(&free_palette, 5)) << "a model without a file";
    PalTemplate filed;
    filed.set_file(QORFileReference("/nowhere/m.crm", 0, false));
    PalPalette locked(nullptr, &filed);
    EXPECT_FALSE(policy.may_edit(&locked, 9)) << "no edit flags on the model's reference";
    // The palette refers to the model itself, so setting the flag on the model's reference opens
    // the existing palette at once.
    filed.file()->set_kind(1);
    EXPECT_TRUE(policy.may_edit(&locked, 9));
}

}  // namespace

namespace {

// Four palettes share one change manager: first is edited, second lacks the slot and receives the
// copy, keeps already has its own colour, and stranger belongs to another model.
TEST(LevelPalettePolicy, AddedAttributeReachesTheModelsOtherPalettes) {
    ChangeManager cm(10);
    PalTemplate model, other_model;
    auto* first = new PalPalette(nullptr, &model, &cm, level_palette_policy());
    auto* second = new PalPalette(nullptr, &model, &cm, level_palette_policy());
    auto* keeps = new PalPalette(nullptr, &model, &cm, level_palette_policy());
    auto* stranger = new PalPalette(nullptr, &other_model, &cm, level_palette_policy());
    const VisualAttribute red(QORColour(1, 0, 0)), blue(QORColour(0, 0, 1));
    // Slot 7 is filled before the edit, so that the policy meets an attribute already present and
    // has to leave it blue.
    keeps->add_attribute_raw(7, blue);
    int n = 0;
    for (PalPalette* p : {first, second, keeps, stranger}) {
        // The counter gives the paths policy0.pal to policy3.pal. Palettes are released by their
        // file reference, so the four must not share a path.
        p->set_file(QORFileReference(("/nowhere/policy" + std::to_string(n++) + ".pal").c_str(), 0, false));
        register_palette(p);
    }
    first->add_attribute(7, red);
    EXPECT_EQ(second->inq_attribute(7).inq_colour(), QORColour(1, 0, 0));
    EXPECT_EQ(keeps->inq_attribute(7).inq_colour(), QORColour(0, 0, 1)) << "an attribute present stays";
    EXPECT_FALSE(stranger->has_attribute(7));
    // Recording closes the edit and the copy it caused into one step, so the single undo below
    // clears slot 7 in both palettes.
    cm.record(QORMessage("base/OK"));
    cm.undo();
    EXPECT_FALSE(first->has_attribute(7));
    EXPECT_FALSE(second->has_attribute(7)) << "the copy is undone with the edit";
    for (PalPalette* p : {first, second, keeps, stranger}) {
        const QORFileReference ref(*p->file());
        release_palette(ref);
    }
}

}  // namespace
