// Editing the sheet's cells: labels typed into the editor over a cell and
// committed as one undo step (widening the view when the text needs it),
// the editor's moves between cells and frames, the cell views' drawing of
// labels, rings, holds and blank runs, and the round trips of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BaseCellView.h"
#include "CellData.h"
#include "CellEditUndo.h"
#include "CellTextEditor.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnEditUndo.h"
#include "ColumnView.h"
#include "InsertKeysUndo.h"
#include "Fairing.h"
#include "GraphicKeyEvent.h"
#include "KeyCell.h"
#include "KeyTimingUndo.h"
#include "QORMessage.h"
#include "RemoveKeyCellUndo.h"
#include "RetimeKeysUndo.h"
#include "SubColumn.h"
#include "SubColumnWatcher.h"
#include "TextCellSubColumn.h"
#include "XSheetSelection.h"
#include "XSheetScroller.h"
#include "XSheetViewTestSupport.h"
#include "XSheetTool.h"
#include "XSheetToolkit.h"
#include "SceneLengthDrag.h"
#include "RecordingAlerts.h"
#include "SmallUtils.h"
#include "GraphicEvent.h"
#include "KeyboardState.h"

namespace {

// The box is a string the test types into.
struct FakeEditor : CellTextEditor {
    std::string box;
    int starts = 0;
    std::vector<QORRectangle> moves;  // of the box
    void move_box(const QORRectangle& r) override { moves.push_back(r); }
    void start(const QORRectangle& r) override {
        CellTextEditor::start(r);
        box = text().c_str();
        ++starts;
    }
    QORString read_box() const override { return QORString(box.c_str()); }
};

struct EditSheet {
    // The track is in the second column: the first is pinned and takes no cursor.
    explicit EditSheet(std::initializer_list<int> frames, int mode = kKeyHold, int length = 40, double height = 700.0)
        : s(length, 2, height) {
        track = new SubColumn;
        track->make_header_cells();
        s.column(1).add_sub_column(track, nullptr);
        track->adopt_frame_count(length);
        for (int f : frames) {
            KeyCell* k = track->make_key_at(f);
            k->set_interpolation_mode(mode);
            k->set_data(k->make_data());
            k->data()->set_label(QORString(std::to_string(f).c_str()));
        }
        s.root->attach_cell_views();
        s.relayout();
        s.sheet.set_recorder(&recorder);
        auto e = std::make_unique<FakeEditor>();
        editor = e.get();
        s.canvas->set_cell_editor(std::move(e));
        view = SubColumnView::view_of(track);
    }
    ~EditSheet() { s.sheet.set_recorder(nullptr); }
    KeyCell* key(int f) const { return track->find_key(f); }
    std::string label(int f) const {
        const QORString* l = key(f)->stored_data()->label();
        return l != nullptr ? l->c_str() : "<none>";
    }
    // A key typed on the canvas with the cursor on the frame.
    bool type_on_canvas(int frame, char c) {
        s.root->set_current(frame, view, false);
        GraphicKeyEvent e;
        e.kind = GraphicKeyEvent::kKeyDown;
        e.character = c;
        e.key_code = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        return s.canvas->key_pressed(e);
    }

    TestSheet s;
    SubColumn* track = nullptr;
    SubColumnView* view = nullptr;
    FakeEditor* editor = nullptr;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    int mode_set = 0;  // the mode a replacement of sub-columns set last
};

}  // namespace

TEST(CellTextEditing, TypedLabelIsOneUndoStepAndUnchangedTextNone) {
    EditSheet e({1, 5, 9});
    ASSERT_NE(e.view, nullptr);
    ASSERT_TRUE(e.type_on_canvas(5, 'x'));
    EXPECT_TRUE(e.editor->active());
    EXPECT_EQ(e.editor->box, "x") << "the typed character replaces the label";
    EXPECT_EQ(e.editor->cell(), e.key(5));
    e.editor->box = "x12";
    e.editor->finish(CellTextEditor::kNone);
    EXPECT_FALSE(e.editor->active());
    EXPECT_EQ(e.label(5), "x12");
    QORMessage step(nullptr);
    ASSERT_TRUE(e.manager.can_undo(&step));
    EXPECT_NE(std::string(step.text.c_str()).find(QORMessage("xsheet/UndoEditCellText").text.c_str()), std::string::npos)
        << step.text.c_str();
    e.manager.undo();
    EXPECT_EQ(e.label(5), "5");
    EXPECT_FALSE(e.manager.can_undo()) << "one step";
    e.manager.redo();
    EXPECT_EQ(e.label(5), "x12");

    // Enter opens the label as it is; committing it unchanged files nothing.
    e.manager.clear();
    e.s.root->set_current(9, e.view, false);
    GraphicKeyEvent enter;
    enter.kind = GraphicKeyEvent::kKeyDown;
    enter.key_code = 11;
    ASSERT_TRUE(e.s.canvas->key_pressed(enter));
    EXPECT_EQ(e.editor->box, "9");
    e.editor->stop(CellTextEditor::kNone);
    EXPECT_FALSE(e.manager.can_undo());
    // No cell at the cursor's frame: the key goes on to the tools.
    EXPECT_FALSE(e.type_on_canvas(3, 'y'));
    EXPECT_FALSE(e.editor->active());
}

// Deselecting the cell being typed into commits the text, as Enter would;
// deselecting any other cell leaves the edit open.
TEST(CellTextEditing, DeselectingTheEditedCellCommitsItsText) {
    EditSheet e({1, 5, 9});
    auto* edited = dynamic_cast<BaseCellView*>(e.view->find_cell_view(5));
    auto* other = dynamic_cast<BaseCellView*>(e.view->find_cell_view(9));
    ASSERT_NE(edited, nullptr);
    ASSERT_NE(other, nullptr);
    edited->set_selected(true);
    other->set_selected(true);
    ASSERT_TRUE(e.type_on_canvas(5, 'q'));
    EXPECT_TRUE(edited->editing());
    EXPECT_FALSE(other->editing());
    e.editor->box = "q2";
    other->set_selected(false);
    EXPECT_TRUE(e.editor->active()) << "another cell's deselection";
    e.view->deselect_cells();
    EXPECT_FALSE(e.editor->active());
    EXPECT_EQ(e.editor->cell(), nullptr) << "the edit is over, as after Enter";
    EXPECT_FALSE(edited->editing());
    EXPECT_EQ(e.label(5), "q2");
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.undo();
    EXPECT_EQ(e.label(5), "5");
    EXPECT_FALSE(e.manager.can_undo()) << "one step";

    // Escape ends the edit too: a later deselection changes nothing.
    edited->set_selected(true);
    ASSERT_TRUE(e.type_on_canvas(5, 'z'));
    e.editor->stop(CellTextEditor::kNone);
    EXPECT_FALSE(edited->editing());
    e.manager.clear();
    e.editor->box = "other";
    edited->set_selected(false);
    EXPECT_EQ(e.label(5), "z");
    EXPECT_FALSE(e.manager.can_undo());
}

TEST(CellTextEditing, WiderLabelWidensTheViewInTheSameStep) {
    EditSheet e({1});
    e.view->resize(20.0);
    ASSERT_TRUE(e.view->begin_text_edit(e.key(1), nullptr));
    e.editor->box = "a much longer label";
    e.editor->stop(CellTextEditor::kNone);
    const double widened = e.view->width();
    EXPECT_GT(widened, 20.0);
    e.manager.undo();
    EXPECT_EQ(e.view->width(), 20.0) << "label and width go back together";
    EXPECT_EQ(e.label(1), "1");
    e.manager.redo();
    EXPECT_EQ(e.view->width(), widened);
}

TEST(CellTextEditing, TabAndShiftTabWrapUpAndDownMoveTheFrame) {
    struct Case {
        const char* name;
        int from;
        int code;
        int opened;  // frame of the key opened next, 0 for none
    };
    const Case cases[] = {
        {"Enter reopens the cell", 5, CellTextEditor::kEnter, 5},
        {"Tab opens the next key", 1, CellTextEditor::kTab, 5},
        {"Tab on the last key opens the first", 9, CellTextEditor::kTab, 1},
        {"Shift+Tab on the first key opens the last", 1, CellTextEditor::kShiftTab, 9},
        {"no code drops the cell", 5, CellTextEditor::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSheet e({1, 5, 9});
        ASSERT_TRUE(e.view->begin_text_edit(e.key(c.from), nullptr));
        e.editor->finish(c.code);
        if (c.opened == 0) {
            EXPECT_EQ(e.editor->cell(), nullptr);
            EXPECT_FALSE(e.editor->active());
            continue;
        }
        EXPECT_TRUE(e.editor->active());
        EXPECT_EQ(e.editor->cell(), e.key(c.opened));
        EXPECT_EQ(e.editor->box, std::to_string(c.opened));
        EXPECT_TRUE(e.view->find_cell_view(c.opened)->selected());
        if (c.opened != c.from) {
            EXPECT_FALSE(e.view->find_cell_view(c.from)->selected());
        }
    }

    // Up on frame 1 wraps to the last frame, Down on the last to frame 1;
    // both commit the text first.
    EditSheet e({1, 40});
    e.s.root->set_current(1, e.view, false);
    ASSERT_TRUE(e.view->begin_text_edit(e.key(1), nullptr));
    e.editor->box = "up";
    e.editor->stop(CellTextEditor::kUp);
    EXPECT_EQ(e.label(1), "up");
    EXPECT_EQ(e.s.host.made_current, 40);
    e.s.root->set_current(40, e.view, false);
    ASSERT_TRUE(e.view->begin_text_edit(e.key(40), nullptr));
    e.editor->stop(CellTextEditor::kDown);
    EXPECT_EQ(e.s.host.made_current, 1);
}

TEST(CellTextEditing, ACellWithoutLabelOrViewDoesNotOpen) {
    EditSheet e({1});
    KeyCell* bare = e.track->make_key_at(7);
    bare->set_data(bare->make_data());
    EXPECT_FALSE(e.view->begin_text_edit(bare, nullptr)) << "no view";
    e.view->add_cell_view(bare, e.view->make_cell_view(bare));
    EXPECT_FALSE(e.view->begin_text_edit(bare, nullptr)) << "no label";
    const QORString typed("q");
    EXPECT_TRUE(e.view->begin_text_edit(bare, &typed));
    // The key going away while it is edited leaves the editor without a cell.
    auto* remove = new RemoveKeyCellUndo(bare);
    remove->toggle();
    EXPECT_EQ(e.editor->cell(), nullptr);
    EXPECT_FALSE(e.editor->active());
    delete remove;
}

TEST(CellViews, LabelsRingsHoldsAndBlankRuns) {
    EditSheet e({6, 12});
    e.key(12)->stored_data()->set_flag(true);
    e.s.draw();
    const auto& calls = e.s.painter->calls;
    auto count = [&](const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    auto has_text = [&](const std::string& t) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& l) {
            return l.rfind("text", 0) == 0 && l.size() >= t.size() && l.compare(l.size() - t.size(), t.size(), t) == 0;
        });
    };
    EXPECT_TRUE(has_text(" 6"));
    EXPECT_TRUE(has_text(" 12"));
    EXPECT_EQ(count("curve"), 4) << "one ring of four quarters";
    // Key 6 holds to 11 with an arrow; key 12 holds to the last frame with a
    // bar; frames 1 to 5 are a blank run: two crosses and a line.
    QORRectangle r1, r5;
    e.view->inq_row_rect(r1, 1);
    e.view->inq_row_rect(r5, 5);
    auto* six = dynamic_cast<KeyExposureView*>(e.view->find_cell_view(6));
    auto* twelve = dynamic_cast<KeyExposureView*>(e.view->find_cell_view(12));
    ASSERT_NE(six, nullptr);
    ASSERT_NE(twelve, nullptr);
    EXPECT_TRUE(six->holds_with_arrow());
    EXPECT_TRUE(twelve->holds_to_end());
    ASSERT_TRUE(six->hold_area().has_value());
    QORRectangle r7, r11;
    e.view->inq_row_rect(r7, 7);
    e.view->inq_row_rect(r11, 11);
    EXPECT_EQ(six->hold_area()->max_y(), r7.max_y() + 1.0);
    EXPECT_EQ(six->hold_area()->min_y(), r11.min_y() + 1.0);
    EXPECT_EQ(count("line"), 2 * 2 + 1 + 3 + 2) << "the run's two crosses and line, arrow and bar";

    // Scrolled to frame 8, key 6 is not shown: its label goes grey into row 8.
    e.s.root->set_first_frame_value(8);
    e.s.relayout();
    e.s.draw();
    EXPECT_FALSE(six->shown());
    QORRectangle r8;
    e.view->inq_row_rect(r8, 8);
    EXPECT_TRUE(has_text(" 6")) << "the held key's label in the first row shown";
}

namespace {

// A key without a drawing, as the column types have.
struct EmptyKeyView : KeyExposureView {
    using KeyExposureView::KeyExposureView;
    bool is_empty() const override { return true; }
};

}  // namespace

// The drawing the select tool and the column types ask of a key view: the
// hold as a drag would leave it, the key's box, the selection background.
TEST(CellViews, HoldPreviewKeyBoxAndSelectionBackground) {
    EditSheet e({2, 9});
    KeyCell* key = e.key(2);
    auto* view = dynamic_cast<KeyExposureView*>(e.view->find_cell_view(2));
    ASSERT_NE(view, nullptr);
    RecordingPainter& p = *e.s.painter;
    auto strokes = [&] {
        std::vector<std::string> out;
        for (const std::string& l : p.calls)
            if (l.rfind("move", 0) == 0 || l.rfind("line", 0) == 0) out.push_back(l);
        p.calls.clear();
        return out;
    };
    // The preview of a 3-frame hold is the hold that the drag then sets.
    p.calls.clear();
    view->draw_hold_preview(p, 0, 3);
    const std::vector<std::string> preview = strokes();
    EXPECT_EQ(key->length(), 6) << "the preview leaves the cell alone";
    ASSERT_FALSE(preview.empty());
    view->set_hold_length(3);
    ASSERT_EQ(key->length(), 3);
    ASSERT_TRUE(view->hold_area().has_value());
    view->draw_body(p, *view->hold_area(), 0);
    EXPECT_EQ(strokes(), preview);
    e.manager.undo();

    // The box: highlighted red, inset 2 from the left and bottom, 5 narrower
    // and 4 lower than the row; an empty key has a white bar across.
    QORRectangle row;
    e.view->inq_row_rect(row, 2);
    p.calls.clear();
    view->draw_key_box(p, row, 0, true, nullptr);
    ASSERT_EQ(p.calls_of("fill").size(), 1u);
    EXPECT_EQ(p.calls.front(), RecordingPainter::line("colour", {1, 0, 0}));
    const std::string box = p.calls_of("fill").front();
    EXPECT_NE(box.find(" " + RecordingPainter::line("", {row.width() - 5.0, row.height() - 4.0}).substr(1)),
              std::string::npos)
        << box;
    EXPECT_TRUE(p.calls_of("line").empty());
    EmptyKeyView empty(key, e.view);
    p.calls.clear();
    empty.draw_key_box(p, row, 1, false, nullptr);
    EXPECT_EQ(p.calls.front(), RecordingPainter::line("colour", {0.5, 0.5, 0.5}));
    EXPECT_EQ(p.calls_of("line").size(), 1u) << "the empty key's bar";
    EXPECT_NE(std::find(p.calls.begin(), p.calls.end(), RecordingPainter::line("colour", {1, 1, 1})), p.calls.end());

    // The selection background: only when selected; the offset moves it.
    p.set_drawing_area(e.s.canvas->inq_world_rect());
    p.calls.clear();
    view->draw_selection_background(p, 1, nullptr);
    EXPECT_TRUE(p.calls.empty());
    view->set_selected(true);
    view->draw_selection_background(p, 1, nullptr);
    const Vector2 down(0.0, -2.0 * row.height());
    view->draw_selection_background(p, 1, &down);
    ASSERT_EQ(p.calls_of("fill").size(), 2u);
    EXPECT_EQ(p.calls.front(), RecordingPainter::line("colour", {0.86, 0.8, 0.8}));
    EXPECT_NE(p.calls_of("fill")[0], p.calls_of("fill")[1]);
    view->set_selected(false);

    // The label is edited over the cell's row.
    QORRectangle edit;
    view->inq_edit_rect(edit);
    EXPECT_EQ(edit, row);

    // A text key cell gets the text key view, a key view with its exposure.
    TextCellSubColumn texts;
    std::unique_ptr<KeyCell> text_key(texts.new_key());
    std::unique_ptr<KeyCellView> made(make_key_cell_view(text_key->class_name(), text_key.get(), e.view, 3));
    EXPECT_NE(dynamic_cast<TextKeyCellView*>(made.get()), nullptr);
}

// Every record toggled twice comes back to where it was; deleted in either
// state it frees what it owns (the sanitizers check).
namespace {

// The two order records of one column drag, toggled as one undo step.
struct OrderPair : Change {
    explicit OrderPair(ColumnView* parent) : Change(false), before(std::make_unique<ColumnOrderUndo>(parent, 0)) {}
    void apply() override { both(); }
    void revert() override { both(); }
    void both() {
        before->toggle();
        after->toggle();
    }
    std::unique_ptr<ColumnOrderUndo> before, after;
};

// The sub-column ids of the root's columns in the sheet's own order.
std::string column_ids(EditSheet& e) {
    std::string out;
    for (QORLinkOb* l = e.s.sheet.tracks().head(); l != nullptr; l = l->next())
        out += l->object() == &e.s.column(0) ? " a" : " b";
    return out;
}

}  // namespace

TEST(XSheetRecords, ToggleTwiceRestoresAndDeletesInBothStates) {
    struct Case {
        const char* name;
        std::function<Change*(EditSheet&)> make;
        std::function<std::string(EditSheet&)> state;
    };
    const Case cases[] = {
        {"CellTextUndo",
         [](EditSheet& e) {
             e.key(5)->data()->set_label("new");
             return new CellTextUndo(e.view, e.key(5), QORString("5"), QORString("new"));
         },
         [](EditSheet& e) { return e.track->find_key(5) != nullptr ? e.label(5) : "-"; }},
        {"SubColumnViewWidthUndo", [](EditSheet& e) { return new SubColumnViewWidthUndo(e.view, e.view->width(), 77.0); },
         [](EditSheet& e) { return std::to_string(e.view->width()); }},
        {"HoldLengthUndo", [](EditSheet& e) { return new HoldLengthUndo(e.key(1), e.key(1)->length(), 2); },
         [](EditSheet& e) { return std::to_string(e.key(1)->length()); }},
        {"RemoveKeyCellUndo", [](EditSheet& e) { return new RemoveKeyCellUndo(e.key(5)); },
         [](EditSheet& e) {
             KeyCell* k = e.track->find_key(5);
             const bool here = k != nullptr && k->frame() == 5;
             return std::string(here ? "key" : "none") + (e.view->find_cell_view(5) != nullptr ? "+view" : "");
         }},
        {"KeyTimingUndo", [](EditSheet& e) { return new KeyTimingUndo(e.key(1), KeyTimingUndo::kSampling, 3); },
         [](EditSheet& e) { return std::to_string(e.key(1)->step()); }},
        {"RetimeKeysUndo", [](EditSheet& e) { return new RetimeKeysUndo(e.view, {1, 5, 9}, {1, 3, 5}); },
         [](EditSheet& e) {
             std::string frames;
             for (BaseCell* k = e.track->keys().head(); k != nullptr; k = k->next()) frames += std::to_string(k->frame()) + " ";
             return frames;
         }},
        {"MoveKeysUndo", [](EditSheet& e) { return new MoveKeysUndo(e.view, {5, 9}, 2); },
         [](EditSheet& e) {
             std::string frames;
             for (BaseCell* k = e.track->keys().head(); k != nullptr; k = k->next()) frames += std::to_string(k->frame()) + " ";
             return frames;
         }},
        {"RingCellsUndo", [](EditSheet& e) { return new RingCellsUndo({e.key(9)}); },
         [](EditSheet& e) { return std::to_string(e.key(9)->stored_data()->flag()); }},
        // A drag files the order before and after: undo gives the first, redo the second.
        {"ColumnOrderUndo pair",
         [](EditSheet& e) -> Change* {
             auto* pair = new OrderPair(e.s.root.get());
             e.s.root->restore_child_order({e.s.root->children()[1], e.s.root->children()[0]});
             pair->after = std::make_unique<ColumnOrderUndo>(e.s.root.get(), 1);
             return pair;
         },
         [](EditSheet& e) { return std::to_string(e.s.root->children()[0] == &e.s.view(0)) + column_ids(e); }},
        {"ColumnViewContractUndo",
         [](EditSheet& e) { return new ColumnViewContractUndo(&e.s.view(1), e.s.canvas.get()); },
         [](EditSheet& e) { return std::to_string(e.s.view(1).subcolumn()->display()); }},
        {"InsertKeysUndo",
         [](EditSheet& e) {
             return new InsertKeysUndo(e.view, {static_cast<KeyCell*>(e.key(5)->clone()), static_cast<KeyCell*>(e.key(9)->clone())},
                                       20);
         },
         [](EditSheet& e) {
             std::string frames;
             for (BaseCell* k = e.track->keys().head(); k != nullptr; k = k->next())
                 frames += std::to_string(k->frame()) + (e.view->find_cell_view(k->frame()) != nullptr ? "v " : " ");
             return frames;
         }},
        {"ReplaceSubColumnsUndo",
         [](EditSheet& e) {
             auto* fresh = new SubColumn;
             fresh->make_header_cells();
             return new ReplaceSubColumnsUndo({e.track}, {fresh}, 1, 0, &e.s.column(1), true,
                                              [&e](Column*, int mode) { e.mode_set = mode; });
         },
         [](EditSheet& e) {
             std::string out = std::to_string(e.mode_set) + ":";
             for (QORLinkOb* l = e.s.column(1).tracks().head(); l != nullptr; l = l->next()) {
                 auto* t = static_cast<SubColumn*>(l->object());
                 out += t == e.track ? "track" : "other";
                 out += SubColumnView::view_of(t) != nullptr ? "+view " : " ";
             }
             return out;
         }},
    };
    for (const Case& c : cases) {
        for (int toggles : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (toggles ? " deleted toggled" : " deleted as made"));
            EditSheet e({1, 5, 9});
            Change* change = c.make(e);
            const std::string made = c.state(e);
            change->toggle();
            const std::string once = c.state(e);
            EXPECT_NE(once, made);
            change->toggle();
            EXPECT_EQ(c.state(e), made);
            for (int i = 0; i < toggles; ++i) change->toggle();
            delete change;
        }
    }
}

namespace {

std::vector<std::string> frames_and_labels(EditSheet& e) {
    std::vector<std::string> out;
    for (BaseCell* c = e.track->keys().head(); c != nullptr; c = c->next())
        out.push_back(std::to_string(c->frame()) + ":" + c->stored_data()->label()->c_str());
    return out;
}

}  // namespace

TEST(Retiming, OnNsAndReversedAreOneUndoStepEach) {
    using Frames = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<int> selected;  // empty: the whole sub-column
        std::function<void(SubColumnView&)> run;
        Frames after;  // empty: nothing changes, no step
    };
    const Case cases[] = {
        {"all on 2's", {1, 3, 4, 9}, {}, [](SubColumnView& v) { v.retime_all(2); }, {"1:1", "3:3", "5:4", "7:9"}},
        {"selected on 3's push the later keys",
         {5, 6, 7, 12, 20},
         {5, 6, 7},
         [](SubColumnView& v) { v.retime_selected(3); },
         {"5:5", "8:6", "11:7", "16:12", "24:20"}},
        {"selected on 1's leave the later keys", {5, 7, 9, 12, 20}, {5, 7, 9},
         [](SubColumnView& v) { v.retime_selected(1); }, {"5:5", "6:7", "7:9", "12:12", "20:20"}},
        {"all reversed", {1, 4, 10}, {}, [](SubColumnView& v) { v.reverse_all(); }, {"1:10", "4:4", "10:1"}},
        {"already on 1's: no step", {1, 2, 3}, {}, [](SubColumnView& v) { v.retime_all(1); }, {}},
        {"a selection with a gap: nothing", {1, 2, 3}, {1, 3}, [](SubColumnView& v) { v.retime_selected(2); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSheet e({});
        for (int f : c.keys) {
            KeyCell* k = e.track->make_key_at(f);
            k->set_data(k->make_data());
            k->data()->set_label(QORString(std::to_string(f).c_str()));
        }
        e.s.root->attach_cell_views();
        for (int f : c.selected) e.s.root->inq_key_selection()->add(e.key(f));
        const Frames before = frames_and_labels(e);
        c.run(*e.view);
        if (c.after.empty()) {
            EXPECT_EQ(frames_and_labels(e), before);
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        EXPECT_EQ(frames_and_labels(e), c.after);
        ASSERT_TRUE(e.manager.can_undo());
        e.manager.undo();
        EXPECT_EQ(frames_and_labels(e), before);
        EXPECT_FALSE(e.manager.can_undo()) << "one step";
        e.manager.redo();
        EXPECT_EQ(frames_and_labels(e), c.after);
    }
}

namespace {

// Presses, drags and releases of the select tool at world points.
struct ToolHand {
    explicit ToolHand(EditSheet& sheet) : e(sheet) {}
    GraphicEvent event(const Vector2& p, int modifiers, int clicks = 1) {
        GraphicEvent ev;
        ev.canvas = e.s.canvas.get();
        ev.position = p;
        ev.button = GraphicEvent::kLeft;
        ev.modifiers = modifiers;
        ev.click_count = clicks;
        return ev;
    }
    void click(const Vector2& p, int modifiers = 0, int clicks = 1) { gesture(p, p, modifiers, clicks); }
    void gesture(const Vector2& from, const Vector2& to, int modifiers = 0, int clicks = 1) {
        GraphicEvent down = event(from, modifiers, clicks);
        tool.press(down);
        if (to.x != from.x || to.y != from.y) {
            GraphicEvent d = event(to, modifiers);
            tool.drag(d);
        }
        GraphicEvent up = event(to, modifiers);
        tool.release(up);
    }
    EditSheet& e;
    XSheetTool tool;
};

// A keyboard whose held letters a test sets.
struct HeldLetters : KeyboardState {
    std::string letters;
    int held() const override { return 0; }
    bool caps_lock_on() const override { return false; }
    bool num_lock_on() const override { return false; }
    bool key_held(int key) const override { return letters.find(static_cast<char>(key)) != std::string::npos; }
    HeldLetters() { set_keyboard_state(this); }
    ~HeldLetters() override { set_keyboard_state(nullptr); }
};

}  // namespace

TEST(KeyGestures, ClicksSelectAndADragMovesTheSelectedKeys) {
    EditSheet e({2, 5, 9, 14});
    auto at = [&](int frame) {
        QORRectangle r;
        e.view->inq_row_rect(r, frame);
        return Vector2(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
    };
    KeySelection& sel = *e.s.root->inq_key_selection();
    auto selected = [&] {
        std::string out;
        for (BaseCell* c = e.track->keys().head(); c != nullptr; c = c->next())
            if (sel.contains(c)) out += std::to_string(c->frame()) + " ";
        return out;
    };
    ToolHand hand(e);
    hand.click(at(5));
    EXPECT_EQ(selected(), "5 ");
    EXPECT_EQ(e.s.root->current_frame(), 5);
    EXPECT_FALSE(e.manager.can_undo()) << "a release in place files nothing";
    hand.click(at(14), held_keys::kRightAlt);  // right Alt: from the anchor
    EXPECT_EQ(selected(), "5 9 14 ");
    hand.click(at(9), held_keys::kShift);  // Shift on a selected key takes it off
    EXPECT_EQ(selected(), "5 14 ");
    hand.click(at(2), held_keys::kShift);  // Shift on another adds it
    EXPECT_EQ(selected(), "2 5 14 ");
    hand.click(at(9), held_keys::kLeftAlt);  // left Alt: from the key to the last
    EXPECT_EQ(selected(), "2 5 9 14 ");
    hand.click(at(2));
    EXPECT_EQ(selected(), "2 5 9 14 ") << "a plain click on a selected key keeps the selection";
    hand.click(at(1));
    EXPECT_EQ(selected(), "") << "a click on a frame before the first key clears it";

    // A plain press on an unselected key selects it and bands; Control moves it.
    hand.gesture(at(2), at(4));
    EXPECT_EQ(e.key(2)->frame(), 2);
    EXPECT_FALSE(e.manager.can_undo());
    EXPECT_EQ(selected(), "2 ") << "the band over the key's rows selects it";
    hand.gesture(at(2), at(4));
    EXPECT_EQ(e.label(4), "2") << "a press on the selected key drags it";
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.undo();
    EXPECT_EQ(e.label(2), "2");
    EXPECT_FALSE(e.manager.can_undo()) << "one step";
    hand.click(at(1));
    hand.gesture(at(5), at(7), held_keys::kControl);
    EXPECT_EQ(e.label(7), "5") << "Control on an unselected key selects and moves it";
    e.manager.undo();
    // Onto another key the move stops at the last frame it may take.
    hand.click(at(5));
    hand.gesture(at(5), at(9));
    EXPECT_EQ(e.label(8), "5");
    e.manager.undo();
    EXPECT_EQ(e.label(5), "5");
    EXPECT_FALSE(e.manager.can_undo());
    // On a read-only sheet presses only select.
    e.s.sheet.set_read_only(true);
    hand.gesture(at(5), at(6));
    EXPECT_EQ(e.key(5)->frame(), 5);
    EXPECT_FALSE(e.manager.can_undo());
}

TEST(KeyGestures, BAndHClicksBlankAndHold) {
    EditSheet e({2, 12});
    HeldLetters keys;
    auto at = [&](int frame) {
        QORRectangle r;
        e.view->inq_row_rect(r, frame);
        return Vector2(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
    };
    ToolHand hand(e);
    struct Case {
        const char* keys;
        int frame;
        int length;  // after the click
        int mode;
    };
    const Case cases[] = {
        {"B", 4, 1, kKeyHold},      // two frames below: the key and the next
        {"B", 2, 0, kKeyOwnFrame},  // on the key: blank
        {"B", 3, 0, kKeyOwnFrame},  // the frame after it: blank too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " at " + std::to_string(c.frame));
        keys.letters = c.keys;
        const bool changes = e.key(2)->length() != c.length || e.key(2)->interpolation_mode() != c.mode;
        while (e.manager.can_undo()) e.manager.undo();
        e.manager.clear();
        hand.click(at(c.frame));
        EXPECT_EQ(e.key(2)->length(), c.length);
        EXPECT_EQ(e.key(2)->interpolation_mode(), c.mode);
        EXPECT_EQ(hand.tool.cursor_name(), std::string(c.keys[0] == 'B' ? "IDC_XS_BLANK_CURSOR" : "IDC_XS_HOLD_CURSOR"));
        (void)changes;
        ASSERT_TRUE(e.manager.can_undo());
        e.manager.undo();
        EXPECT_EQ(e.key(2)->length(), 9) << "one undo step";
    }
    // H holds a key to the next one; on a key held so already it is no edit.
    keys.letters = "B";
    hand.click(at(4));
    keys.letters = "H";
    e.manager.clear();
    hand.click(at(3));
    EXPECT_EQ(e.key(2)->length(), 9);
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.clear();
    e.manager.clear();
    hand.click(at(6));
    EXPECT_FALSE(e.manager.can_undo());
    // Read-only: B does nothing.
    e.s.sheet.set_read_only(true);
    keys.letters = "B";
    hand.click(at(4));
    EXPECT_EQ(e.key(2)->length(), 9);
}

TEST(KeyGestures, AHoldEndDraggedSetsTheLengthInOneStep) {
    EditSheet e({2, 9});
    KeyCell* key = e.key(2);
    ASSERT_EQ(key->length(), 6);
    auto bottom_of = [&](int frame) {
        QORRectangle r;
        e.view->inq_row_rect(r, frame);
        return Vector2(0.5 * (r.min_x() + r.max_x()), r.min_y() + 1.0);
    };
    auto* view = dynamic_cast<KeyExposureView*>(e.view->find_cell_view(2));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->on_hold_end(bottom_of(8)));
    EXPECT_FALSE(view->on_hold_end(bottom_of(6)));
    ToolHand hand(e);
    GraphicEvent down = hand.event(bottom_of(8), 0);
    hand.tool.press(down);
    EXPECT_TRUE(hand.tool.moving());
    EXPECT_EQ(hand.tool.cursor_name(), std::string("IDC_HOLDLINE_CURSOR"));
    GraphicEvent up = hand.event(bottom_of(5), 0);
    hand.tool.drag(up);
    hand.tool.release(up);
    EXPECT_EQ(key->length(), 3);
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.undo();
    EXPECT_EQ(key->length(), 6);
    EXPECT_FALSE(e.manager.can_undo());
    // Past the next key the hold stops before it: no change, no step.
    hand.gesture(bottom_of(8), bottom_of(20));
    EXPECT_EQ(key->length(), 6);
    EXPECT_FALSE(e.manager.can_undo());
    // Released where it was pressed: no step.
    hand.gesture(bottom_of(8), bottom_of(8));
    EXPECT_FALSE(e.manager.can_undo());
}

namespace {

// The keys as "frame/length", and the selected ones.
std::string keys_and_lengths(EditSheet& e) {
    std::string out;
    for (BaseCell* c = e.track->keys().head(); c != nullptr; c = c->next())
        out += std::to_string(c->frame()) + "/" + std::to_string(static_cast<KeyCell*>(c)->length()) + " ";
    return out;
}
std::string selected_frames(EditSheet& e) {
    std::string out;
    for (BaseCell* c = e.track->keys().head(); c != nullptr; c = c->next())
        if (e.s.root->inq_key_selection()->contains(c)) out += std::to_string(c->frame()) + " ";
    return out;
}

// A host that sets the length as the window does, without the window.
struct LengthHost : TestSheetHost {
    XSheet* sheet = nullptr;
    int asked = 0;
    bool set_scene_length(int frames) override {
        ++asked;
        if (frames < 1) return false;
        sheet->adopt_frame_count(frames);
        return true;
    }
    // As a record of the step under way, as the window files it.
    bool lengthen_in_step(int frames) override {
        struct Length : Change {
            Length(XSheet* s, int n) : Change(true), sheet(s), before(s->frame_count()), after(n) {}
            void apply() override { sheet->adopt_frame_count(before); }
            void revert() override { sheet->adopt_frame_count(after); }
            XSheet* sheet;
            int before, after;
        };
        auto* change = new Length(sheet, frames);
        change->toggle();
        sheet->add_change(change);
        return true;
    }
};

}  // namespace

TEST(KeyRepeat, OnceAndToTheEndWithTheirRefusals) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> keys;  // frame and hold length (-1: to the next key)
        int length;
        std::vector<int> selected;  // empty: the whole sub-column
        bool to_end;
        int answer;                  // to a question
        std::string after;           // keys/lengths; empty: no change and no step
        std::string alert;           // the alert's key, if any
        std::string selected_after;  // once: the copies
    };
    const Case cases[] = {
        {"once", {{1, 2}, {4, 3}}, 20, {1, 4}, false, 1, "1/2 4/3 8/2 11/3 ", "", "8 11 "},
        {"to the end, the last cut", {{1, 2}, {4, 3}}, 20, {1, 4}, true, 1, "1/2 4/3 8/2 11/3 15/2 18/2 ", "", "1 4 "},
        {"held to the end: ignored past it", {{1, 3}, {5, -1}}, 12, {}, false, -1, "1/3 5/3 9/3 ", "xsheet/NoRepeatSpace",
         ""},
        {"held to the end: lengthened", {{1, 3}, {5, -1}}, 12, {}, false, 1, "1/3 5/3 9/3 13/0 ", "xsheet/NoRepeatSpace",
         ""},
        {"held to the end: cancelled", {{1, 3}, {5, -1}}, 12, {}, false, 0, "", "xsheet/NoRepeatSpace", ""},
        {"onto a key", {{1, 1}, {3, 1}, {5, 1}}, 20, {1, 3}, false, 1, "", "xsheet/CantRepeatOverlap", ""},
        {"not one run", {{1, 1}, {3, 1}, {5, 1}}, 20, {1, 5}, false, 1, "", "xsheet/CantRepeatNonContig", ""},
        {"one key", {{1, 1}, {3, 1}}, 20, {3}, false, 1, "", "xsheet/CantRepeatOne", ""},
        {"a column of one key", {{3, 1}}, 20, {}, false, 1, "", "xsheet/CantRepeatOneCol", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSheet e({}, kKeyHold, c.length);
        LengthHost host;
        host.sheet = &e.s.sheet;
        e.s.canvas->attach(&host);
        for (auto [f, n] : c.keys) {
            KeyCell* k = e.track->make_key_at(f);
            k->set_data(k->make_data());
            if (n >= 0) k->set_hold_length(n);
        }
        e.s.root->attach_cell_views();
        for (int f : c.selected) e.s.root->select_key(e.key(f), true);
        RecordingAlerts alerts;
        ScopedAlertHandler scoped(&alerts);
        alerts.answer = c.answer;
        const std::string before = keys_and_lengths(e);
        e.view->repeat_keys(c.selected.empty(), c.to_end);
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts.texts.empty());
        } else {
            ASSERT_EQ(alerts.texts, std::vector<std::string>{QORMessage(c.alert.c_str()).text.c_str()});
        }
        if (c.after.empty()) {
            EXPECT_EQ(keys_and_lengths(e), before);
            EXPECT_FALSE(e.manager.can_undo());
            e.s.canvas->attach(&e.s.host);
            continue;
        }
        EXPECT_EQ(keys_and_lengths(e), c.after);
        if (!c.selected.empty()) {
            EXPECT_EQ(selected_frames(e), c.selected_after);
        }
        ASSERT_TRUE(e.manager.can_undo());
        // Undo and redo tell the track's watchers of the copies' frames, and
        // leave the track telling at once again.
        auto frames_in = [](const std::string& keys) {
            std::set<int> out;
            std::istringstream in(keys);
            for (std::string key; in >> key;) out.insert(std::stoi(key));
            return out;
        };
        std::vector<int> copies;
        const std::set<int> old_frames = frames_in(before);
        for (int f : frames_in(c.after))
            if (old_frames.count(f) == 0) copies.push_back(f);
        ASSERT_FALSE(copies.empty());
        SubColumnWatcher watcher(e.track, next_column_watcher_id(), nullptr);
        e.track->add_watcher(&watcher);
        auto heard_every_copy = [&] {
            for (int f : copies)
                if (!watcher.changed_frames().contains(f)) return false;
            return !e.track->in_batch();
        };
        e.manager.undo();
        EXPECT_EQ(keys_and_lengths(e), before);
        EXPECT_EQ(e.s.sheet.frame_count(), c.length) << "the lengthening is in the same step";
        EXPECT_FALSE(e.manager.can_undo()) << "one step";
        EXPECT_TRUE(heard_every_copy()) << "undo";
        watcher.changed_frames().clear();
        e.manager.redo();
        EXPECT_EQ(keys_and_lengths(e), c.after);
        EXPECT_TRUE(heard_every_copy()) << "redo";
        e.track->remove_watcher(&watcher);
        e.s.canvas->attach(&e.s.host);
    }
}

TEST(KeyEdits, CreateDeleteAndEnsureKeys) {
    EditSheet e({2, 10}, kKeyInterpolate);
    // An in-between key between two interpolating keys takes the value there and opens.
    EXPECT_FALSE(e.view->create_key(2, Vector2(0, 0))) << "a key starts there";
    EXPECT_FALSE(e.view->create_key(0, Vector2(0, 0)));
    EXPECT_FALSE(e.view->create_key(41, Vector2(0, 0)));
    EXPECT_FALSE(e.manager.can_undo());
    BaseCell* shown = e.track->cell_at(6);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, e.key(2)) << "an in-between cell shows at 6";
    ASSERT_TRUE(e.view->create_key(6, Vector2(0, 0)));
    KeyCell* made = e.key(6);
    ASSERT_EQ(made->frame(), 6);
    EXPECT_EQ(made->interpolation_mode(), kKeyInterpolate) << "the mode of the key before";
    EXPECT_NE(e.view->find_cell_view(6), nullptr);
    EXPECT_EQ(selected_frames(e), "6 ");
    EXPECT_EQ(e.key(2)->length(), 3) << "the hold before it shortens";
    EXPECT_EQ(e.editor->starts, 0) << "an in-between has no label to open";
    e.manager.undo();
    EXPECT_EQ(e.key(6)->frame(), 2);
    EXPECT_EQ(e.key(2)->length(), 7);
    e.manager.redo();
    EXPECT_EQ(e.key(6)->frame(), 6);
    // After the held last key, the new key takes its label, which opens in the box.
    ASSERT_TRUE(e.view->create_key(12, Vector2(0, 0)));
    EXPECT_EQ(e.label(12), "10");
    EXPECT_EQ(e.editor->starts, 1);
    e.editor->stop(CellTextEditor::kNone);
    e.manager.undo();
    EXPECT_EQ(e.key(12)->frame(), 10);

    // Deleting and ensuring file records for the caller's step.
    EXPECT_FALSE(e.view->delete_key(7));
    EXPECT_TRUE(e.view->delete_key(6));
    EXPECT_EQ(e.key(6)->frame(), 2);
    KeyCellView* ensured = e.view->ensure_key(4);
    EXPECT_EQ(ensured, e.view->find_cell_view(4));
    EXPECT_EQ(e.key(4)->frame(), 4);
    EXPECT_EQ(e.view->ensure_key(4), ensured) << "an existing key is only found";
    e.s.sheet.commit_changes(QORMessage("xsheet/UndoCreateKey"));
    e.manager.undo();
    EXPECT_EQ(keys_and_lengths(e), "2/3 6/3 10/30 ") << "one step takes out the key made and puts back the one deleted";
}

TEST(KeyTiming, RandomiseIsSeededAndAsksWhenEqualLabelsMeet) {
    // Distinct labels: a shuffle of the same frames, one step; the same seed gives the same order.
    std::string first_order;
    for (int run = 0; run < 2; ++run) {
        EditSheet e({1, 2, 3, 4, 5, 6});
        random_restart();
        e.view->randomise(true);
        std::string order;
        for (BaseCell* c = e.track->keys().head(); c != nullptr; c = c->next()) order += e.label(c->frame()) + " ";
        if (run == 0) first_order = order;
        EXPECT_EQ(order, first_order);
        EXPECT_NE(order, "1 2 3 4 5 6 ");
        ASSERT_TRUE(e.manager.can_undo());
        e.manager.undo();
        EXPECT_EQ(keys_and_lengths(e), "1/0 2/0 3/0 4/0 5/0 6/34 ");
    }
    // Two keys with one label can never pass: after 20 shuffles the question,
    // and "Accept" takes the last one.
    EditSheet e({1, 2});
    e.key(2)->data()->set_label("1");
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    alerts.answer = 0;
    e.view->randomise(true);
    EXPECT_EQ(alerts.texts, std::vector<std::string>{QORMessage("xsheet/RandomTimingWrong").text.c_str()});
    // An answerer that always retries is asked a bounded number of times.
    alerts.texts.clear();
    alerts.answer = 1;
    e.view->randomise(true);
    EXPECT_GT(alerts.texts.size(), 1u);
    EXPECT_LE(alerts.texts.size(), 51u);
    // A selection of another sub-column's keys, or none, does nothing.
    alerts.texts.clear();
    e.manager.clear();
    e.view->randomise(false);
    EXPECT_FALSE(e.manager.can_undo());
    // Auto-timing needs names a plain sub-column does not have.
    e.view->auto_time_all();
    e.view->auto_time_selected();
    EXPECT_EQ(alerts.texts, std::vector<std::string>(2, QORMessage("xsheet/CantAutoTime").text.c_str()));
}

TEST(SceneLength, TheMarkerDragChangesTheLengthOnlyWhenMoved) {
    EditSheet e({2});
    LengthHost host;
    host.sheet = &e.s.sheet;
    e.s.canvas->attach(&host);
    const double h = e.s.root->inq_row_height();
    SceneLengthDrag drag(e.s.canvas.get(), e.s.root.get(), Vector2(10, 10));
    const double start = drag.marker().position().y;
    drag.update(Vector2(0.0, 0.0));
    EXPECT_EQ(std::string(host.status_text().c_str()), SceneLengthDrag::status_text(40));
    drag.finish();
    EXPECT_EQ(host.asked, 0) << "released where it started: nothing asked";
    EXPECT_EQ(std::string(host.status_text().c_str()), "");
    // Down by more than half a row adds a frame; the marker follows.
    drag.update(Vector2(0.0, -2.6 * h));
    EXPECT_EQ(drag.change(), 3);
    EXPECT_DOUBLE_EQ(drag.marker().position().y, start - 3 * h);
    EXPECT_EQ(SceneLengthDrag::status_text(43), "Changing Scene Length to 43 Frames\n");
    drag.update(Vector2(0.0, 100 * h));
    EXPECT_EQ(std::string(host.status_text().c_str()), "Changing Scene Length to 1 Frames\n");
    drag.finish();
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(e.s.sheet.frame_count(), 40) << "fewer than one frame is refused";
    e.s.canvas->attach(&e.s.host);
}

TEST(KeyGestures, ADragHeldBelowTheSheetScrollsWithinItsFrames) {
    // A canvas of 8 frame rows: the sheet's own limit (frames + trailing rows
    // - rows shown) would let the first frame go past frame count - 10.
    for (int length : {100, 8}) {
        SCOPED_TRACE(length);
        EditSheet e({2}, kKeyHold, length, 200.0);
        XSheetToolkit toolkit(e.s.canvas.get());
        e.s.canvas->set_event_handler(&toolkit);
        toolkit.select_default_tool();
        QORRectangle r;
        e.view->inq_row_rect(r, 2);
        const Vector2 key(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
        auto event = [&](const Vector2& device) {
            GraphicEvent ev;
            ev.canvas = e.s.canvas.get();
            ev.position = device;
            ev.button = GraphicEvent::kLeft;
            return ev;
        };
        const Vector2 at = e.s.canvas->world_to_canvas(key);
        for (int press = 0; press < 2; ++press) {  // a click selects, the second press moves
            GraphicEvent down = event(at);
            e.s.canvas->pointer_pressed(down);
            if (press == 0) {
                GraphicEvent up = event(at);
                e.s.canvas->pointer_released(up);
            }
        }
        int highest = 0;
        for (int i = 0; i < 120; ++i) {
            GraphicEvent below = event(Vector2(at.x, -40.0));
            e.s.canvas->pointer_dragged(below);
            highest = std::max(highest, e.s.root->inq_first_frame());
        }
        GraphicEvent up = event(Vector2(at.x, -40.0));
        e.s.canvas->pointer_released(up);
        EXPECT_GE(e.s.root->inq_first_frame(), 1);
        EXPECT_LE(highest, std::max(1, length - 10));
        if (length > 60) {
            EXPECT_EQ(highest, length - 10) << "a long sheet scrolls as far as frame count - 10";
        }
        e.s.canvas->set_event_handler(nullptr);
    }
}

TEST(KeyGestures, OnAReadOnlySheetABandStillSelects) {
    EditSheet e({2, 5, 9});
    e.s.sheet.set_read_only(true);
    ToolHand hand(e);
    auto at = [&](int frame) {
        QORRectangle r;
        e.view->inq_row_rect(r, frame);
        return Vector2(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
    };
    // From a frame before the first key down over two keys.
    hand.gesture(at(1), at(6));
    EXPECT_EQ(selected_frames(e), "2 5 ");
    EXPECT_TRUE(hand.tool.banding() || !hand.tool.moving());
    // A press on a selected key bands too: nothing moves.
    hand.gesture(at(5), at(7));
    EXPECT_EQ(e.key(5)->frame(), 5);
    EXPECT_FALSE(e.manager.can_undo());
    // Return makes no key on a read-only sheet.
    e.s.root->set_current(3, e.view, false);
    GraphicKeyEvent ret;
    ret.kind = GraphicKeyEvent::kKeyDown;
    ret.key_code = 11;
    ret.canvas = e.s.canvas.get();
    hand.tool.key_down(ret);
    EXPECT_EQ(e.key(3)->frame(), 2);
    EXPECT_FALSE(e.manager.can_undo());
}

TEST(KeyTiming, ARetimePastTheEndAsksAndLengthensThroughTheWindow) {
    EditSheet e({5, 6, 7, 12, 20}, kKeyHold, 20);
    LengthHost host;
    host.sheet = &e.s.sheet;
    e.s.canvas->attach(&host);
    for (int f : {5, 6, 7}) e.s.root->select_key(e.key(f), true);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    alerts.answer = 0;  // "base/Cancel"
    e.view->retime_selected(3);
    EXPECT_EQ(alerts.texts, std::vector<std::string>{QORMessage("xsheet/TimingIncrease").text.c_str()});
    EXPECT_EQ(e.key(20)->frame(), 20) << "cancelled: nothing moves";
    EXPECT_FALSE(e.manager.can_undo());
    alerts.answer = 1;  // "base/Continue"
    e.view->retime_selected(3);
    EXPECT_EQ(host.asked, 1) << "the window sets the length";
    EXPECT_EQ(e.s.sheet.frame_count(), 24);
    EXPECT_EQ(keys_and_lengths(e), "5/2 8/2 11/4 16/7 24/0 ");
    e.s.canvas->attach(&e.s.host);
}

TEST(KeyGestures, ADoubleClickMakesAKeyOrOpensTheSelectedOne) {
    EditSheet e({2, 9});
    ToolHand hand(e);
    auto at = [&](int frame) {
        QORRectangle r;
        e.view->inq_row_rect(r, frame);
        return Vector2(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
    };
    // On a held frame: a new key there, selected and opened, one step.
    hand.click(at(5));
    hand.click(at(5), 0, 2);
    ASSERT_EQ(e.key(5)->frame(), 5);
    EXPECT_EQ(selected_frames(e), "5 ");
    EXPECT_EQ(e.editor->starts, 1);
    e.editor->stop(CellTextEditor::kNone);
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.undo();
    EXPECT_EQ(e.key(5)->frame(), 2);
    EXPECT_FALSE(e.manager.can_undo());
    // On the selected key itself: its label opens, nothing is made.
    hand.click(at(9));
    hand.click(at(9), 0, 2);
    EXPECT_EQ(e.editor->starts, 2);
    EXPECT_EQ(keys_and_lengths(e), "2/6 9/31 ");
}

TEST(XSheetToolkitKeys, PageKeysScrollAndDeleteIsLeftToTheClipboard) {
    EditSheet e({2}, kKeyHold, 100, 200.0);
    XSheetToolkit toolkit(e.s.canvas.get());
    toolkit.select_default_tool();
    EXPECT_NE(toolkit.select_tool_in_use(), nullptr);
    EXPECT_EQ(toolkit.make_tool(XSheetToolkit::kSketch), nullptr) << "no sketch tool yet";
    GraphicKeyEvent key;
    key.kind = GraphicKeyEvent::kKeyDown;
    key.canvas = e.s.canvas.get();
    key.key_code = XSheetToolkit::kEnd;
    EXPECT_TRUE(toolkit.handle_key(key));
    EXPECT_GT(e.s.root->inq_first_frame(), 1);
    key.key_code = XSheetToolkit::kHome;
    EXPECT_TRUE(toolkit.handle_key(key));
    EXPECT_EQ(e.s.root->inq_first_frame(), 1);
    key.key_code = 60;  // Delete
    EXPECT_FALSE(toolkit.handle_key(key));
    EXPECT_EQ(e.key(2)->frame(), 2);
}

// Scrolling the sheet while a label is typed commits the label first: the
// box would otherwise stay where it was, over another frame's cell. Then the
// box follows its cell, or is parked at the row of frame -100 once the cell
// has scrolled off the top.
TEST(CellTextEditing, ScrollingCommitsTheTypedLabel) {
    struct Case {
        const char* what;
        double fraction;  // of the vertical scroll
        int first;        // the first frame then shown
    } cases[] = {
        {"the cell stays in view", 0.06, 3},
        {"the cell scrolls off", 1.0, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditSheet e({1, 5, 9});
        // 8 frame rows: 40 frames scroll.
        e.s.canvas->set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 200)));
        e.s.root->fit_to_canvas();
        e.s.relayout();
        e.s.canvas->set_scroller(new XSheetScroller(e.s.canvas.get(), nullptr, nullptr));
        ASSERT_TRUE(e.type_on_canvas(5, 'x'));
        e.editor->box = "x7";
        e.s.canvas->scroller()->set_vertical(c.fraction);
        EXPECT_EQ(e.s.root->inq_first_frame(), c.first);
        EXPECT_EQ(e.label(5), "x7");
        EXPECT_FALSE(e.editor->active());
        QORRectangle want;
        e.view->inq_edit_box_rect(want, c.first <= 5 ? 5 : -100);
        ASSERT_FALSE(e.editor->moves.empty());
        EXPECT_EQ(e.editor->moves.back(), want);
        EXPECT_FALSE(e.editor->active()) << "placing the box does not start editing again";
        // Typing goes on as before: the next character opens the cell again.
        if (c.first <= 5) {
            EXPECT_TRUE(e.type_on_canvas(5, 'y'));
        }
    }
}
