/*
 * Tests the inspector pages from their controls down to the keys, the node flags and the undo
 * history. The fixtures build on each other: KeySheet makes a sheet with one track and installs
 * its key selection as the source the timing back-ends read, and TimingPage adds a back-end with
 * or without a graph. The page tests click real buttons or set the list's index, then check the
 * keys, the controls and the name of the undo step. The selection and column sources are shared by
 * the whole process, so they are taken out again after use.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <iostream>
#include <sstream>

#include "ChangeManager.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ChangeRecorder.h"
#include "Fairing.h"
#include "InspectorPage.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "KeyCellView.h"
#include "MFCKeyCellTimingInspector.h"
#include "MFCNodeColumnInspector.h"
#include "NodeColumnUI.h"
#include "QORMessage.h"
#include "SubColumn.h"
#include "SubColumnInspector.h"
#include "TimingGraphCanvas.h"
#include "XSheetSelection.h"
#include "XSheetViewRegistry.h"
#include "XSheetViewTestSupport.h"
#include "XSNode.h"

namespace {

// Captures what is written to the error stream while it lives.
struct CapturedErrors {
    CapturedErrors() : old(std::cerr.rdbuf(text.rdbuf())) {}
    // Puts the former buffer back while text still exists; otherwise the stream would go on
    // writing to a destroyed buffer.
    ~CapturedErrors() { std::cerr.rdbuf(old); }
    // Must stay declared before old: members are initialised in this order, and the initialiser of
    // old already uses this stream's buffer.
    std::ostringstream text;
    std::streambuf* old;
};

KeyCell* key_at(SubColumn& track, int frame, int mode, int span) {
    KeyCell* k = track.make_key_at(frame);
    k->set_interpolation_mode(mode);
    // Keys that are not in-between get a curve too, which lets a test check that an edit leaves it
    // alone.
    if (k->fairing() == nullptr) k->set_fairing(new Fairing(span));
    // Needed for a key that already had a fairing, whose length need not be span.
    k->fairing()->set_length(span);
    return k;
}

// One track of keys on a sheet with an undo history, its root view's key
// selection installed as the timing back-ends' inspected selection.
struct KeySheet {
    KeySheet() : s(40, 1) {
        track = new SubColumn;
        track->make_header_cells();
        s.column(0).add_sub_column(track, nullptr);
        track->adopt_frame_count(40);
        // Edits on the sheet reach the manager through this recorder, which is what undo_is()
        // relies on.
        s.sheet.set_recorder(&recorder);
        current() = s.root->inq_key_selection();
        // The lambda looks up current() at each call and captures nothing, so the installed source
        // holds no pointer to this fixture.
        KeyCellTimingInspector_WIN32::install_selection_source([] { return current(); });
    }
    ~KeySheet() {
        KeyCellTimingInspector_WIN32::install_selection_source(nullptr);
        current() = nullptr;
        // Members are destroyed in reverse order, so the recorder goes before the sheet. The sheet
        // must let go of it first.
        s.sheet.set_recorder(nullptr);
    }
    static KeySelection*& current() {
        static KeySelection* one = nullptr;
        return one;
    }
    KeySelection& selection() { return *s.root->inq_key_selection(); }
    // Whether the step Undo would take back is named by the message.
    bool undo_is(const char* key) {
        // can_undo() fills step with the text of the next undo. Finding the message anywhere in
        // that text is enough, so extra words around it do not matter.
        QORMessage step(nullptr);
        return manager.can_undo(&step) &&
               std::string(step.text.c_str()).find(QORMessage(key).text.c_str()) != std::string::npos;
    }
    TestSheet s;
    SubColumn* track = nullptr;
    // Declared before the recorder, which is built on it.
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
};

// A portable timing back-end that counts its refreshes, over any selection.
struct CountingTiming : KeyCellTimingInspector_PBC {
    // Set directly by the tests, so the installed selection source plays no part in this back-end.
    KeySelection* selection = nullptr;
    int refreshes = 0;
    KeySelection* inq_selection() override { return selection; }
    void refresh() override { ++refreshes; }
    InspectorPage* inspector_page() override { return nullptr; }
    ControlResizer* page_resizer() override { return nullptr; }
};

}  // namespace

// The two bases hand their refresh the manager's list of their kind.
TEST(InspectorBases, InspectHandsTheListOfItsKind) {
    struct Columns : SubColumnInspector {
        // Starts with one null entry, so an empty list can only come from a refresh that really
        // ran.
        std::vector<SubColumn*> seen{nullptr};
        void refresh_page(const std::vector<SubColumn*>& items) override { seen = items; }
        InspectorPage* inspector_page() override { return nullptr; }
        ControlResizer* page_resizer() override { return nullptr; }
    } columns;
    struct Keys : KeyCellInspector {
        std::vector<KeyCell*> seen{nullptr};
        void refresh_page(const std::vector<KeyCell*>& items) override { seen = items; }
    } keys;
    // Static, because the lambdas below capture nothing and can still name a static local.
    static SubColumn track;
    static KeyCell* key = nullptr;
    key = track.make_key_at(3);
    columns.inspect();
    EXPECT_TRUE(columns.seen.empty()) << "nothing installed is an empty list";
    install_inspected_subcolumns([] { return std::vector<SubColumn*>{&track}; });
    install_inspected_key_cells([] { return std::vector<KeyCell*>{key}; });
    columns.inspect();
    keys.inspect();
    EXPECT_EQ(columns.seen, std::vector<SubColumn*>{&track});
    EXPECT_EQ(keys.seen, std::vector<KeyCell*>{key});
    EXPECT_EQ(columns.item_kind(), QORString("Column"));
    EXPECT_EQ(keys.item_kind(), QORString("Key"));
    // Both sources refer to this test's data, so they are removed before other tests run.
    install_inspected_subcolumns(nullptr);
    install_inspected_key_cells(nullptr);

    CountingTiming timing;
    timing.inspect();
    EXPECT_EQ(timing.refreshes, 0) << "the portable part's inspect does nothing";
    EXPECT_EQ(timing.item_kind(), QORString("Timing"));
}

// The sampling and in-between settings: what reaches the keys and when the
// page is refreshed, with the report of an unknown tag.
TEST(KeyCellTimingInspector, SamplesAndInbetweenKindEdgeCases) {
    KeySheet k;
    KeyCell* a = key_at(*k.track, 1, kKeyHold, 4);
    KeyCell* b = key_at(*k.track, 6, kKeyHold, 7);
    CountingTiming timing;
    // Rows follow on from each other, since the keys keep their sampling between them: without a
    // selection the third row refreshes once yet still finds 1, and the fourth then sets 2. Counts
    // of 0 and -1 cause no refresh at all.
    const struct {
        bool with_selection;
        int n;
        int refreshes;
        int step;  // the sampling the keys then have
    } samples[] = {
        {true, 0, 0, 1}, {true, -1, 0, 1}, {false, 2, 1, 1}, {true, 2, 1, 2}, {true, 4, 1, 4},
    };
    k.selection().add(a);
    k.selection().add(b);
    for (const auto& c : samples) {
        timing.selection = c.with_selection ? &k.selection() : nullptr;
        timing.refreshes = 0;
        timing.set_samples(c.n);
        EXPECT_EQ(timing.refreshes, c.refreshes) << c.n;
        // Read from the sheet's own selection, because timing.selection is null in the third row.
        EXPECT_EQ(k.selection().common_samples(), c.step) << c.n;
    }
    EXPECT_TRUE(k.undo_is("xsheet/UndoChangeSampleRate"));

    timing.selection = &k.selection();
    {
        CapturedErrors errors;
        timing.set_inbetween_kind(7);
        EXPECT_EQ(errors.text.str(),
                  "kaldra/xsheet/ui/src/KeyCellTimingInspector_PBC(56): Unrecognised tag setting inbetween state.\n");
    }
    // Tag 7 still reaches the selection as mode 3, which leaves the keys' modes as they were.
    EXPECT_EQ(a->mode(), kKeyHold);
    EXPECT_EQ(b->mode(), kKeyHold);
    // The order makes each row a real change: the keys start on hold, go to their own frame, then
    // to in-between, and back to hold.
    const struct {
        int tag, mode;
    } kinds[] = {{3, kKeyOwnFrame}, {1, kKeyInterpolate}, {2, kKeyHold}};
    for (const auto& c : kinds) {
        timing.set_inbetween_kind(c.tag);
        EXPECT_EQ(a->mode(), c.mode) << c.tag;
        EXPECT_EQ(b->mode(), c.mode) << c.tag;
        EXPECT_TRUE(k.undo_is("xsheet/UndoInterpChange")) << c.tag;
    }
}

namespace {

// A timing back-end of either form over a sheet of keys, its page's controls by id.
struct TimingPage : KeySheet {
    // The KeySheet base is built before the back-end and destroyed after it, so the selection
    // source is in place for the back-end's whole life.
    explicit TimingPage(bool with_canvas) : backend(with_canvas) {}
    MFCKeyCellTimingInspector& page() { return backend.page(); }
    QAbstractButton* button(int id) { return page().control_as<QAbstractButton>(id); }
    QComboBox* presets() { return page().control_as<QComboBox>(MFCKeyCellTimingInspector::kPresets); }
    KeyCellTimingInspector_WIN32 backend;
};

// The curve a preset code makes, read at a few points.
std::vector<double> shape(const Fairing& f) {
    std::vector<double> ys;
    // The ends are left out because end points stay at the square's corners and would not tell two
    // curves apart.
    for (double x : {0.2, 0.4, 0.6, 0.8}) ys.push_back(f.inq_y(x));
    return ys;
}

// Shapes are compared exactly, so a key's curve of length 6 must read just as this one of length 4
// does for the same preset.
std::vector<double> preset_shape(int code) {
    Fairing f(4);
    f.set_preset(code);
    return shape(f);
}

}  // namespace

// Each item of the library sends its code to the graph, which puts the curve
// on every selected in-between key as one undo step; the list then shows
// its title again, and the title itself does nothing.
TEST(TimingPage, PresetLibrarySendsEachCodeThenShowsTheTitle) {
    TimingPage t(true);
    KeyCell* a = key_at(*t.track, 1, kKeyInterpolate, 4);
    KeyCell* b = key_at(*t.track, 8, kKeyInterpolate, 6);
    t.selection().add(a);
    t.selection().add(b);
    // The keys were added after the page was built, and nothing tells it of that. This refresh
    // gives the canvas the common curve, without which the presets would do nothing.
    t.backend.refresh();
    ASSERT_TRUE(t.presets()->isEnabled()) << "a curve to edit";
    // The codes are written out here and not read from the page's table, so a mix-up there, such
    // as Slowout 3 with Slowin 2, makes the test fail.
    const struct {
        const char* text;
        int code;
    } items[] = {{"Linear", 1},
                 {"Slowout", 3},
                 {"Slowin", 2},
                 {"Slowout  Slowin", 4},
                 {"Slowout to Linear", 5},
                 {"Linear to Slowin", 6},
                 {"Slowout flat Slowin", 7}};
    for (const auto& item : items) {
        const int index = t.presets()->findText(item.text);
        // findText() gives -1 for a missing text, and index 0 is the title, so only a value above
        // 0 is a usable item.
        ASSERT_GT(index, 0) << item.text;
        EXPECT_EQ(MFCKeyCellTimingInspector::preset_code(index), item.code);
        // The whole round runs inside this call: the index signal reaches preset_chosen(), the
        // canvas changes the curve and reports, apply_curve() hands it to the keys, and the list
        // goes back to its title.
        t.presets()->setCurrentIndex(index);
        EXPECT_EQ(shape(*a->fairing()), preset_shape(item.code)) << item.text;
        EXPECT_EQ(shape(*b->fairing()), preset_shape(item.code)) << item.text;
        EXPECT_TRUE(t.undo_is("xsheet/UndoChangeTiming")) << item.text;
        EXPECT_EQ(t.presets()->currentIndex(), 0) << item.text << ": the title again";
        EXPECT_EQ(t.page().preset_index, 0);
    }
    TimingGraphCanvas& canvas = *t.backend.graph_canvas();
    for (const char* panel : {"Oscillate Panel ...", "Ease Panel ..."}) {
        // The counter only grows, so each panel is checked against the value just before its own
        // request.
        const int opened = canvas.panels_opened();
        t.presets()->setCurrentIndex(t.presets()->findText(panel));
        EXPECT_EQ(canvas.panels_opened(), opened + 1) << panel;
        EXPECT_EQ(t.presets()->currentIndex(), 0);
    }
    t.manager.undo();
    const std::vector<double> before = shape(*a->fairing());
    // After the undo a step is waiting to be redone. A new edit would normally drop it, so an
    // unchanged can_redo() is a second sign that nothing was edited.
    const bool redo = t.manager.can_redo();
    t.presets()->setCurrentIndex(0);
    EXPECT_EQ(shape(*a->fairing()), before) << "the title sends nothing";
    EXPECT_EQ(t.manager.can_redo(), redo);
    // The title, seven curves and two panels fill indexes 0 to 9, so 10 is the first one outside
    // the table.
    EXPECT_EQ(MFCKeyCellTimingInspector::preset_code(10), 255);
    EXPECT_EQ(MFCKeyCellTimingInspector::preset_code(-1), 255);
}

// The radios set the keys, each click one undo step, and show the result.
TEST(TimingPage, RadiosSetTheKeysAndShowTheirCommonState) {
    TimingPage t(true);
    KeyCell* a = key_at(*t.track, 1, kKeyInterpolate, 4);
    KeyCell* b = key_at(*t.track, 8, kKeyOwnFrame, 6);
    t.selection().add(a);
    t.selection().add(b);
    t.backend.refresh();
    // 3130, 3131 and 3132 are Blank, Hold and Inbetween, in the order of inbetween_choice 0 to 2.
    // One key is in-between and the other on its own frame, so the choice is -1.
    for (int id : {3130, 3131, 3132}) EXPECT_FALSE(t.button(id)->isChecked()) << id << ": mixed modes show none";
    EXPECT_TRUE(t.button(3132)->isEnabled());

    // Hold is button 1, so it sends kind 3 - 1 = 2, which set_inbetween_kind() turns into mode 1,
    // hold.
    t.button(3131)->click();
    EXPECT_EQ(a->mode(), kKeyHold);
    EXPECT_EQ(b->mode(), kKeyHold);
    EXPECT_TRUE(t.undo_is("xsheet/UndoInterpChange"));
    EXPECT_TRUE(t.button(3131)->isChecked());
    EXPECT_EQ(t.page().inbetween_choice, 1);
    t.manager.undo();
    EXPECT_EQ(a->mode(), kKeyInterpolate) << "one step for both keys";
    EXPECT_EQ(b->mode(), kKeyOwnFrame);

    // 3133 is the 1's button and 3134 the 2's; as button 1 of its row the latter sends a sampling
    // of 1 + 1 = 2.
    t.button(3134)->click();
    EXPECT_EQ(t.selection().common_samples(), 2);
    EXPECT_TRUE(t.undo_is("xsheet/UndoChangeSampleRate"));
    EXPECT_TRUE(t.button(3134)->isChecked());
    EXPECT_FALSE(t.button(3133)->isChecked());
}

// Dragging a handle of the graph, Flip, Copy and Paste edit the keys' curve.
TEST(TimingPage, GraphEditsReachTheInbetweenKeys) {
    TimingPage t(true);
    KeyCell* a = key_at(*t.track, 1, kKeyInterpolate, 4);
    KeyCell* held = key_at(*t.track, 8, kKeyHold, 6);
    t.selection().add(a);
    t.selection().add(held);
    t.backend.refresh();
    TimingGraphCanvas& canvas = *t.backend.graph_canvas();
    ASSERT_NE(canvas.curve(), nullptr);
    const std::vector<double> linear = shape(*a->fairing());
    // Taken before the drag as the yardstick for the held key, which is selected too but must keep
    // its own curve.
    const std::vector<double> held_shape = shape(*held->fairing());
    // Kind 2 is the out handle of point 0. The end point itself cannot be moved, but its handles
    // can, and pulling this one to 0.7, 0 bends the start of the curve.
    canvas.drag(0, 2, 0.7, 0.0);
    EXPECT_NE(shape(*a->fairing()), linear);
    EXPECT_EQ(shape(*held->fairing()), held_shape) << "only in-between keys take the curve";
    EXPECT_TRUE(t.undo_is("xsheet/UndoChangeTiming"));
    const std::vector<double> dragged = shape(*a->fairing());

    // The copy is taken after the drag and before the flip, so pasting has to bring back the
    // dragged shape, neither the flipped nor the first one.
    t.button(3139)->click();  // Copy
    t.button(3138)->click();  // Flip
    EXPECT_NE(shape(*a->fairing()), dragged);
    t.button(3140)->click();  // Paste
    EXPECT_EQ(shape(*a->fairing()), dragged);
}

// The form without a graph: only Blank and Hold stay usable, and the graph's
// buttons do nothing even when pressed.
TEST(TimingPage, WithoutAGraphOnlyBlankAndHoldRemain) {
    TimingPage t(false);
    KeyCell* a = key_at(*t.track, 1, kKeyInterpolate, 4);
    t.selection().add(a);
    t.backend.refresh();
    EXPECT_EQ(t.backend.graph_canvas(), nullptr);
    // These are the samples and graph controls that on_set_active() hides. The in-between radio,
    // 3132, is not among them: it stays in view and is merely disabled.
    for (int id : {3133, 3134, 3135, 3136, 3137, 3138, 3139, 3140, 3151, 3153, 1042})
        EXPECT_TRUE(t.page().control(id)->isHidden()) << id;
    EXPECT_FALSE(t.button(3132)->isEnabled()) << "in-between needs a curve";
    EXPECT_TRUE(t.button(3130)->isEnabled());
    EXPECT_TRUE(t.button(3131)->isEnabled());
    // refresh() does not touch samples_choice when there is no canvas, so it keeps its starting
    // value.
    EXPECT_EQ(t.page().samples_choice, -1);
    const std::vector<double> before = shape(*a->fairing());
    // click() works on a hidden button as long as it is enabled, so the handlers do run here and
    // stop at the missing canvas.
    for (int id : {3137, 3138, 3139, 3140}) t.button(id)->click();
    t.presets()->setCurrentIndex(2);
    EXPECT_EQ(shape(*a->fairing()), before);
    EXPECT_FALSE(t.manager.can_undo());
    // Blank is button 0 and sends kind 3, which becomes mode 2 and puts the key on its own frame.
    t.button(3130)->click();
    EXPECT_EQ(a->mode(), kKeyOwnFrame);
}

namespace {

// A node with a column of its own and nothing to render.
struct ColumnNode : XSNode {
    // These overrides just make the class concrete; the test uses nothing but a node's column and
    // its disabled flag.
    int type_id() const override { return 0; }
    CNodeOp* make_op(int) override { return nullptr; }
};

std::vector<SubColumn*>& node_columns() {
    // Held in a static so that the source lambda, which captures nothing, sees whatever list the
    // current case has put in.
    static std::vector<SubColumn*> list;
    return list;
}

}  // namespace

// The "Node" page shows the common disabled flag of the inspected node
// columns (neither button for none or a mix) and its buttons set every one.
TEST(NodePage, ShowsAndSetsTheCommonDisabledFlag) {
    // A UI of this test's own, apart from the shared instance(), so its buttons start in a fresh
    // state.
    PlainNodeColumnUI ui;
    auto* enabled = ui.page().control_as<QAbstractButton>(MFCNodeColumnInspector::kEnabled);
    auto* disabled = ui.page().control_as<QAbstractButton>(MFCNodeColumnInspector::kDisabled);
    ColumnNode a, b, c;
    install_inspected_columns([] { return node_columns(); });
    // Each row gives the columns, whether a and b are disabled, and which button is then marked.
    // The second row is the mix, with a off and b on, and marks neither; the last inspects a
    // alone, so b plays no part.
    const struct {
        std::vector<SubColumn*> columns;
        bool a_off, b_off;
        bool enabled_marked, disabled_marked;
    } cases[] = {
        {{}, false, false, false, false},
        {{a.column(), b.column()}, true, false, false, false},
        {{a.column(), b.column()}, false, false, true, false},
        {{a.column()}, true, false, false, true},
    };
    for (const auto& k : cases) {
        node_columns() = k.columns;
        a.set_disabled(k.a_off);
        b.set_disabled(k.b_off);
        // Setting a node's flag does not tell the page, so it has to be inspected again for every
        // case.
        ui.inspect();
        EXPECT_EQ(enabled->isChecked(), k.enabled_marked) << k.columns.size() << " columns";
        EXPECT_EQ(disabled->isChecked(), k.disabled_marked) << k.columns.size() << " columns";
    }
    // No inspect() follows this change. The click alone must write the flag to all three nodes,
    // from a mixed start, and bring the buttons up to date.
    node_columns() = {a.column(), b.column(), c.column()};
    a.set_disabled(false);
    b.set_disabled(true);
    disabled->click();
    EXPECT_TRUE(a.disabled() && b.disabled() && c.disabled());
    EXPECT_TRUE(disabled->isChecked());
    EXPECT_FALSE(enabled->isChecked());
    enabled->click();
    EXPECT_FALSE(a.disabled() || b.disabled() || c.disabled());
    EXPECT_TRUE(enabled->isChecked());
    // The list points to columns of nodes that are local to this test, so the source and the list
    // are both emptied before the nodes go.
    install_inspected_columns(nullptr);
    node_columns().clear();
}

// A node class without a column UI of its own gets the plain page; one with
// its own gets that instead.
TEST(NodePage, PlainNodesGetThePageOthersTheirOwn) {
    PlainNodeColumnUI::register_ui();
    EXPECT_EQ(make_node_column_ui(QORString("XSNode")), &PlainNodeColumnUI::instance());
    // The manager is given the addresses of these descriptors; being static, they stay valid for
    // the rest of the run.
    static ClassDescriptor with_ui("TestNodeWithUI", "XSNode", nullptr, 1, nullptr);
    static ClassDescriptor without("TestNodeWithoutUI", "XSNode", nullptr, 1, nullptr);
    ClassManager::instance()->add(&with_ui);
    ClassManager::instance()->add(&without);
    // Static so that the factory below can return its address without capturing anything.
    static XSNodeColumnUI own;
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &own; }),
                            QORString("TestNodeWithUI"));
    EXPECT_EQ(make_node_column_ui(QORString("TestNodeWithUI")), &own);
    // Nothing is registered under this name, so the lookup has to go on to its parent, XSNode,
    // which register_ui() has entered.
    EXPECT_EQ(make_node_column_ui(QORString("TestNodeWithoutUI")), &PlainNodeColumnUI::instance())
        << "through its base class";
    EXPECT_EQ(PlainNodeColumnUI::instance().item_kind(), QORString("Column"));
}
