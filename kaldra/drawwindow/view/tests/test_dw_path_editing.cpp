// The path editor and the path toolkit: a translate node in Path mode whose
// path lives in a sheet with an undo history; the curve toolkit's edits of
// the working copy go back into the path as one undo step per gesture, undo
// and redo come back into the working copy, key markers stay linked to the
// path's keys, and the nested path toolkit keeps its shared state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AffineTestSupport.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CNodeAffineNodes.h"
#include "CurveToolkit.h"
#include "DWEditorHost.h"
#include "DWPathCargo.h"
#include "DWPathEditor.h"
#include "DWPathNodeEditors.h"
#include "DWPathToolkit.h"
#include "DWRenderedImageGlyph.h"
#include "DWTestSupport.h"
#include "DWView.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "PathChanges.h"
#include "PathTestSupport.h"
#include "QORMessage.h"
#include "XSheet.h"

namespace {

// A function-local static, because the services are plain functions with no object to keep state
// in. It lasts across tests, so the PathEditRig constructor empties it.
std::vector<int>& path_edit_deleted_keys() {
    static std::vector<int> frames;
    return frames;
}
// Handed out by reference so that the rig can set it back to zero and the service can raise it.
int& path_edit_records() {
    static int n = 0;
    return n;
}

// The sheet's path records as the sheet window files them; keys are found,
// not made, and a key deletion is only noted.
bool path_edit_squidge(SubColumn* path, const Squidge* curve, bool remove) {
    // Counted before the change is filed, so a call that files nothing still counts.
    ++path_edit_records();
    return file_move_path_change(dynamic_cast<NumericSubColumn*>(path), curve, remove);
}
bool path_edit_link(SubColumn* path, KeyCell* key, long bead, bool link) {
    // The service signature carries base types; a track or key of another kind becomes null in the
    // cast.
    return file_path_key_bead_change(dynamic_cast<NumericSubColumn*>(path), dynamic_cast<PathKeyCell*>(key), bead, link);
}
BaseCell* path_edit_key_data(SubColumn* track, int frame) {
    KeyCell* k = track != nullptr ? track->find_key(frame) : nullptr;
    // The frame is compared because find_key's result is not taken as an exact match: with keys at
    // 1 and 12, asking for frame 5 gives null, not a neighbour.
    return k != nullptr && k->frame() == frame ? k : nullptr;
}
bool path_edit_delete_key(SubColumn*, int frame) {
    path_edit_deleted_keys().push_back(frame);
    // True reports the deletion as done although the key cell stays alive, so a test can still
    // read the key's marker id afterwards.
    return true;
}

// Stands in for the window around the editor. Its frame is fixed at 12, the frame of the rig's
// second key, so a marker placed through the toolkit competes with marker b for that key.
struct PathEditHost : DWEditorHost {
    int frame() const override { return 12; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char* message) override {
        // The name is kept before the sheet commits, so commits counts the editor's calls while
        // the change manager counts the undo steps that came of them.
        commits.push_back(message);
        if (sheet != nullptr) sheet->commit_changes(QORMessage(message));
    }
    QORRectangle camera_rect() const override { return QORRectangle(); }
    XSheet* sheet = nullptr;
    std::vector<std::string> commits;
};

// The translate editor with the events its path editor sends it counted.
struct PathEditCounting : DWTranslateEditor {
    using DWTranslateEditor::DWTranslateEditor;
    // The event is stored before it is passed on, so events raised while the base class handles it
    // come after it in the list.
    void notify(int event) override {
        events.push_back(event);
        DWTranslateEditor::notify(event);
    }
    int count(int event) const {
        int n = 0;
        for (int e : events) n += e == event ? 1 : 0;
        return n;
    }
    std::vector<int> events;
};

// A translate node in Path mode in a sheet: one open curve (0,0) (30,0)
// (60,0) with markers a (frame 1) and b (frame 12), its editor at frame 12.
struct PathEditRig {
    // The order matters: the services and recorder are in place first, then the path with its
    // curve, markers and keys is built, and only then is the editor made, so that it attaches to a
    // finished path.
    PathEditRig() {
        install_affine_for_tests();
        KeyEditServices s;
        s.path_squidge = &path_edit_squidge;
        s.bead_link = &path_edit_link;
        s.key_data = &path_edit_key_data;
        s.delete_key = &path_edit_delete_key;
        install_key_edit_services(s);
        path_edit_deleted_keys().clear();
        path_edit_records() = 0;
        sheet.set_recorder(&recorder);
        host.sheet = &sheet;
        node = new CNodeTranslate;
        // Path mode has to be set before path() or policy() is used, since both rely on the track
        // being a PathSubColumn.
        node->move_track()->set_mode(MoveColumn::kPath);
        sheet.add_column(node->column(), nullptr);
        curve = pathtest::polygon(*policy()->curves(), {{0, 0}, {30, 0}, {60, 0}}, false);
        a = pathtest::bead(*policy(), *curve, 0, 0.0);
        // Marker b lies halfway along the segment from (30,0) to (60,0): 30 + 0.5 * 30 = 45, so
        // frame 12 sits at (45,0).
        b = pathtest::bead(*policy(), *curve, 1, 0.5);
        key1 = pathtest::path_key(*path(), 1, a);
        key12 = pathtest::path_key(*path(), 12, b);
        editor = std::make_unique<PathEditCounting>(&host, node);
        // Counting starts from zero here, whatever was sent while the editor was set up.
        editor->events.clear();
        // The toolkit edits the editor's working copy, not the path itself, so the editor must
        // exist before it.
        toolkit = std::make_unique<CurveToolkit>(nullptr, GlyphCanvas(), working());
    }
    ~PathEditRig() {
        // Taken down in reverse order of use: the toolkit works on the editor's set, and the
        // editor on the node.
        toolkit.reset();
        editor.reset();
        delete node;
        // The recorder is declared after the sheet and so is destroyed before it; the sheet must
        // not keep a pointer to it.
        sheet.set_recorder(nullptr);
        // The services are global, so an empty set is put back to keep later tests from calling
        // these functions.
        install_key_edit_services(KeyEditServices());
    }
    // Looked up on each call rather than stored, because leaving Path mode and coming back gives
    // the node a new path.
    PathSubColumn* path() const { return dynamic_cast<PathSubColumn*>(node->move_track()->path_track()); }
    PathNumericColumnPolicy* policy() const { return path()->path_policy(); }
    DWPathEditor* editor_of() const { return editor->path_editor(); }
    // Null while the editor is detached, that is, while the node is not in Path mode.
    SquidgeSet* working() const { return editor_of()->working_set(); }
    // The only curve of a set.
    static SetSquidge* only(SquidgeSet* set) {
        // Null for a null set and for a set with no curve or several, so a test with two curves
        // has to reach them through the list.
        return set != nullptr && set->squidges().count() == 1 ? static_cast<SetSquidge*>(set->squidges().head()->object())
                                                             : nullptr;
    }
    static Vector2 knot_at(SquidgeSet* set, int i) {
        SetSquidge* s = only(set);
        // The far-off point makes a missing curve fail a position check instead of being
        // dereferenced.
        return s != nullptr ? pathtest::knot(*s, i)->point() : Vector2(-1e9, -1e9);
    }
    // The ids of the beads of a set's curve, in order.
    static std::vector<long> bead_ids(SquidgeSet* set) {
        std::vector<long> ids;
        SetSquidge* s = only(set);
        // Each knot holds the markers of the segment that starts at it, so walking knots and then
        // their beads gives the order along the curve: a on knot 0, then b on knot 1.
        for (Knot* k = s != nullptr ? s->head() : nullptr; k != nullptr; k = k->next())
            for (Bead* b = k->beads() != nullptr ? k->beads()->head() : nullptr; b != nullptr; b = b->next())
                ids.push_back(static_cast<SetBead*>(b)->get_id());
        return ids;
    }
    // The undo steps held.
    int steps() const { return manager.count(); }
    std::string undo_name() const {
        QORMessage m(nullptr);
        // Empty when there is nothing to undo; otherwise can_undo has filled in the message of the
        // next step.
        return manager.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
    }

    XSheet sheet;
    // Declared before the recorder, which is built on it; mutable lets the const helpers steps()
    // and undo_name() call it.
    mutable ChangeManager manager{20};
    ChangeRecorder recorder{manager};
    PathEditHost host;
    // Owned by the rig and deleted in its destructor, after the editor.
    CNodeTranslate* node = nullptr;
    // Points at the curve as first built. An edit or an undo can put another curve in its place,
    // so the current one is read with only(policy()->curves()).
    SetSquidge* curve = nullptr;
    SetBead* a = nullptr;
    SetBead* b = nullptr;
    PathKeyCell* key1 = nullptr;
    PathKeyCell* key12 = nullptr;
    std::unique_ptr<PathEditCounting> editor;
    std::unique_ptr<CurveToolkit> toolkit;
};

}  // namespace

TEST(DWPathEditor, AttachingCopiesThePathAndHangsCargoOnBothSets) {
    PathEditRig rig;
    DWPathEditor* e = rig.editor_of();
    ASSERT_NE(e->working_set(), nullptr);
    EXPECT_EQ(e->path_component(), rig.path());
    EXPECT_NE(PathEditRig::only(e->working_set()), rig.curve) << "a copy, not the path's own curve";
    // The copy keeps the ids of the curve and its markers, which is how an edit of the copy finds
    // the original it belongs to.
    EXPECT_EQ(PathEditRig::only(e->working_set())->get_id(), rig.curve->get_id());
    EXPECT_EQ(PathEditRig::bead_ids(e->working_set()), PathEditRig::bead_ids(rig.policy()->curves()));
    // The sets have different ids, so the table can tell the two curves apart: curve id plus set
    // id names exactly one of them, here the copy.
    EXPECT_NE(e->working_set()->get_id(), rig.policy()->curves()->get_id());
    EXPECT_EQ(e->table()->find_squidge(rig.curve->get_id(), e->working_set()->get_id()),
              PathEditRig::only(e->working_set()));
    EXPECT_EQ(e->path_squidge_cargos().count(), 1);
    EXPECT_NE(e->path_set_cargo(), nullptr);
    EXPECT_NE(dynamic_cast<DWWorkingSquidgeCargo*>(PathEditRig::only(e->working_set())->cargo()), nullptr);
    EXPECT_FALSE(e->changed());
}

TEST(DWPathEditor, AKnotDragIsOneUndoStepAndUndoAndRedoComeBackIntoTheWorkingCopy) {
    // An empty name passed to finish_edit makes the step take the default vector-edit name; a name
    // that is given becomes the name of the step.
    struct Case {
        const char* change_name;
        const char* step;
    };
    for (const Case& c : {Case{"", "nodeedit/UndoVectorEdit"}, Case{"xsheet/UndoPathChange", "xsheet/UndoPathChange"}}) {
        SCOPED_TRACE(c.step);
        PathEditRig rig;
        DWPathEditor* e = rig.editor_of();
        Knot* k = pathtest::knot(*PathEditRig::only(rig.working()), 1);
        ASSERT_TRUE(rig.toolkit->move_knot(k, Vector2(30, 4.0)));
        // One write-back refreshes the node's display once and copies nothing back.
        EXPECT_EQ(rig.editor->count(DWPathNodeEditor::kPathPositionChanged), 1);
        EXPECT_EQ(rig.editor->count(DWPathNodeEditor::kUpdate), 0) << "the column's own refresh waits out the edit";
        EXPECT_EQ(rig.editor->count(DWPathNodeEditor::kHidePath), 0);
        // Five moves in all, ending at y = 4.0 * 5 = 20. The gesture's single step has to cover
        // them all.
        for (int i = 2; i <= 5; ++i) ASSERT_TRUE(rig.toolkit->move_knot(k, Vector2(30, 4.0 * i)));
        EXPECT_TRUE(e->changed());
        // The moves are already written into the path, but the sheet's changes become a step only
        // when finish_edit reaches the host's commit.
        EXPECT_EQ(rig.steps(), 0) << "nothing is committed during the drag";
        rig.toolkit->finish_edit(c.change_name);
        EXPECT_FALSE(e->changed());
        ASSERT_EQ(rig.steps(), 1);
        // The expected name goes through QORMessage as the committed one did, so the check holds
        // whatever text the message key turns into.
        EXPECT_NE(rig.undo_name().find(QORMessage(c.step).text.c_str()), std::string::npos) << rig.undo_name();
        const Vector2 moved = PathEditRig::knot_at(rig.policy()->curves(), 1);
        EXPECT_NEAR(moved.y, 20, 1e-9) << "the path has the last position";
        // The dragged knot still belongs to the working curve; a copy back during the gesture
        // would have left k pointing at a replaced curve.
        EXPECT_EQ(PathEditRig::only(rig.working()), k->squidge()) << "the write-back leaves the working copy alone";
        // Marker b is halfway between the moved knot at y = 20 and the end knot at y = 0, hence
        // 10.
        EXPECT_NEAR(pathtest::at(*rig.path(), 12).y, 10, 1e-6) << "the key on the moved segment follows";

        // Cleared so that the hide and show counts below come from the undo alone.
        rig.editor->events.clear();
        rig.manager.undo();
        EXPECT_NEAR(PathEditRig::knot_at(rig.policy()->curves(), 1).y, 0, 1e-9);
        EXPECT_NEAR(PathEditRig::knot_at(rig.working(), 1).y, 0, 1e-9) << "undo comes into the working copy";
        EXPECT_NEAR(pathtest::at(*rig.path(), 12).y, 0, 1e-6);
        EXPECT_GE(rig.editor->count(DWPathNodeEditor::kHidePath), 1) << "the display is hidden and shown again";
        // Each hide needs its show, or the path would stay off the screen after the undo.
        EXPECT_EQ(rig.editor->count(DWPathNodeEditor::kHidePath), rig.editor->count(DWPathNodeEditor::kShowPath));
        EXPECT_EQ(PathEditRig::bead_ids(rig.working()), PathEditRig::bead_ids(rig.policy()->curves()));
        EXPECT_NE(dynamic_cast<DWWorkingSquidgeCargo*>(PathEditRig::only(rig.working())->cargo()), nullptr);
        EXPECT_EQ(e->path_squidge_cargos().count(), 1) << "the path's new curve has its cargo, the old one none";
        EXPECT_FALSE(e->changed()) << "copying the path back writes nothing";

        rig.manager.redo();
        EXPECT_NEAR(PathEditRig::knot_at(rig.policy()->curves(), 1).y, 20, 1e-9);
        EXPECT_NEAR(PathEditRig::knot_at(rig.working(), 1).y, 20, 1e-9);
        // Redo brings the same step back and does not file a second one.
        EXPECT_EQ(rig.steps(), 1);
    }
}

TEST(DWPathEditor, AnEditThatChangesNothingFilesNoStep) {
    PathEditRig rig;
    Knot* k = pathtest::knot(*PathEditRig::only(rig.working()), 1);
    EXPECT_FALSE(rig.toolkit->move_knot(k, k->point())) << "a knot left where it was is no change";
    rig.toolkit->finish_edit("");
    // Checked at the host rather than by steps(), so it also rules out a commit call that made no
    // step.
    EXPECT_TRUE(rig.host.commits.empty());
    // A gesture's end after a finished one files nothing either.
    ASSERT_TRUE(rig.toolkit->move_knot(k, Vector2(31, 1)));
    rig.toolkit->finish_edit("");
    rig.toolkit->finish_edit("");
    EXPECT_EQ(rig.host.commits.size(), 1u);
    EXPECT_EQ(rig.steps(), 1);
}

TEST(DWPathEditor, AMarkerPlacedAtALinkedFrameTakesTheKeyFromItsOldMarker) {
    // With the old marker known, it is removed as the key moves to the new one. With it missing,
    // the key is relinked all the same, and b stays on the curve as a marker without a key.
    struct Case {
        const char* what;
        bool old_marker_known;
    };
    for (const Case& c : {Case{"old marker in the table", true}, Case{"old marker missing", false}}) {
        SCOPED_TRACE(c.what);
        PathEditRig rig;
        DWPathEditor* e = rig.editor_of();
        // Read before the edit, which may take b off the path.
        const long old_id = rig.b->get_id();
        if (!c.old_marker_known) {
            // The key names a marker that no longer exists anywhere.
            rig.key12->set_bead_id(987654);
        }
        // The point is one unit off the curve, so the marker lands at about (40,0), a third of the
        // way along the segment from 30 to 60.
        Bead* placed = rig.toolkit->add_marker(Vector2(40, 1), CurveToolkit::kPickDistance);
        ASSERT_NE(placed, nullptr);
        const long new_id = static_cast<SetBead*>(placed)->get_id();
        EXPECT_NE(new_id, 0) << "the new marker is registered";
        // The link moves as soon as the marker is placed, before the gesture is finished.
        EXPECT_EQ(rig.key12->bead_id(), new_id) << "frame 12 is linked to the new marker";
        rig.toolkit->finish_edit("");
        ASSERT_EQ(rig.steps(), 1) << "the relink and the path change are one step";
        // Ids are listed in order along the curve: the new marker at x = 40 comes before b at x =
        // 45 on the same segment.
        const std::vector<long> want =
            c.old_marker_known ? std::vector<long>{rig.a->get_id(), new_id}
                               : std::vector<long>{rig.a->get_id(), new_id, old_id};
        EXPECT_EQ(PathEditRig::bead_ids(rig.working()), want);
        EXPECT_EQ(PathEditRig::bead_ids(rig.policy()->curves()), want) << "the path has the markers of the copy";
        EXPECT_NEAR(pathtest::at(*rig.path(), 12).x, 40, 0.01) << "the key sits on its new marker";
        EXPECT_EQ(rig.key1->bead_id(), rig.a->get_id()) << "other keys keep their markers";

        rig.manager.undo();
        if (c.old_marker_known) {
            EXPECT_EQ(rig.key12->bead_id(), old_id);
            EXPECT_EQ(PathEditRig::bead_ids(rig.working()), (std::vector<long>{rig.a->get_id(), old_id}));
            EXPECT_NEAR(pathtest::at(*rig.path(), 12).x, 45, 1e-6) << "back on b";
        } else {
            // Undo gives the key back exactly the id it had, even though no marker carries it.
            EXPECT_EQ(rig.key12->bead_id(), 987654);
        }
        EXPECT_FALSE(e->changed());
    }
}

TEST(DWPathEditor, RemovingALinkedMarkerUnlinksAndDeletesItsKey) {
    PathEditRig rig;
    // (45,0) is where b sits, so the small pick distance of 1 is enough to find it.
    Bead* marker = rig.toolkit->marker_near(Vector2(45, 0), 1);
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(rig.toolkit->remove_marker(marker));
    // An id of 0 means the key is linked to no marker. The unlinking and the call to delete the
    // key at frame 12 both happen in remove_marker, ahead of finish_edit.
    EXPECT_EQ(rig.key12->bead_id(), 0);
    EXPECT_EQ(path_edit_deleted_keys(), std::vector<int>{12});
    EXPECT_EQ(rig.editor_of()->table()->find_bead_knot(rig.b->get_id(), rig.working()->get_id()), nullptr);
    rig.toolkit->finish_edit("");
    EXPECT_EQ(rig.steps(), 1);
    // The path itself loses the marker too, leaving only a on its curve.
    EXPECT_EQ(PathEditRig::bead_ids(rig.policy()->curves()), std::vector<long>{rig.a->get_id()});

    // A marker no key is linked to deletes no key.
    path_edit_deleted_keys().clear();
    // The link is cut from both sides, in the policy and in the key, which leaves marker a on the
    // curve with no key.
    rig.policy()->remove_key(rig.key1);
    rig.key1->set_bead_id(0);
    Bead* free_marker = rig.toolkit->marker_near(Vector2(0, 0), 1);
    ASSERT_NE(free_marker, nullptr);
    ASSERT_TRUE(rig.toolkit->remove_marker(free_marker));
    EXPECT_TRUE(path_edit_deleted_keys().empty());
}

TEST(DWPathEditor, LeavingPathModeDetachesWithoutWritingAndComingBackAttachesAgain) {
    PathEditRig rig;
    DWPathEditor* e = rig.editor_of();
    // The toolkit works on the set that is about to go away with Path mode, so it is dropped
    // first.
    rig.toolkit.reset();
    rig.node->move_track()->set_mode(MoveColumn::kCombined);
    // The rig's constructor set the count to zero and nothing has been edited since, so any write
    // made by detaching would show here.
    EXPECT_EQ(path_edit_records(), 0) << "the working copy is not written back as it goes";
    EXPECT_EQ(e->working_set(), nullptr);
    EXPECT_EQ(e->path_component(), nullptr);
    EXPECT_EQ(e->path_set_cargo(), nullptr);
    EXPECT_EQ(e->path_squidge_cargos().count(), 0);
    EXPECT_FALSE(e->changed());
    EXPECT_TRUE(rig.host.commits.empty()) << "detaching commits nothing";
    EXPECT_FALSE(e->uses_path());
    EXPECT_EQ(e->move_column(), rig.node->move_track()) << "the node still moves in its new mode";

    // This makes a fresh path; the rig's curve, marker and key pointers belong to the earlier one
    // and are not used from here on.
    rig.node->move_track()->set_mode(MoveColumn::kPath);
    ASSERT_NE(e->working_set(), nullptr);
    EXPECT_EQ(e->path_component(), rig.path());
    EXPECT_EQ(e->working_set()->squidges().count(), 0) << "the new path is empty";
}

TEST(DWPathEditor, DestroyingTheEditorTakesItsCargoOffThePath) {
    PathEditRig rig;
    // The toolkit goes before the editor, whose working set it edits.
    rig.toolkit.reset();
    rig.editor.reset();
    // The path outlives the editor, so neither its set nor its curve may keep anything the editor
    // hung on them.
    EXPECT_EQ(rig.policy()->curves()->watchers(), nullptr);
    EXPECT_EQ(rig.curve->cargo_list(), nullptr);
    // The path's own edits still work without the editor.
    rig.curve->changed();
}

// ---- the path toolkit ----

namespace {

// A canvas with a base toolkit; the path toolkits made stay until the
// canvas has let go of them.
struct PathKitRig {
    // The base toolkit at the bottom gives the path toolkits a level to return to; popping stops
    // there.
    PathKitRig() { root()->push_toolkit(&base); }
    ~PathKitRig() {
        // Popped without being deleted, since the path toolkits belong to made. They have to be
        // off the canvas before made is cleared.
        root()->pop_all_toolkits(false);
        made.clear();
    }
    GlyphCanvasRoot* root() { return rig.canvas.inq_root(); }
    // The toolkit is made but not pushed; a test that needs it on the canvas pushes it. The
    // pointer stays valid as made grows, because only the unique_ptrs move.
    DWPathToolkit* make() {
        made.push_back(std::make_unique<DWPathToolkit>(root(), GlyphCanvas(), &curves, nullptr, nullptr));
        return made.back().get();
    }
    // Declared first because base is built from its canvas, and so destroyed last.
    dwtest::Rig rig;
    SquidgeSet curves;
    GlyphToolkit base{rig.canvas.inq_root()};
    std::vector<std::unique_ptr<DWPathToolkit>> made;
};

}  // namespace

TEST(DWPathToolkit, TheButtonTableRunsItsCommandsAndTools) {
    PathKitRig kit;
    DWPathToolkit* t = kit.make();
    int separators = 0, tools = 0;
    for (const auto& e : DWPathToolkit::kTable) {
        separators += e.code == -1 ? 1 : 0;
        tools += e.kind == 1 ? 1 : 0;
        // Separators carry the code -1 and need no text; every other entry must have one.
        if (e.code != -1) {
            EXPECT_STRNE(e.text, "") << e.command;
        }
    }
    EXPECT_EQ(separators, 8);
    EXPECT_EQ(tools, 22);
    EXPECT_EQ(t->key_table().size(), 35u);
    // Commands and tools are numbered apart: command 50033 selects tool 25, and 50030 selects tool
    // 2.
    ASSERT_TRUE(t->handle_command(50033));
    EXPECT_EQ(t->current_tool_id(), 25) << "Add Keyframe Marker Tool";
    ASSERT_TRUE(t->handle_command(50030));
    EXPECT_EQ(t->current_tool_id(), 2) << "Select Tool";
    // Dimming is shared between toolkits and may be left over from earlier use, so the test
    // compares with the state it found.
    const bool dim = t->dimmed();
    ASSERT_TRUE(t->handle_command(50045));
    EXPECT_NE(t->dimmed(), dim) << "Toggle Dim Background";
    bool checked = false, enabled = false;
    // A true result means the command is known; whether its button is checked or enabled comes
    // back through the two references.
    ASSERT_TRUE(t->button_state(50045, checked, enabled));
    EXPECT_EQ(checked, t->dimmed());
    ASSERT_TRUE(t->button_state(50026, checked, enabled));
    EXPECT_FALSE(enabled) << "Standard Toolkit with nothing nested";
    // Toggled back, because the dim state would carry over into later tests.
    t->handle_command(50045);
}

TEST(DWPathToolkit, DimBackgroundCarriesOverToTheNextToolkit) {
    PathKitRig kit;
    DWPathToolkit* first = kit.make();
    const bool before = first->dimmed();
    first->do_glyph_action(DWPathToolkit::kToggleDim);
    EXPECT_EQ(DWPathToolkit::last_dimmed(), !before);
    DWPathToolkit* second = kit.make();
    EXPECT_EQ(second->dimmed(), !before) << "the shared byte outlives the toolkit";
    // This second toggle checks the carry-over in the other direction and also leaves the shared
    // state as it was found.
    second->do_glyph_action(DWPathToolkit::kToggleDim);
    EXPECT_EQ(kit.make()->dimmed(), before);
}

TEST(DWPathToolkit, UpOneLevelNeedsANestedLevelAndClipboardCommandsAreIgnored) {
    PathKitRig kit;
    DWPathToolkit* t = kit.make();
    // Alone on the canvas: nothing to go up to.
    DWPathToolkit alone(nullptr, GlyphCanvas(), &kit.curves, nullptr, nullptr);
    // Without a canvas the command still counts as handled; it just has no level to leave.
    EXPECT_TRUE(alone.do_glyph_action(DWPathToolkit::kUpOneLevel));

    kit.root()->push_toolkit(t);
    ASSERT_EQ(kit.root()->inq_toolkit(), t);
    // Popping everything stops at the base toolkit and leaves t alive, so t can be pushed again.
    kit.root()->pop_all_toolkits(false);
    ASSERT_EQ(kit.root()->inq_toolkit(), &kit.base);
    kit.root()->push_toolkit(t);
    // Cut, copy and paste never reach the curve toolkit: the tree keeps its glyphs.
    for (int code : {14, 15, 16}) EXPECT_TRUE(t->do_glyph_action(code)) << code;
    EXPECT_EQ(kit.root()->inq_toolkit(), t);
    t->do_glyph_action(DWPathToolkit::kUpOneLevel);
    EXPECT_EQ(kit.root()->inq_toolkit(), &kit.base) << "one level up";
    // Only the base toolkit is left in the stack.
    EXPECT_EQ(kit.root()->inq_toolkits().size(), 1);
}

TEST(DWPathToolkit, TheMarkerToolIsRememberedUntilAPathToolkitIsLeftAndLeftAltPans) {
    PathKitRig kit;
    DWPathToolkit* t = kit.make();
    kit.root()->push_toolkit(t);
    t->select_default_tool();  // as the window installs it
    EXPECT_EQ(t->current_tool_id(), 2) << "the select tool first";
    // Selecting tool 25 also sets the shared flag that select_default_tool looks at, so the next
    // default is 25 instead of 2.
    EXPECT_TRUE(t->select_tool(25));
    EXPECT_TRUE(DWPathToolkit::marker_tool_remembered());
    // Coming back from a nested level selects it again.
    t->select_default_tool();
    EXPECT_EQ(t->current_tool_id(), 25);

    GraphicKeyEvent alt;
    alt.modifiers = held_keys::kLeftAlt;
    t->modifier_change(alt);
    // The pan tool only stands in while the key is held; the tool in use before it, 25, has to
    // come back afterwards.
    EXPECT_EQ(t->current_tool_id(), GlyphToolkit::kPanTool) << "left Alt held";
    GraphicKeyEvent none;
    t->modifier_change(none);
    EXPECT_EQ(t->current_tool_id(), 25) << "and let go";

    // Leaving the toolkit clears the flag, so the next one starts with tool 2 again.
    kit.root()->pop_toolkit(false);  // leaving
    EXPECT_FALSE(DWPathToolkit::marker_tool_remembered());
    DWPathToolkit* next = kit.make();
    kit.root()->push_toolkit(next);
    next->select_default_tool();
    EXPECT_EQ(next->current_tool_id(), 2);
    // Choosing the tool already in use returns false.
    EXPECT_FALSE(next->select_tool(2));
}

TEST(DWPathToolkit, WhileTheBackgroundIsDimmedTheRenderIsShownAtHalfAlpha) {
    struct Case {
        bool dim;
        std::vector<int> pixel;
    };
    // Dimming halves colour and alpha together: 255 * 0.5 = 127.5, which is stored as 127 in both
    // red and alpha.
    for (const Case& c : {Case{false, {255, 0, 0, 255}}, Case{true, {127, 0, 0, 127}}}) {
        SCOPED_TRACE(c.dim);
        dwtest::Rig rig;
        auto* flat = imagetest::add_node<imagetest::FlatSource>(*rig.scene.graph());
        // The source fills the whole picture, so the sampled pixel (10,10) is certain to lie
        // inside it.
        flat->covers = IntRect(IntVector2(0, 0), dwtest::Rig::kWidth, dwtest::Rig::kHeight);
        flat->colour = QORColour(1.0, 0.0, 0.0, 1.0, true);
        rig.wire(flat, rig.camera);
        DWView& view = rig.make_view();
        RenderSettings fast;
        fast.filters = false;
        view.set_render_settings(fast, 3);
        SquidgeSet curves;
        DWPathToolkit kit(rig.canvas.inq_root(), GlyphCanvas(), &curves, nullptr, &view);
        rig.canvas.inq_root()->push_toolkit(&kit);
        // Toggled only when the shared state differs from the case, since a plain toggle depends
        // on what came before.
        if (kit.dimmed() != c.dim) kit.do_glyph_action(DWPathToolkit::kToggleDim);
        // The render has to be finished before its image is read.
        ASSERT_TRUE(rig.settle());
        ASSERT_NE(rig.image().image(), nullptr);
        EXPECT_EQ(dwtest::samples(*rig.image().image(), 10, 10), c.pixel);
        // Dimming is switched off again so that the next case and later tests do not inherit it.
        if (kit.dimmed()) kit.do_glyph_action(DWPathToolkit::kToggleDim);
        // The toolkit is a local destroyed at the end of this pass, before the rig, so the canvas
        // must let go of it first.
        rig.canvas.inq_root()->pop_toolkit(false);
    }
}

TEST(DWPathEditor, ACurveNewToThePathKeepsItsIdInTheWorkingCopySoItsEditReplacesIt) {
    PathEditRig rig;
    // A curve drawn into the path: it has no id until the path's set takes it.
    SetSquidge drawn;
    for (double x : {0.0, 10.0, 20.0}) drawn.append(drawn.make_knot(Vector2(x, 50)));
    ASSERT_TRUE(record_path_squidge(rig.path(), &drawn, false));
    // Committed straight through the sheet, as a change that did not come from the editor; the
    // working copy has to pick it up by itself.
    rig.sheet.commit_changes(QORMessage("xsheet/UndoPathChange"));
    ASSERT_EQ(rig.policy()->curves()->squidges().count(), 2);
    ASSERT_EQ(rig.working()->squidges().count(), 2);
    // The new curve is the last of two, and only() gives null for a set of two, so the lists are
    // read from the tail.
    auto* path_curve = static_cast<SetSquidge*>(rig.policy()->curves()->squidges().tail()->object());
    auto* copy = static_cast<SetSquidge*>(rig.working()->squidges().tail()->object());
    EXPECT_NE(path_curve->get_id(), 0);
    // Matching ids let the write-back find the curve to replace.
    EXPECT_EQ(copy->get_id(), path_curve->get_id());

    ASSERT_TRUE(rig.toolkit->move_knot(copy->head(), Vector2(0, 60)));
    rig.toolkit->finish_edit("");
    // Had the ids differed, the edited copy would have been added as a third curve.
    EXPECT_EQ(rig.policy()->curves()->squidges().count(), 2) << "the edit replaced the curve";
    auto* edited = static_cast<SetSquidge*>(rig.policy()->curves()->squidges().tail()->object());
    // The first knot was drawn at (0,50) and dragged to (0,60).
    EXPECT_EQ(edited->head()->point().y, 60);
}
