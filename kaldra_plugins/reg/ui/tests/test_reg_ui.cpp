// The registration inspectors and track views: the node page's rows, kinds
// and alerts, the key-cell page's links (and the page itself in a panel
// window), and the track's views.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CompositorTestSupport.h"
#include "FakeCellPainter.h"
#include "PanelFormWindow.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "RegColumn.h"
#include "RegKeyCellInspector.h"
#include "RegKeyCellPanel.h"
#include "RegLevelTracks.h"
#include "RegNodeColumnUI.h"
#include "RegNodePanel.h"
#include "RegPlugin.h"
#include "RegTrackViews.h"
#include "SampleSubColumn.h"
#include "XSheet.h"

namespace {

using testsupport::TestSource;

// The list lives in a function so that the plain function installed by UiScene can reach it
// without capturing anything.
std::vector<CNodeRegBase*>& nodes_shown() {
    static std::vector<CNodeRegBase*> nodes;
    return nodes;
}
std::vector<KeyCell*>& cells_shown() {
    static std::vector<KeyCell*> cells;
    return cells;
}

// Converted to standard strings so that a whole list can be compared in one expectation and
// printed when it fails.
std::vector<std::string> texts(const std::vector<QORString>& list) {
    std::vector<std::string> v;
    for (const QORString& s : list) v.emplace_back(s.c_str());
    return v;
}

// A registration node of type T in a sheet with an undo history, shown by both pages.
template <class T>
struct UiScene {
    // Members are built in the order they are declared, so manager exists before recorder and
    // alerts before saved_alerts, whatever the order written here.
    UiScene() : recorder(manager), saved_alerts(&alerts) {
        testsupport::register_test_data_types();
        reg_plugin_start_up();
        // This runs for every scene and also resets the key-cell inspector, so selections do not
        // carry over from an earlier test.
        reg_register_ui();
        graph.stop_type_checking();
        sheet.set_recorder(&recorder);
        unsigned char result = 1;
        node = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
        sheet.add_column(node->column(), nullptr);
        graph.add_node(node);
        nodes_shown() = {node};
        cells_shown().clear();
        // The function reads the list on each call, so a test can change nodes_shown() and just
        // refresh.
        RegNodeColumnUI::install_inspected_nodes([] { return nodes_shown(); });
        install_inspected_key_cells([] { return cells_shown(); });
    }
    // The UI objects outlive the scene, so whatever points at its nodes and cells is cleared here.
    // The recorder is taken off the sheet before the members are destroyed, and the shared node
    // page drops its row for the next test.
    ~UiScene() {
        RegNodeColumnUI::install_inspected_nodes(nullptr);
        install_inspected_key_cells(nullptr);
        nodes_shown().clear();
        cells_shown().clear();
        RegNodeColumnUI::instance().select(-1);
        sheet.set_recorder(nullptr);
    }
    // Channel 0 takes drawings, which come before the inputs of channel 1. The index of an input
    // is therefore not its order of creation: after A on 0 and B on 1, adding C on 0 gives A, C,
    // B.
    TestSource* input(const char* label, int channel) {
        auto* n = new TestSource();
        n->label = QORString(label);
        n->create_channels();
        graph.add_node(n);
        // The label is set before connecting, so the node finds a name as soon as the input
        // arrives.
        graph.connect(n->output_channel(0), node->input_channel(channel), true);
        return n;
    }

    ChangeManager manager{20};
    ChangeRecorder recorder;
    XSheet sheet;
    CNodeGraph graph;
    T* node;
    RecordingAlerts alerts;
    ScopedAlertHandler saved_alerts;
};

// A "Reg" node over ink-and-paint A (composited) and overlay B (not).
struct RegUi : UiScene<CNodeReg> {
    // Types and compositing flags are set explicitly, so the expected rows do not rest on the
    // node's defaults.
    RegUi() {
        input("A", 0);
        input("B", 1);
        node->change_input_type(0, kRegInkPaint);
        node->change_composite(0, true);
        node->change_input_type(1, kRegOverlay);
        node->change_composite(1, false);
    }
};

// Checks the row texts, the kinds offered for a drawing and for an overlay, and that inspecting
// two nodes empties the page.
TEST(RegNodePage, RowsNameEachInputWithItsKindAndCompositing) {
    RegUi s;
    RegNodeColumnUI& page = RegNodeColumnUI::instance();
    page.refresh();
    EXPECT_EQ(texts(page.rows()), (std::vector<std::string>{"A: Ink&Paint : [ON]", "B: OL : [OFF]"}));
    // There are two inputs, so index 2 is just past the end and gives an empty label instead of a
    // bad read.
    EXPECT_EQ(RegNodeColumnUI::input_label(s.node, 2), QORString(""));
    EXPECT_FALSE(page.combo_enabled()) << "no row selected";
    EXPECT_EQ(page.radio(), 0);

    const struct {
        int row;
        std::vector<std::string> entries;
        int selection;
    } cases[] = {
            {0, {"Ink & Paint", "BG Lines"}, 0},
            {1, {"OL", "FX"}, 0},
    };
    // Each row offers the two kinds of its own group, with the current kind, the first of the
    // pair, selected.
    for (const auto& c : cases) {
        page.select(c.row);
        EXPECT_TRUE(page.combo_enabled()) << c.row;
        EXPECT_EQ(texts(page.combo_entries()), c.entries) << c.row;
        EXPECT_EQ(page.combo_selection(), c.selection) << c.row;
    }
    // Choosing FX for B makes it an effect.
    page.choose_type(1);
    // The loop left row 1 selected. B is an overlay, so index 1 stood for FX, not for background
    // lines.
    EXPECT_EQ(s.node->input_types()[1], kRegEffect);
    EXPECT_EQ(texts(page.rows())[1], "B: FX : [OFF]");

    nodes_shown().push_back(s.node);  // two inspected: none is the inspected one
    page.refresh();
    // With no single node the row count is 0, so the selected row 1 is pulled back to -1.
    EXPECT_TRUE(page.rows().empty());
    EXPECT_EQ(page.selected_row(), -1);
    EXPECT_FALSE(page.save_enabled());
}

// A register-to node has no compositing flags to show, and its input 0 may only be ink and paint.
TEST(RegNodePage, ARegToNodeShowsNoCompositingAndKeepsItsDrawingInkAndPaint) {
    UiScene<CNodeReg2> s;
    s.input("D", 0);
    s.input("T", 1);
    RegNodeColumnUI& page = RegNodeColumnUI::instance();
    page.refresh();
    ASSERT_EQ(page.rows().size(), 2u);
    // No compositing part: the row ends with the kind.
    const std::string row = texts(page.rows())[0];
    // Only the end of the row is compared, so the test does not depend on how the node names input
    // 0.
    EXPECT_EQ(row.substr(row.size() - std::string(": Ink&Paint").size()), ": Ink&Paint") << row;
    // The fragment matches both [ON] and [OFF], so one search rules out either.
    EXPECT_EQ(row.find("[O"), std::string::npos) << row;
    page.select(0);
    EXPECT_EQ(texts(page.combo_entries()), (std::vector<std::string>{"Ink & Paint"}));
    page.select(1);
    // T is a level drawing at row 1, where background lines are allowed as well.
    EXPECT_EQ(texts(page.combo_entries()), (std::vector<std::string>{"Ink & Paint", "BG Lines"}));
}

// Changing A to an overlay removes its link from every key; the alert names one key cell or gives
// the count.
TEST(RegNodePage, ANewKindThatDropsLinksSaysInHowManyKeyCells) {
    const struct {
        int keys;
        std::string which;
    } cases[] = {
            {1, QORMessage("regnode/OneKeyCell").text.c_str()},
            {3, QORMessage("regnode/ManyKeyCells", MessageText("3")).text.c_str()},
    };
    // A new scene for each case starts with an empty alert list, so exactly one text is expected.
    for (const auto& c : cases) {
        RegUi s;
        s.input("C", 0);  // input 1: drawings come first
        // C is made a drawing explicitly, so that A may be linked to it.
        s.node->change_input_type(1, kRegInkPaint);
        for (int f = 1; f <= c.keys; ++f) {
            auto* k = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(f));
            ASSERT_NE(k, nullptr);
            ReggingLinks links;
            // The target comes first and the registered input second, here target 1 and source 0.
            links.add_link(1, 0);  // A registered to C
            k->reg_data()->set_links(links);
        }
        RegNodeColumnUI& page = RegNodeColumnUI::instance();
        page.refresh();
        page.set_input_type(0, kRegOverlay);  // an overlay is never registered
        // One change raises one alert, even when three keys lose links.
        ASSERT_EQ(s.alerts.texts.size(), 1u) << c.keys;
        EXPECT_EQ(s.alerts.texts[0], QORMessage("regnode/LinksDeleted", MessageText(c.which.c_str())).text.c_str());
        EXPECT_EQ(s.node->input_types()[0], kRegOverlay);
    }
}

// Tries each kind of pair against can_link, then adds and removes one link through the inspector.
TEST(RegKeyCellPage, LinksGoOnlyFromAnInkDrawingToAnInkLinesOrOverlayInput) {
    RegUi s;
    s.input("C", 0);
    s.input("E", 1);
    // Drawings first: A 0, C 1; then B 2, E 3.
    s.node->change_input_type(1, kRegBGLines);
    // E came in on channel 1 after B, which puts it at index 3.
    s.node->change_input_type(3, kRegEffect);
    auto* k = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1));
    ASSERT_NE(k, nullptr);
    RegKeyCellInspector& page = RegKeyCellInspector::instance();
    // With no cell to check against, the pair is let through; the restrictions tested below need
    // an inspected cell.
    EXPECT_TRUE(page.can_link(1, 0)) << "nothing inspected";
    cells_shown() = {k};
    page.refresh();
    const std::vector<std::string> names = texts(page.inputs());
    ASSERT_EQ(names.size(), 4u);
    // Indices are looked up by name, so the table below reads in letters. A missing name gives -1,
    // the value for nothing selected.
    auto at = [&](const char* n) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return static_cast<int>(i);
        return -1;
    };
    const int a = at("A"), b = at("B"), c = at("C"), e = at("E");
    const struct {
        int to, from;
        bool ok;
    } cases[] = {
            {c, a, true},    // to background lines
            {b, a, true},    // to an overlay
            {e, a, false},   // never to an effect
            {a, c, false},   // only an ink drawing is registered
            {a, a, false},   // not to itself
            {-1, a, false},  // nothing selected
    };
    for (const auto& r : cases) EXPECT_EQ(page.can_link(r.to, r.from), r.ok) << r.to << " " << r.from;

    // The arguments are the target, the registered input and the link row; -1 means that no link
    // is chosen, which keeps Remove Link disabled.
    page.select(c, a, -1);
    EXPECT_TRUE(page.add_enabled());
    EXPECT_FALSE(page.remove_enabled());
    page.add_link(c, a);
    page.refresh();
    ASSERT_EQ(page.links().size(), 1u);
    // The text reads from the registered input to its target, the reverse of the argument order.
    EXPECT_EQ(std::string(page.links()[0].c_str()), "A to C");
    // The selected pair survives the refresh, and a pair that is already linked cannot be added
    // again.
    EXPECT_FALSE(page.add_enabled()) << "the link exists already";
    page.select(c, a, 0);
    EXPECT_TRUE(page.remove_enabled());
    page.remove_link(0);
    page.refresh();
    EXPECT_TRUE(page.links().empty());

    cells_shown() = {k, k};  // several: none inspected
    page.refresh();
    // inspected cells are counted, not compared, so the same key listed twice leaves the page
    // empty.
    EXPECT_TRUE(page.inputs().empty());
}

// Creates the views through the registered factories, then checks how an empty key is drawn and
// that a user edit marks the track.
TEST(RegTrackViews, AKeyWithoutLinksReadsEmptyAndEditsMarkTheTrack) {
    RegUi s;
    s.input("C", 0);
    auto* k = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1));
    ASSERT_NE(k, nullptr);
    // The view comes from the factory, so the cast below also proves that reg_register_ui
    // registered the right class.
    std::unique_ptr<KeyCellView> view(make_key_cell_view(k));
    ASSERT_NE(dynamic_cast<RegKeyCellView*>(view.get()), nullptr);
    EXPECT_FALSE(view->begins_text_edit());
    EXPECT_EQ(view->preferred_width(), 20);
    EXPECT_EQ(view->inspector(), &RegKeyCellInspector::instance());
    // The same view is drawn before and after the key gets a link, which shows that emptiness is
    // read from the cell each time and not stored.
    for (bool linked : {false, true}) {
        if (linked) {
            ReggingLinks links;
            // With C added the inputs are A 0, C 1 and B 2, so this registers A to the overlay B.
            links.add_link(2, 0);
            k->reg_data()->set_links(links);
        }
        FakeCellPainter painter;
        view->draw(CellRect{0, 0, 20, 16}, painter);
        EXPECT_EQ(view->is_empty(), !linked);
        // The box, and a line across it when empty.
        EXPECT_EQ(painter.fills.size(), linked ? 1u : 2u);
    }
    std::unique_ptr<SubColumnView> track(make_subcolumn_view(s.node->reg_track()));
    ASSERT_NE(dynamic_cast<RegSubColumnView*>(track.get()), nullptr);
    // Cleared first, because making the key may have marked the track; the mark checked below can
    // then come only from the hook.
    s.node->reg_track()->set_modified(false);
    track->user_edit_hook();
    EXPECT_TRUE(s.node->reg_track()->modified());
}

// The key cell's page in a panel window, offscreen: the lists show the
// track's inputs and the cell's links, and Add Link and Remove Link edit them.
TEST(RegKeyCellPanel, ThePageShowsAndEditsTheCellsLinks) {
    // Qt needs an application object before the first widget is made.
    test_app();
    RegUi s;
    s.input("C", 0);
    auto* k = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1));
    ASSERT_NE(k, nullptr);
    cells_shown() = {k};
    RegKeyCellInspector& inspector = RegKeyCellInspector::instance();
    // The panel copies what the inspector holds, so the inspector is filled before the panel is
    // shown.
    inspector.refresh();
    // attach_panel below finds the layout by name, so it has to be registered by then.
    RegKeyCellPanel::register_layout();
    RegKeyCellPanel panel(inspector);
    std::unique_ptr<PanelFormWindow> w(make_panel_window(nullptr));
    ASSERT_TRUE(w->attach_panel("Reg Key Cell", RegKeyCellPanel::kLayout, &panel));
    w->frame()->show();
    pump_events_for(0);
    auto* peer = static_cast<QtPanelPeer*>(panel.peer());
    auto list = [&](int id) { return qobject_cast<QListWidget*>(peer->control(id)); };
    auto rows = [&](int id) {
        std::vector<std::string> v;
        for (int i = 0; i < list(id)->count(); ++i) v.push_back(list(id)->item(i)->text().toStdString());
        return v;
    };
    ASSERT_NE(list(RegKeyCellPanel::kRegList), nullptr);
    const std::vector<std::string> inputs = rows(RegKeyCellPanel::kRegList);
    EXPECT_EQ(inputs, rows(RegKeyCellPanel::kRegToList));
    // The drawings A and C come first although B was connected before C.
    EXPECT_EQ(inputs, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(rows(RegKeyCellPanel::kLinksList).empty());
    QWidget* add = peer->control(RegKeyCellPanel::kAddLink);
    ASSERT_NE(add, nullptr);
    // No input is selected yet, so there is no pair to link.
    EXPECT_FALSE(add->isEnabled());

    // "Reg" C, "Reg To" A: A is registered to C.
    list(RegKeyCellPanel::kRegList)->setCurrentRow(1);
    // Setting a row by code reaches list_selection_changed too, which passes the selections to the
    // inspector and updates the buttons.
    list(RegKeyCellPanel::kRegToList)->setCurrentRow(0);
    pump_events_for(0);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    pump_events_for(0);
    EXPECT_EQ(rows(RegKeyCellPanel::kLinksList), (std::vector<std::string>{"A to C"}));
    // The rows chosen are the indices stored: target 1 from the first list, source 0 from the
    // second.
    EXPECT_TRUE(k->reg_data()->links().has_link(1, 0));
    EXPECT_FALSE(add->isEnabled()) << "the link exists already";

    // Remove Link acts on the selected row of the links list, so a row must be chosen before the
    // button is enabled.
    list(RegKeyCellPanel::kLinksList)->setCurrentRow(0);
    pump_events_for(0);
    QWidget* remove = peer->control(RegKeyCellPanel::kRemoveLink);
    ASSERT_TRUE(remove != nullptr && remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    pump_events_for(0);
    EXPECT_TRUE(rows(RegKeyCellPanel::kLinksList).empty());
    // The cell is checked as well as the list, since an empty list alone would not prove that the
    // link is gone from the data.
    EXPECT_EQ(k->reg_data()->links().count(), 0);
    // Detached while both window and panel are alive; the window, declared later, is destroyed
    // first.
    w->detach_panel(&panel, false);
}

// The node's page in a panel window, offscreen: its rows, the kinds offered
// for the selected input, a kind change answered by the links-deleted alert,
// and the Enabled/Disabled choice.
TEST(RegNodePanel, ThePageShowsTheInputsAndChangesTheirKinds) {
    test_app();
    RegUi s;
    s.input("C", 0);  // input 1
    // This key's link gives the change of kind below something to drop, which is what raises the
    // alert.
    auto* k = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1));
    ASSERT_NE(k, nullptr);
    ReggingLinks links;
    links.add_link(1, 0);  // A registered to C
    k->reg_data()->set_links(links);
    RegNodeColumnUI& page = RegNodeColumnUI::instance();
    // The panel shows the state kept in page, so the rows must be read from the node before the
    // first show.
    page.refresh();
    RegNodePanel::register_layout();
    RegNodePanel panel(page);
    std::unique_ptr<PanelFormWindow> w(make_panel_window(nullptr));
    ASSERT_TRUE(w->attach_panel("Reg Node", RegNodePanel::kLayout, &panel));
    w->frame()->show();
    pump_events_for(0);
    auto* peer = static_cast<QtPanelPeer*>(panel.peer());
    auto* rows = qobject_cast<QListWidget*>(peer->control(RegNodePanel::kInputs));
    auto* combo = qobject_cast<QComboBox*>(peer->control(RegNodePanel::kType));
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->item(0)->text().toStdString(), "A: Ink&Paint : [ON]");
    // Without a selected row there is no type to offer, so the combo is empty and disabled.
    EXPECT_FALSE(combo->isEnabled()) << "no row selected";
    auto* enabled = qobject_cast<QAbstractButton*>(peer->control(RegNodePanel::kEnabled));
    ASSERT_NE(enabled, nullptr);
    // The one node is enabled, so the radio value is 0 and the first button is checked.
    EXPECT_TRUE(enabled->isChecked());

    rows->setCurrentRow(0);
    pump_events_for(0);
    // Selecting row 0 goes through select and show_state, which fill the combo with the two
    // drawing kinds.
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1).toStdString(), "BG Lines");
    // Background lines are never registered: A's one link goes, and the alert says where.
    combo->setCurrentIndex(1);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the test emits it
    // itself.
    emit combo->activated(1);  // as the user's choice
    pump_events_for(0);
    EXPECT_EQ(s.node->input_types()[0], kRegBGLines);
    // The new kind shows in the row, while the compositing flag keeps its value.
    EXPECT_EQ(rows->item(0)->text().toStdString(), "A: BG lines : [ON]");
    ASSERT_EQ(s.alerts.texts.size(), 1u);
    EXPECT_EQ(s.alerts.texts[0],
              QORMessage("regnode/LinksDeleted", QORMessage("regnode/OneKeyCell")).text.c_str());
    // The link is gone from the key cell itself, as the alert says.
    EXPECT_EQ(k->reg_data()->links().count(), 0);
    auto* disabled = qobject_cast<QAbstractButton*>(peer->control(RegNodePanel::kDisabled));
    ASSERT_NE(disabled, nullptr);
    // Disabled is index 1 of its radio group, which the panel passes on as a disabled flag of 1.
    QTest::mouseClick(disabled, Qt::LeftButton);
    pump_events_for(0);
    EXPECT_TRUE(s.node->disabled());
    w->detach_panel(&panel, false);
}

// A "Register To" node over drawing R and levels X and Y, each level's on/off
// track holding one key (X at frame 3, Y at frame 5), X of background lines.
struct RegisterToTracks : UiScene<CNodeReg2> {
    // The inputs are R 0, X 1 and Y 2. Level k has sub-column k + 1, so the tracks of X and Y are
    // sub-columns 2 and 3, after the order track.
    RegisterToTracks() {
        input("R", 0);
        x = input("X", 1);
        y = input("Y", 1);
        node->change_input_type(1, kRegBGLines);
        // Each pair is a sub-column number and the frame of its key; the frames differ so that a
        // test can tell whose cells it sees.
        for (auto [id, frame] : {std::pair{2, 3}, std::pair{3, 5}}) {
            SubColumn* track = node->get_sub_column(id);
            EXPECT_NE(dynamic_cast<OnOffSubColumn*>(track), nullptr) << id;
            if (track != nullptr) track->make_key_at(frame);
        }
        // The setup's own traces are cleared: the not-saved mark, the changes still waiting to be
        // committed, and the alerts. A later undo then takes back just what the test did.
        node->set_not_saved_raw(false);
        recorder.commit_unnamed();
        alerts.texts.clear();
    }
    // Each level's track name and its key frames, in level order.
    std::vector<std::pair<std::string, std::vector<int>>> tracks() const {
        std::vector<std::pair<std::string, std::vector<int>>> out;
        // Entry 0 of the names is not a level, so counting starts at 1.
        for (int k = 1; k < node->names().size; ++k) {
            SubColumn* t = node->get_sub_column(k + 1);
            // A missing track is reported as an entry of its own, so the comparison fails readably
            // instead of reading through null.
            if (t == nullptr) {
                out.emplace_back("(none)", std::vector<int>{});
                continue;
            }
            std::vector<int> frames;
            // This k is the key cell and hides the level number of the outer loop, which is not
            // needed inside.
            for (KeyCell* k = t->first_key_cell(); k != nullptr; k = k->next_key()) frames.push_back(k->frame());
            out.emplace_back(t->name() != nullptr ? t->name()->c_str() : "", frames);
        }
        return out;
    }
    TestSource* x = nullptr;
    TestSource* y = nullptr;
};

using Tracks = std::vector<std::pair<std::string, std::vector<int>>>;

// Swaps the names of two levels and checks that track, cells, type and link follow the name and
// not the position.
TEST(RegisterToTracks, EachInputKeepsItsTrackAndTypeByName) {
    RegisterToTracks s;
    ASSERT_EQ(s.tracks(), (Tracks{{"X", {3}}, {"Y", {5}}}));
    // The two levels swap names: each name takes its track, cells and type.
    s.x->label = QORString("Y");
    s.y->label = QORString("X");
    // Both labels change before this single update. Updating in between would give two inputs
    // named Y, and X's track would find no match.
    s.node->update_names(true);
    // The new first level, Y, matches the old second track and is cloned into sub-column 2; X goes
    // to sub-column 3 in the same way.
    EXPECT_EQ(s.tracks(), (Tracks{{"Y", {5}}, {"X", {3}}}));
    // The background-lines type moves with X from input 1 to input 2.
    EXPECT_EQ(s.node->input_types(), (std::vector<int>{kRegInkPaint, kRegInkPaint, kRegBGLines}));
    // The key of X at frame 3 yields one link, from R at input 0 to X.
    EXPECT_EQ(s.node->links_at(3).count(), 1);
    EXPECT_TRUE(s.node->links_at(3).has_link(2, 0)) << "X, now level 2, still at frame 3";
    // Each old track found a new place, so nothing is reported as lost.
    EXPECT_TRUE(s.alerts.texts.empty());
    EXPECT_EQ(s.node->level_watcher_count(), 2);
    // Committing closes the whole swap as one step, so the single undo below restores tracks and
    // types together.
    s.recorder.commit_unnamed();
    s.manager.undo();
    EXPECT_EQ(s.tracks(), (Tracks{{"X", {3}}, {"Y", {5}}}));
    EXPECT_EQ(s.node->input_types(), (std::vector<int>{kRegInkPaint, kRegBGLines, kRegInkPaint}));
}

// Loses one level by disconnecting it, then two by renaming them, and expects a single alert, the
// not-saved mark and a full undo.
TEST(RegisterToTracks, DroppedInputsWithCellsAreReportedAndComeBackOnUndo) {
    // Disconnecting the second connection of channel 1 drops Y and leaves X with its key. Renaming
    // both levels keeps two tracks, but neither old name matches, so both are new and empty.
    const struct {
        std::function<void(RegisterToTracks&)> change;
        std::string which;
        Tracks left;
    } cases[] = {
        {[](RegisterToTracks& s) { s.graph.disconnect(s.node->input_channel(1)->connection(1), true); },
         QORMessage("regnode/OneColumn").text.c_str(), {{"X", {3}}}},
        {[](RegisterToTracks& s) {
             s.x->label = QORString("Z");
             s.y->label = QORString("W");
             // One update sees both new names at once, so the two lost tracks are counted in one
             // alert.
             s.node->update_names(true);
         },
         QORMessage("regnode/ManyColumns", MessageText("2")).text.c_str(), {{"Z", {}}, {"W", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        RegisterToTracks s;
        c.change(s);
        EXPECT_EQ(s.tracks(), c.left);
        // The 1 is the order track, which names_changed leaves in place.
        EXPECT_EQ(s.node->column()->track_count(), 1 + static_cast<int>(c.left.size()));
        EXPECT_TRUE(s.node->not_saved());
        ASSERT_EQ(s.alerts.texts.size(), 1u);
        EXPECT_EQ(s.alerts.texts[0], QORMessage("regnode/InfoDeleted", MessageText(c.which.c_str())).text.c_str());
        s.recorder.commit_unnamed();
        s.manager.undo();
        // The test set the labels directly, outside the undo history, so it must put them back
        // itself.
        s.x->label = QORString("X");
        s.y->label = QORString("Y");
        EXPECT_EQ(s.tracks(), (Tracks{{"X", {3}}, {"Y", {5}}}));
        // The order track plus X and Y: undo also took out the tracks the change had added.
        EXPECT_EQ(s.node->column()->track_count(), 3);
        EXPECT_EQ(s.node->level_watcher_count(), 2);
        // The mark is cleared so that it can come back only through the key made next.
        s.node->set_not_saved_raw(false);
        // Sub-column 3 is the restored track of Y; a key made there must reach the node through
        // the rebuilt watchers.
        s.node->get_sub_column(3)->make_key_at(7);
        EXPECT_TRUE(s.node->not_saved()) << "the tracks brought back are watched";
    }
}

}  // namespace
