/*
 * Exercises pasting a selection of palette slots into another palette, by name or at a grid
 * offset. Each test fills a source and a target board, builds a VisAttSelection from the source,
 * pastes, then checks colours, the created and changed indices and the alerts raised. Questions go
 * to a scripted handler, so answers must be queued before the paste call. The target board shares
 * the fixture's ChangeManager, which lets a paste be undone.
 */
#include <gtest/gtest.h>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "QORMessage.h"
#include "VisAttSelection.h"
#include "fixture_files.h"

namespace {

// Answers each question with the next scripted choice and notes its text.
struct ScriptedAlerts : AlertHandler {
    std::vector<int> answers;
    std::vector<std::string> asked;
    int show(const QORMessage* m, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        asked.push_back(m ? m->text.c_str() : "");
        // With the script used up the reply is 0, so an unexpected question doesn't stop a test
        // and shows only in asked.
        if (answers.empty()) return 0;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Compares just the first 12 characters of the text built from the key, so wording that
    // differs further on still matches.
    bool asked_key(const char* key) const {
        const std::string start = std::string(QORMessage(key).text.c_str()).substr(0, 12);
        for (const auto& a : asked)
            if (a.rfind(start, 0) == 0) return true;
        return false;
    }
};

struct EditableModel : PalTemplateDelegate {
    bool may_edit(PalTemplate*) override { return true; }
    bool may_delete(PalTemplate*, int) override { return true; }
    bool may_rename(PalTemplate*, int) override { return true; }
    bool may_set_ability(PalTemplate*, int) override { return true; }
    bool confirm_delete(PalTemplate*, int) override { return true; }
    bool reserved_query(PalTemplate*, int, int) override { return false; }
    bool confirm_set_ability(PalTemplate*, int, const VisAttAbility&) override { return true; }
    bool confirm_set_ability_erase(PalTemplate*, int, VisAttAbility&) override { return true; }
};

// A palette with named slots placed on a grid of 6 columns.
struct Board {
    explicit Board(ChangeManager* cm) : model(cm, &delegate), map(6, cm), palette(&map, &model, cm, nullptr) {}
    void slot(int i, const char* name, int x, int y, const VisualAttribute& a, VisAttAbility ab = {true, true}) {
        model.put_info(i, PalLColInfo(name, ab));
        map.put_position(i, IntVector2(x, y));
        palette.add_attribute_raw(i, a);
    }
    // Declaration order matters: model points to delegate, and palette to map and model, so each
    // is built before its user and destroyed after it.
    EditableModel delegate;
    PalTemplate model;
    PalArrangeMap map;
    PalPalette palette;
};

const VisualAttribute kRed(QORColour(1, 0, 0)), kGreen(QORColour(0, 1, 0)), kBlue(QORColour(0, 0, 1));

class Paste : public ::testing::Test {
protected:
    // cm precedes target and alerts precedes scope, so the holders of those pointers are destroyed
    // first.
    ChangeManager cm{50};
    Board source{nullptr};
    Board target{&cm};
    ScriptedAlerts alerts;
    ScopedAlertHandler scope{&alerts};
    PalLColSet created, changed;
    PalLColSet all_of(const Board& b) { return b.palette.inq_used_indices(); }
};

TEST_F(Paste, OneOntoOneIgnoresNamesButNotAbilities) {
    source.slot(0, "red", 0, 0, kRed);
    target.slot(5, "other", 0, 0, kBlue);
    PalLColSet one;
    one.add(5);
    VisAttSelection sel(source.palette, all_of(source));
    EXPECT_TRUE(sel.paste_by_name(target.palette, one, created, changed, false, false));
    EXPECT_TRUE(target.palette.inq_attribute(5).same_as(kRed));
    EXPECT_TRUE(changed.contains(5));

    Board thick_source(nullptr);
    thick_source.slot(0, "thick", 0, 0, VisualAttribute(QORColour(0, 0, 0), 2.0f, 1.0f));
    // The second ability is off here while the source attribute carries more than a colour, so the
    // paste asks; after answer 0 it still returns true but leaves slot 6 blue.
    target.slot(6, "paint", 1, 0, kBlue, VisAttAbility(true, false));
    PalLColSet six;
    six.add(6);
    VisAttSelection thick(thick_source.palette, all_of(thick_source));
    alerts.answers = {0};
    EXPECT_TRUE(thick.paste_by_name(target.palette, six, created, changed, false, false));
    EXPECT_TRUE(alerts.asked_key("drawpal/Missing"));
    EXPECT_TRUE(target.palette.inq_attribute(6).same_as(kBlue));
}

TEST_F(Paste, SameNamedGroupsMatchByGridPosition) {
    source.slot(0, "eye", 2, 3, kRed);
    source.slot(1, "eye", 3, 3, kGreen);
    // Indices run against positions: 10 sits to the right of 11. Pairing by index would put red in
    // 10, so the checks below tell the two ways apart.
    target.slot(10, "eye", 1, 0, kBlue);
    target.slot(11, "eye", 0, 0, kBlue);
    VisAttSelection sel(source.palette, all_of(source));
    EXPECT_TRUE(sel.paste_by_name(target.palette, all_of(target), created, changed, false, false));
    // Relative to each group's top-left cell: (2,3) meets (0,0), (3,3) meets (1,0).
    EXPECT_TRUE(target.palette.inq_attribute(11).same_as(kRed));
    EXPECT_TRUE(target.palette.inq_attribute(10).same_as(kGreen));
    EXPECT_TRUE(alerts.asked.empty());
}

TEST_F(Paste, UnmatchedAreCreatedQuietlyWithSlotPositionAndAttribute) {
    source.slot(0, "hair", 0, 0, kRed);
    source.slot(1, "skin", 1, 0, kGreen);
    target.slot(0, "hair", 0, 0, kBlue);
    VisAttSelection sel(source.palette, all_of(source));
    // The first flag lets unmatched source slots be created, the second drops the question about
    // them; "hair" is matched, so only "skin" is created.
    EXPECT_TRUE(sel.paste_by_name(target.palette, all_of(target), created, changed, true, true));
    EXPECT_TRUE(alerts.asked.empty());
    ASSERT_EQ(created.count_entries(), 1);
    const int f = created.first();
    EXPECT_EQ(target.model.inq_info(f).name(), "skin");
    EXPECT_TRUE(target.map.is_placed(f));
    EXPECT_TRUE(target.palette.inq_attribute(f).same_as(kGreen));
    EXPECT_TRUE(target.palette.inq_attribute(0).same_as(kRed));
    // The paste's changes must be committed before they can be undone; one undo then takes back
    // the slot, its attribute and its position together.
    target.palette.recorder()->commit_unnamed();
    cm.undo();
    EXPECT_FALSE(target.model.has_slot(f));
    EXPECT_FALSE(target.palette.has_attribute(f));
    EXPECT_FALSE(target.map.is_placed(f));
}

TEST_F(Paste, CancelAppliesNothingAndAFullTemplateStops) {
    source.slot(0, "hair", 0, 0, kRed);
    source.slot(1, "skin", 1, 0, kGreen);
    target.slot(0, "hair", 0, 0, kBlue);
    VisAttSelection sel(source.palette, all_of(source));
    alerts.answers = {-1};
    EXPECT_FALSE(sel.paste_by_name(target.palette, all_of(target), created, changed, true, false));
    EXPECT_TRUE(alerts.asked_key("drawpal/Unmatched"));
    EXPECT_TRUE(target.palette.inq_attribute(0).same_as(kBlue));
    // The matched slot is listed even though the cancelled paste left it blue, so changed is no
    // proof of a change when the call returns false.
    EXPECT_TRUE(changed.contains(0));
    EXPECT_TRUE(created.is_empty());

    // Slots 1 to 255 join slot 0 to take all 256, leaving no room for "skin"; the alert comes up
    // even with the quiet flag set.
    for (int i = 1; i < 256; ++i) target.model.put_info(i, PalLColInfo("full", VisAttAbility(true, true)));
    alerts.asked.clear();
    EXPECT_TRUE(sel.paste_by_name(target.palette, all_of(target), created, changed, true, true));
    EXPECT_TRUE(alerts.asked_key("drawpal/MaxAttributes"));
    EXPECT_TRUE(created.is_empty());
}

TEST_F(Paste, CreationWithoutATemplateRecorderMakesNothing) {
    Board plain(nullptr);
    plain.slot(0, "hair", 0, 0, kBlue);
    source.slot(0, "hair", 0, 0, kRed);
    source.slot(1, "skin", 1, 0, kGreen);
    VisAttSelection sel(source.palette, all_of(source));
    // Without a ChangeManager the matched slot still turns red, but "skin" is dropped although
    // creation was requested: count and placements stay at 1.
    EXPECT_TRUE(sel.paste_at(plain.palette, created, changed, IntVector2(0, 0), true, true));
    EXPECT_TRUE(created.is_empty());
    EXPECT_EQ(plain.palette.inq_count(), 1);
    EXPECT_EQ(plain.map.inq_placed().count_entries(), 1);
    EXPECT_TRUE(plain.palette.inq_attribute(0).same_as(kRed));
}

TEST_F(Paste, DropAtAnOffset) {
    source.slot(0, "a", 0, 0, kRed);
    target.slot(3, "b", 2, 1, kBlue);
    VisAttSelection sel(source.palette, all_of(source));
    // Source cell (0,0) plus the offset (2,1) lands on slot 3, which is matched by place although
    // the names differ.
    EXPECT_TRUE(sel.paste_at(target.palette, created, changed, IntVector2(2, 1), false, true));
    EXPECT_TRUE(target.palette.inq_attribute(3).same_as(kRed));
    EXPECT_EQ(sel.inq_names(), "'a'");
    EXPECT_EQ(sel.inq_bounds(), IntRect(1, 0, 0, 1));
}

}  // namespace
