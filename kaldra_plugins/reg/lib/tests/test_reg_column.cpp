/*
 * Exercises the links that register one input to another, first as a bare list and then held per
 * key in a track. Pairs are written target first, so {1, 0} registers input 0 to input 1. Tests
 * that rename, retype or undo build a RegScene, whose sheet carries the recorder that turns edits
 * into steps of the manager. The streaming tests use a bare track instead and read it back in
 * binary and non-binary form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "QORMessage.h"
#include "RegColumn.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

QORStringDArray names(std::initializer_list<const char*> list) {
    QORStringDArray a(static_cast<int>(list.size()));
    int i = 0;
    for (const char* n : list) a.elements[i++] = QORString(n);
    return a;
}

std::vector<std::pair<int, int>> pairs(const ReggingLinks& l) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < l.count(); ++i) v.emplace_back(l.link_at(i).to, l.link_at(i).from);
    return v;
}

// Links go in as listed, and the order matters because target_rank counts along it.
ReggingLinks links_of(std::initializer_list<std::pair<int, int>> list) {
    ReggingLinks l;
    for (auto [to, from] : list) l.add_link(to, from);
    return l;
}

// A registration track over inputs in a sheet with an undo history.
struct RegScene {
    // The manager is declared before the recorder because the recorder is built on it. The
    // parameter hides the member of the same name and has been moved from, so the body must say
    // this->input_names.
    RegScene(QORStringDArray input_names, int drawings) : recorder(manager), input_names(std::move(input_names)) {
        sheet.set_recorder(&recorder);
        column = new Column();
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        track = new RegSubColumn(this->input_names.size, drawings);
        track->make_header_cells();
        column->add_sub_column(track, nullptr);
        track->set_names(&this->input_names);
    }
    // Declared later, the sheet is destroyed before the recorder; unhooking first keeps its
    // teardown out of the undo history.
    ~RegScene() { sheet.set_recorder(nullptr); }
    RegKeyCell* key(int frame, std::initializer_list<std::pair<int, int>> links) {
        auto* k = dynamic_cast<RegKeyCell*>(track->make_key_at(frame));
        k->set_hold_length(1);
        k->reg_data()->set_links(links_of(links));
        return k;
    }
    // Gives "-" when there is nothing to undo. The text is copied into the returned string before
    // the local message goes.
    std::string undo_name() {
        QORMessage name(nullptr);
        name.text = "%0";
        return manager.can_undo(&name) ? name.text.c_str() : "-";
    }
    ChangeManager manager{20};
    ChangeRecorder recorder;
    QORStringDArray input_names;
    XSheet sheet;
    Column* column;
    RegSubColumn* track;
};

TEST(ReggingLinks, LookupsAndRanks) {
    ReggingLinks l = links_of({{1, 0}, {2, 3}, {4, 0}});
    EXPECT_TRUE(l.has_link(2, 3));
    EXPECT_FALSE(l.has_link(3, 2));
    EXPECT_TRUE(l.is_target(4));
    EXPECT_FALSE(l.is_target(0));
    EXPECT_TRUE(l.is_registered(0));
    EXPECT_FALSE(l.is_registered(1));
    // Ranks start at 1 and count only links with the same source: {4, 0} is third in the list but
    // second for source 0. Input 2 is a target of 3 only, so asking for it under source 0 gives
    // -1.
    EXPECT_EQ(l.target_rank(4, 0), 2) << "the second link of source 0";
    EXPECT_EQ(l.target_rank(1, 0), 1);
    EXPECT_EQ(l.target_rank(2, 0), -1);
    // Indexes outside 0..2 are ignored, and the three links stay.
    l.remove_link(7);
    l.remove_link(-1);
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.link_at(1).text(names({"a", "b", "c", "d"})), QORString("d to c"));
}

// Links follow names, not positions. When B is dropped, C moves from 2 to 1, so {2, 0} becomes {1,
// 0}, while {1, 0} and {0, 1} both involve B and go. With two inputs named L, the first old one
// maps to the first new one: {2, 0} becomes {0, 1} and {2, 1} becomes {0, 2}.
TEST(ReggingLinks, RemapAfterTheInputsChanged) {
    const struct {
        const char* what;
        QORStringDArray before, after;
        ReggingLinks links;
        std::vector<std::pair<int, int>> expected;
        bool removed;
    } cases[] = {
            {"same names keep every link", names({"A", "B", "C"}), names({"A", "B", "C"}), links_of({{1, 0}, {2, 0}}),
             {{1, 0}, {2, 0}}, false},
            {"a dropped input takes its links", names({"A", "B", "C"}), names({"A", "C"}), links_of({{1, 0}, {2, 0}, {0, 1}}),
             {{1, 0}}, true},
            {"inputs moved", names({"A", "B"}), names({"X", "B", "A"}), links_of({{1, 0}}), {{1, 2}}, false},
            {"equal names pair up in order", names({"L", "L", "B"}), names({"B", "L", "L"}), links_of({{2, 0}, {2, 1}}),
             {{0, 1}, {0, 2}}, false},
    };
    for (const auto& c : cases) {
        ReggingLinks l(c.links);
        EXPECT_EQ(l.remap(c.before, c.after), c.removed) << c.what;
        EXPECT_EQ(pairs(l), c.expected) << c.what;
    }
}

TEST(RegColumn, RenameCountsTheKeysThatLostLinks) {
    RegScene s(names({"A", "B", "C"}), 2);
    s.key(1, {{1, 0}});
    s.key(3, {{2, 0}});
    s.key(5, {{1, 0}, {0, 1}});
    const QORStringDArray fewer = names({"A", "C"});
    // The result counts keys, not links: key 5 loses two links but adds one, as does key 1. Key 3
    // only has its link renumbered, as C moves from 2 to 1.
    EXPECT_EQ(s.track->rename(s.input_names, fewer, 1), 2);
    EXPECT_EQ(pairs(s.track->links_at(1)), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(pairs(s.track->links_at(3)), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(s.track->input_types(), (std::vector<int>{0, 3})) << "C crossed to the image side";
    EXPECT_TRUE(s.track->modified());
}

TEST(RegColumn, TypeChangesDropTheLinksThatNoLongerHold) {
    const struct {
        const char* what;
        int index, before, after;
        std::vector<std::pair<int, int>> kept;
    } cases[] = {
            {"ink to BG lines: no longer registered, still a target", 1, 0, 1, {{1, 0}}},
            {"to an effect: no longer a target", 2, 0, 3, {{1, 0}}},
            {"effect to overlay: nothing lost", 3, 3, 2, {{1, 0}, {2, 1}}},
    };
    for (const auto& c : cases) {
        RegScene s(names({"A", "B", "C", "D"}), 3);
        s.track->set_input_type_raw(3, kRegEffect);
        s.key(1, {{1, 0}, {2, 1}});
        // Forget the steps made by the setup, so that the next undo can only be the type change.
        s.manager.clear();
        const int cells = s.track->change_input_type(c.index, c.after);
        EXPECT_EQ(pairs(s.track->links_at(1)), c.kept) << c.what;
        // The scene has one key, so the count of changed cells is 1 if either link was lost and 0
        // if both stayed.
        EXPECT_EQ(cells, c.kept.size() == 2 ? 0 : 1) << c.what;
        EXPECT_EQ(s.track->input_type(c.index), c.after) << c.what;
        EXPECT_EQ(s.undo_name(), std::string(QORMessage("regnode/UndoRegInputTypeChange").text.c_str())) << c.what;
        // A single undo must bring back both the type and the links dropped with it.
        s.manager.undo();
        EXPECT_EQ(s.track->input_type(c.index), c.before) << c.what;
        EXPECT_EQ(pairs(s.track->links_at(1)), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}})) << c.what;
    }
}

TEST(RegColumn, CompositeEditsUndoAsOneStep) {
    RegScene s(names({"A", "B"}), 1);
    EXPECT_EQ(s.track->composite_flags(), (std::vector<bool>{true, false}));
    s.track->change_composite(1, true);
    EXPECT_TRUE(s.track->composite(1));
    EXPECT_TRUE(s.track->modified());
    EXPECT_NE(s.track->colour(), nullptr);
    const std::string name = s.undo_name();
    EXPECT_EQ(name, std::string(QORMessage("regnode/UndoRegCompositeChange").text.c_str()));
    // Both sides of the comparison above look up the same message, so they would agree even on a
    // placeholder; this rules that out.
    EXPECT_EQ(name.find("[Unknown:"), std::string::npos);
    s.manager.undo();
    EXPECT_FALSE(s.track->composite(1));
    EXPECT_FALSE(s.track->modified());
    EXPECT_EQ(s.track->colour(), nullptr);
}

TEST(RegColumn, LinkEditsMarkTheTrackAndUndo) {
    RegScene s(names({"A", "B"}), 2);
    RegKeyCell* k = s.key(1, {});
    k->reg_data()->add_link_with_undo(1, 0);
    EXPECT_EQ(k->reg_data()->link_text(0), QORString("A to B"));
    EXPECT_TRUE(s.track->modified());
    k->reg_data()->remove_link_with_undo(0);
    EXPECT_EQ(s.track->links_at(1).count(), 0);
    // Adding and removing are separate steps, so one undo takes back only the removal.
    s.manager.undo();
    EXPECT_EQ(s.track->links_at(1).count(), 1);
}

TEST(RegColumn, StreamsWithAndWithoutCompositeFlags) {
    RegSubColumn track(3, 1);
    track.set_composite_raw(2, true);
    track.set_input_type_raw(2, kRegOverlay);
    track.make_key_at(1);
    // Input 9 does not exist in a track of three; set_links stores it anyway and it survives the
    // round trip, until drop_bad_links is given the input count.
    dynamic_cast<RegKeyCell*>(track.find_key(1))->reg_data()->set_links(links_of({{1, 0}, {9, 0}}));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RegSubColumn>(binary, &track);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->input_types(), (std::vector<int>{0, 3, 2})) << binary;
        EXPECT_EQ(back.object->composite_flags(), (std::vector<bool>{true, false, true})) << binary;
        EXPECT_EQ(back.object->drop_bad_links(3), 1) << "the link to input 9 goes";
        EXPECT_EQ(pairs(back.object->links_at(1)), (std::vector<std::pair<int, int>>{{1, 0}})) << binary;
    }
}

// Writes a registration track as an older version did: no composite flags.
class OldRegTrack : public RegSubColumn {
public:
    using RegSubColumn::RegSubColumn;
    // Streams under the base class's name, so that the reader makes a plain RegSubColumn.
    const char* class_name() const override { return "RegSubColumn"; }
    void storer(QOROStream& out) const override {
        out.note_version(137);
        // Calls SubColumn's storer directly, skipping RegSubColumn's own; the type count and types
        // must follow in this order.
        SubColumn::storer(out);
        out << static_cast<int>(input_types().size());
        for (int t : input_types()) out << t;
    }
};

TEST(RegColumn, OlderTracksTakeDefaultCompositeFlags) {
    OldRegTrack old(3, 2);
    old.set_input_type_raw(1, kRegBGLines);
    for (bool binary : {false, true}) {
        // The version passed here matches the one the storer notes.
        auto back = roundtrip::round_trip<RegSubColumn>(binary, &old, 137);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->input_types(), (std::vector<int>{0, 1, 3})) << binary;
        // With no flags in the stream, the ink and BG lines inputs come back composited and the
        // effect does not.
        EXPECT_EQ(back.object->composite_flags(), (std::vector<bool>{true, true, false})) << binary;
    }
}

}  // namespace
