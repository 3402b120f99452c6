// The shell's hooks for windows that later libraries provide: the new-scene
// template's two halves, the timing commands on the sheet window's grid, the
// node panel, and the key and node-handle pages of the inspector manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CNodeCamera.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeRostrum.h"
#include "Column.h"
#include "InspectorManager.h"
#include "InspectorPage.h"
#include "InspectorWindow.h"
#include "KaldraApp.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "KeyCellView.h"
#include "NodePanelSeam.h"
#include "NotesSubColumn.h"
#include "PropertySheetWidget.h"
#include "QORScene.h"
#include "QtTestEnv.h"
#include "SceneWindowSet.h"
#include "SubColumnView.h"
#include "XSheet.h"

namespace {

// Drives the application through command codes and checks what reaches fakes of the sheet grid,
// the node panel, the key pages and the node handles. The fakes go in through process-wide hooks,
// so each test or fixture installs them before the command that needs them and takes them out
// again before they are destroyed. Command 106 makes the scene and its window set, which the
// timing commands and the inspector manager work on. In the inspector tests a selection is written
// to shared state, the manager is marked dirty and updated, and the result is read back from the
// one inspector window.
class SeamApp : public KaldraApp {
public:
    using KaldraApp::KaldraApp;
};

// What the fake grid was asked to do.
struct GridLog {
    // Stays null unless an action came in the column form.
    SubColumnView* column_view = nullptr;
    // One list for each form, so a test can check that a command reached one of them once and the
    // other not at all.
    std::vector<TimingAction> column, selection;
};

// Answers with whatever the test last put in its fields and writes each action to a log it does
// not own.
class FakeGrid : public XSheetGrid {
public:
    explicit FakeGrid(GridLog& log) : log_(log) {}
    SubColumnView* view = nullptr;
    bool cells = false;
    SubColumnView* selection_sub_column_view() override { return view; }
    // The view asked about is ignored: the flag holds for whichever view is passed.
    bool has_selected_cells(SubColumnView*) override { return cells; }
    void apply_to_column(SubColumnView* v, const TimingAction& a) override {
        log_.column_view = v;
        log_.column.push_back(a);
    }
    void apply_to_selection(const TimingAction& a) override { log_.selection.push_back(a); }

private:
    // A reference, so assigning a fresh GridLog to the fixture's log empties it without touching
    // the grid.
    GridLog& log_;
};

// The sheet window the fixture installs: its grid, and the key selection.
struct SheetState {
    // Declared before the grid, which refers to it, so the grid is destroyed first.
    GridLog log;
    std::unique_ptr<FakeGrid> grid;
    std::vector<KeyItem> keys;
};
// The window maker's lambda captures nothing, so the windows it makes find the fixture's state
// through this pointer. It is null outside a SeamTest.
SheetState* sheet_state = nullptr;

// Keeps no state of its own: each call reads the fixture's, so a test can change the grid's
// answers or the keys after the window was made.
class FakeSheetWindow : public XSheetWindowSeam {
public:
    // The null check matters at teardown: the fixture clears the pointer in its destructor body,
    // while app is destroyed only after that.
    XSheetGrid* grid() override { return sheet_state ? sheet_state->grid.get() : nullptr; }
    std::vector<KeyItem> select_key_headers() override { return sheet_state ? sheet_state->keys : std::vector<KeyItem>{}; }
};

// Puts the fake sheet window in place before the test body runs, so the window set that command
// 106 makes gets a grid.
struct SeamTest : ::testing::Test {
    SeamApp app;
    SheetState sheet;
    SeamTest() {
        sheet.grid = std::make_unique<FakeGrid>(sheet.log);
        sheet_state = &sheet;
        set_xsheet_window_maker([](SceneWindowSet&) -> XSheetWindowSeam* { return new FakeSheetWindow; });
    }
    ~SeamTest() override {
        // The maker outlives the fixture unless it is removed, and tests without the fixture count
        // on having no sheet grid.
        set_xsheet_window_maker(nullptr);
        sheet_state = nullptr;
    }
};

// Calls the two halves of the template directly on a bare scene; no application is needed.
TEST(SceneTemplate, FillsTheSheetAndTheGraph) {
    QORScene scene;
    SceneController::fill_new_xsheet(scene.xsheet());
    const QORLinkedList& columns = scene.xsheet()->tracks();
    // With exactly two columns, head and tail below cover the whole list.
    ASSERT_EQ(columns.count(), 2);
    auto* fr = static_cast<Column*>(columns.head()->object());
    auto* action = static_cast<Column*>(columns.tail()->object());
    ASSERT_NE(fr->name(), nullptr);
    EXPECT_STREQ(fr->name()->c_str(), "FR");
    ASSERT_NE(action->name(), nullptr);
    EXPECT_STREQ(action->name()->c_str(), "Action");
    EXPECT_EQ(fr->track_count(), 1);
    auto* fr_track = static_cast<SubColumn*>(fr->tracks().head()->object());
    ASSERT_NE(fr_track->name(), nullptr);
    EXPECT_STREQ(fr_track->name()->c_str(), "FR");
    EXPECT_EQ(fr_track->frame_count(), scene.xsheet()->frame_count());
    // The list holds plain objects, hence the step down to SubColumn first; the dynamic_cast is
    // what proves that the track is a notes track.
    EXPECT_NE(dynamic_cast<NotesSubColumn*>(static_cast<SubColumn*>(action->tracks().head()->object())), nullptr);

    CNodeGraph* graph = scene.graph();
    SceneController::fill_new_graph(graph);
    auto* rostrum = dynamic_cast<CNodeRostrum*>(graph->output_node());
    ASSERT_NE(rostrum, nullptr);
    CNodeChannel* in = rostrum->input_channel(0);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->connection_count(), 1);
    CNodeCamera* camera = nullptr;
    // Looks through the whole node list by type, since the camera's place in it is not fixed here.
    // With several cameras the last one would be taken.
    ListWalker w(graph->nodes());
    while (w.next() != nullptr)
        if (auto* c = dynamic_cast<CNodeCamera*>(static_cast<CNode*>(w.current()))) camera = c;
    ASSERT_NE(camera, nullptr);
    // Both channels must hold the very same connection, which shows that the camera feeds the
    // rostrum's first input.
    EXPECT_EQ(camera->output_channel(0)->connection(0), in->connection(0));
    // The camera starts two of its own heights along negative y: a height of 10 would give y =
    // -20.
    EXPECT_DOUBLE_EQ(camera->position().y, -2 * camera->get_height());
    EXPECT_DOUBLE_EQ(camera->position().x, 0.0);

    // Nothing to fill: no crash.
    SceneController::fill_new_xsheet(nullptr);
    SceneController::fill_new_graph(nullptr);
}

// Sends the timing codes in two states, first with no scene, then with a scene whose window set
// has no grid. Neither may crash, and the second must leave the scene unmodified.
TEST(TimingCommand, WithoutASheetGridDoesNothing) {
    SeamApp app;
    for (int code = 350; code <= 359; ++code) app.do_command(code);  // no scene
    app.do_command(106);
    EXPECT_EQ(app.scene_window_set()->xsheet_grid(), nullptr);
    EXPECT_EQ(app.scene_window_set()->xsheet_view(), nullptr);
    for (int code = 350; code <= 359; ++code) {
        app.do_command(code);
        EXPECT_FALSE(app.command_enabled(code)) << code;
    }
    EXPECT_FALSE(app.current_scene()->is_modified());
}

// Runs ten codes under three kinds of selection, thirty commands in all, and checks the form, the
// operation and the step of each.
TEST_F(SeamTest, TimingCodesPickTheColumnOrTheCellForm) {
    app.do_command(106);
    ASSERT_NE(app.scene_window_set()->xsheet_grid(), nullptr);
    // Made without a sub-column: the fake grid only hands out its address, and the log is compared
    // with that address.
    SubColumnView view(nullptr);
    using Op = TimingOperation;
    struct Case {
        int code;
        Op op;
        int step;
    };
    // The step is not simply the code minus 350: codes 351 to 354 give 1 to 4, but 355 gives 8.
    // Operations other than kRetimeOn carry 0.
    const Case cases[] = {{350, Op::kAutoRetime, 0}, {351, Op::kRetimeOn, 1}, {352, Op::kRetimeOn, 2},
                          {353, Op::kRetimeOn, 3},   {354, Op::kRetimeOn, 4}, {355, Op::kRetimeOn, 8},
                          {356, Op::kReverse, 0},    {357, Op::kRandomise, 0}, {358, Op::kRepeatOnce, 0},
                          {359, Op::kRepeatToEnd, 0}};
    // Forms: only the header selected in a view; a cell selected in it; no view at all.
    struct Form {
        SubColumnView* view;
        bool cells;
        bool column;
    };
    // The column form needs both a view and no selected cell in it. Without a view the selection
    // form is used, even though no cell is reported.
    for (const Form form : {Form{&view, false, true}, Form{&view, true, false}, Form{nullptr, false, false}}) {
        for (const Case& c : cases) {
            // Emptied before each command, so the size of 1 checked below counts this command
            // alone.
            sheet.log = GridLog{};
            sheet.grid->view = form.view;
            sheet.grid->cells = form.cells;
            app.do_command(c.code);
            const TimingAction want{c.op, c.step, form.column};
            const auto& done = form.column ? sheet.log.column : sheet.log.selection;
            const auto& other = form.column ? sheet.log.selection : sheet.log.column;
            ASSERT_EQ(done.size(), 1u) << c.code << " column form " << form.column;
            EXPECT_EQ(done[0], want) << c.code;
            EXPECT_TRUE(other.empty()) << c.code;
            if (form.column) {
                EXPECT_EQ(sheet.log.column_view, &view);
            }
        }
    }
    // The codes just outside the range, 349 and 360, must be refused.
    TimingAction a;
    EXPECT_FALSE(SceneController::timing_action(349, true, a));
    EXPECT_FALSE(SceneController::timing_action(360, false, a));
}

// Building clears the mark, so a second build happens only after a test sets it again. The
// counters tell building and coming to the front apart.
class FakePanel : public NodePanelSeam {
public:
    bool marked = true;
    int builds = 0, fronts = 0;
    QORWindow* w = nullptr;
    bool library_needs_build() const override { return marked; }
    void build_library() override {
        ++builds;
        marked = false;
    }
    QORWindow* window() override { return w; }
    void to_front() override { ++fronts; }
};

// The panel is a local installed in a process-wide hook, so the test removes it before it goes out
// of scope.
TEST(NodePanel, BuildsAMarkedLibraryOnceAndComesToTheFront) {
    SeamApp app;
    EXPECT_EQ(app.node_panel(), nullptr);
    app.do_command(204);  // nothing installed: nothing happens

    FakePanel panel;
    install_node_panel(&panel);
    app.do_command(106);  // a new scene readies the panel
    EXPECT_EQ(panel.builds, 1);
    EXPECT_EQ(panel.fronts, 0);
    // No window yet: not brought to the front.
    app.do_command(204);
    EXPECT_EQ(panel.fronts, 0);
    auto* window = reinterpret_cast<QORWindow*>(&panel);  // never dereferenced
    panel.w = window;
    // Marked again with a window present, so one command both builds (1 to 2) and brings to the
    // front (0 to 1).
    panel.marked = true;
    app.do_command(204);
    EXPECT_EQ(panel.builds, 2);
    EXPECT_EQ(panel.fronts, 1);
    app.do_command(204);
    EXPECT_EQ(panel.builds, 2) << "the mark was cleared";
    EXPECT_EQ(panel.fronts, 2);
    EXPECT_TRUE(app.command_enabled(204)) << "a panel installed: Tools > Node Panel is on";
    // Removing the panel also turns the command off again.
    install_node_panel(nullptr);
    EXPECT_FALSE(app.command_enabled(204));
}

// Pages of the sub-column views by view: key page (null for none) and timing page.
class FakeKeyPages : public KeyTypePages {
public:
    // Searched from the front by view address; a view that is not listed has no key page.
    std::vector<std::pair<SubColumnView*, InspectorPage*>> keys;
    MessagePage timing{QORString("seam timing")};  // the cells' own back-end comes first
    InspectorPage* key_page(SubColumnView* v) override {
        for (auto& [view, page] : keys)
            if (view == v) return page;
        return nullptr;
    }
    InspectorPage* timing_page(SubColumnView*) override { return &timing; }
};

// The titles of the shown pages; the key cells' own timing back-end's page reads "timing".
std::vector<std::string> shown_pages() {
    std::vector<std::string> out;
    InspectorWindow& w = inspector_window();
    // The cells' own timing page is recognised by address, so the result does not depend on its
    // title.
    InspectorPage* timing = shared_timing_inspector(true).inspector_page();
    for (int i = 0; i < w.page_count(); ++i)
        out.push_back(w.page_at(i) == timing ? "timing" : w.page_at(i)->title().c_str());
    return out;
}

// Adds key pages to the sheet fixture. Its pages are destroyed before the inherited app.
struct KeyPageTest : SeamTest {
    FakeKeyPages pages;
    MessagePage key_a{QORString("key A")}, key_b{QORString("key B")};
    NotesSubColumn track_a, track_b;
    // view_plain shares track_a with view_a, so keys in these two views count as a single column.
    SubColumnView view_a{&track_a}, view_b{&track_b}, view_plain{&track_a};
    KeyCellView k1{nullptr}, k2{nullptr}, k3{nullptr};
    KeyPageTest() {
        // view_plain is left out on purpose: it is the view without a key page.
        pages.keys = {{&view_a, &key_a}, {&view_b, &key_b}};
        InspectorManager::install_key_pages(&pages);
        app.do_command(106);
    }
    ~KeyPageTest() override { InspectorManager::install_key_pages(nullptr); }
    // Needs the window set, which the constructor makes with command 106.
    InspectorManager& manager() { return *app.scene_window_set()->inspector_manager(); }
    // Changing the keys tells the manager nothing, so it is marked dirty before the update. While
    // a drawing update is open, the update leaves the old pages and the mark in place.
    void select(std::vector<KeyItem> keys) {
        sheet.keys = std::move(keys);
        manager().mark_dirty();
        manager().update();
    }
};

TEST_F(KeyPageTest, KeySelectionsGiveTimingKeyAndColumnPages) {
    struct Case {
        const char* what;
        std::vector<KeyItem> keys;
        std::vector<std::string> pages;
        int kind;
        std::size_t columns;
    };
    // The kind is 12 for one type with a key page, 8 for one type without, and 4 for mixed types.
    // The last case has two keys but one column, because both views show track_a.
    const Case cases[] = {
        {"same type with a key page", {{&k1, &view_a}, {&k2, &view_a}},
         {"timing", "key A", "No column inspector defined"}, 12, 1},
        {"same type without a key page", {{&k1, &view_plain}},
         {"timing", "No key inspector available", "No column inspector defined"}, 8, 1},
        {"two key types", {{&k1, &view_a}, {&k2, &view_b}},
         {"Multiple Key types selected", "No column inspector defined"}, 4, 2},
        {"a key type and none", {{&k1, &view_a}, {&k3, &view_plain}},
         {"Multiple Key types selected", "No column inspector defined"}, 4, 1},
    };
    // All cases share one window, so each selection must also replace the pages of the case
    // before.
    for (const Case& c : cases) {
        select(c.keys);
        EXPECT_EQ(shown_pages(), c.pages) << c.what;
        EXPECT_EQ(manager().page_kind(), c.kind) << c.what;
        EXPECT_EQ(manager().key_list().size(), c.keys.size()) << c.what;
        EXPECT_EQ(manager().column_list().size(), c.columns) << c.what << ": each sub-column once";
        EXPECT_FALSE(manager().dirty());
    }
    select({});
    EXPECT_TRUE(shown_pages().empty()) << "nothing selected: the pages go";
    EXPECT_TRUE(manager().key_list().empty());
}

TEST_F(KeyPageTest, ADrawingUpdatePostponesTheChoice) {
    app.initialise();  // the application the manager asks
    select({{&k1, &view_a}});
    ASSERT_EQ(shown_pages().size(), 3u);
    app.begin_drawing_update(nullptr);
    // Mixed types would give two pages, so a count that stays at three shows that the choice was
    // put off.
    select({{&k1, &view_a}, {&k2, &view_b}});
    EXPECT_TRUE(manager().dirty());
    EXPECT_EQ(shown_pages().size(), 3u);
    app.end_drawing_update();
    manager().update();
    EXPECT_EQ(shown_pages()[0], "Multiple Key types selected");
}

class FakeHandles : public NodeHandleSelection {
public:
    std::vector<Pages> handles;
    KeyItem key;
    std::vector<Pages> selected_handles() override { return handles; }
    KeyItem current_key() override { return key; }
};

// Checks the order of handle pages, the removal of duplicates, and how the current key adds its
// pages to them.
TEST_F(KeyPageTest, NodeHandlePagesComeFirstSecondPagesAhead) {
    FakeHandles handles;
    InspectorManager::install_node_handles(&handles);
    MessagePage a1{QORString("A1")}, a2{QORString("A2")}, b1{QORString("B1")}, b2{QORString("B2")};
    // Each pair is a first and a second page. The second pages B1, B2, null, B1 reduce to B1, B2
    // and the first pages A1, A1, A2, A2 to A1, A2; the second ones are shown ahead.
    handles.handles = {{&a1, &b1}, {&a1, &b2}, {&a2, nullptr}, {&a2, &b1}};
    select({{&k2, &view_b}});  // the handles win over the sheet's keys
    EXPECT_EQ(shown_pages(), (std::vector<std::string>{"B1", "B2", "A1", "A2"}));
    EXPECT_EQ(manager().page_kind(), 3);
    EXPECT_TRUE(manager().key_list().empty());

    // The sheet's selection is empty from here on, so the key pages can only come from this
    // current key.
    handles.key = {&k1, &view_a};
    select({});
    EXPECT_EQ(shown_pages(),
              (std::vector<std::string>{"B1", "B2", "A1", "A2", "timing", "key A", "No column inspector defined"}));
    // The kinds combine as bits: 3 for the handles and 12 for a key with a key page give 15.
    EXPECT_EQ(manager().page_kind(), 3 | 12);

    handles.handles.clear();
    select({});
    EXPECT_TRUE(shown_pages().empty()) << "no handles shown: the current key does not count";
    InspectorManager::install_node_handles(nullptr);
}


// More distinct node-handle pages than the inspector holds: the first ones
// are shown, the rest left out, and nothing is written past the page arrays.
TEST_F(KeyPageTest, MoreNodeHandlePagesThanFitAreLeftOut) {
    FakeHandles handles;
    InspectorManager::install_node_handles(&handles);
    std::vector<std::unique_ptr<MessagePage>> pages;
    // Twenty-five distinct pages against room for twenty: P0 to P19 are shown, P20 to P24 dropped.
    for (int i = 0; i < 25; ++i) {
        pages.push_back(std::make_unique<MessagePage>(QORString(("P" + std::to_string(i)).c_str())));
        handles.handles.push_back({pages.back().get(), nullptr});
    }
    select({});
    const std::vector<std::string> shown = shown_pages();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(InspectorManager::kMaxPages));
    EXPECT_EQ(shown.front(), "P0");
    EXPECT_EQ(shown.back(), "P19");
    EXPECT_EQ(manager().shown_count(), InspectorManager::kMaxPages);
    // Chosen again, the same twenty stay.
    select({});
    EXPECT_EQ(shown_pages(), shown);
    handles.handles.clear();  // the pages leave the window before they go
    select({});
    InspectorManager::install_node_handles(nullptr);
}

// The tab the user picked is opened again when a selection of the same kind
// comes back, whatever was shown in between.
TEST_F(KeyPageTest, ASelectionOfTheSameKindReopensTheTabLastPicked) {
    InspectorWindow& w = inspector_window();
    select({{&k1, &view_a}});  // Timing, Key, Column: kind 12
    ASSERT_EQ(manager().page_kind(), 12);
    ASSERT_EQ(w.page_count(), 3);
    w.sheet()->setCurrentIndex(1);  // the user clicks "key A"
    // Reports the pick, which is then remembered under the kind on show, 12.
    w.page_changed(nullptr);
    EXPECT_EQ(manager().remembered_page(12), 1);
    // Nothing was picked for kind 4 in this test, so it opens at the first tab.
    select({{&k1, &view_a}, {&k2, &view_b}});  // mixed keys: kind 4
    ASSERT_EQ(manager().page_kind(), 4);
    EXPECT_EQ(w.current_index(), 0);
    // Another key than before, but the same kind: the tab is remembered by kind, not by key.
    select({{&k2, &view_a}});
    ASSERT_EQ(manager().page_kind(), 12);
    EXPECT_EQ(w.current_index(), 1);
    EXPECT_EQ(w.page_at(w.current_index())->title().c_str(), std::string("key A"));
    select({});  // the fixture's pages leave the window before they go
}
}  // namespace
