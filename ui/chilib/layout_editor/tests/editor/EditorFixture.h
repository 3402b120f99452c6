// The editor on fakes: its own panel on a recording peer, a test canvas as the
// work area, and an edited layout shown in three recording panels.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeWindowPrimitives.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "LayoutBuilder.h"
#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutEditorWindow.h"
#include "LayoutGlyphs.h"
#include "LayoutRegistry.h"
#include "PanelHostWindow.h"
#include "RecordingRealiser.h"
#include "TestCanvas.h"

// Keeps what the editor or the editor's changes set on a panel.
struct RecordingPeer : PanelPeer {
    using PanelPeer::PanelPeer;
    // The maps are keyed by control id and keep the last value set. Reading a missing id with []
    // adds false or 0, so a control that was never touched reads as hidden or disabled.
    std::map<int, bool> shown, enabled;
    // Holds the rows of lists and combos alike, since a control id belongs to one or the other.
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selected, combo;
    std::map<int, std::string> texts;
    // Radio selections are stored under the id of the group's first button, not of the chosen one.
    std::map<int, int> integers, radios;
    std::map<int, bool> ticks;
    void show(int id, bool on) override { shown[id] = on; }
    void enable(int id, bool on) override { enabled[id] = on; }
    void list_add(int id, const QORString& t, int) override { lists[id].push_back(t.c_str()); }
    void list_clear(int id) override { lists[id].clear(); }
    void list_select(int id, int i) override { selected[id] = i; }
    // Answers from the recorded value, so a test can play the user picking a row by writing to
    // selected. With nothing recorded there is no selection, -1.
    int list_selection(int id, int*) override { return selected.count(id) ? selected[id] : -1; }
    void combo_clear(int id) override { lists[id].clear(); }
    void combo_add(int id, const QORString& t, int) override { lists[id].push_back(t.c_str()); }
    void combo_select(int id, int i) override { combo[id] = i; }
    void set_edit_text(int id, const QORString& t) override { texts[id] = t.c_str(); }
    void set_button_label(int id, const QORString& t) override { texts[id] = t.c_str(); }
    void set_integer_text(int id, int v) override { integers[id] = v; }
    void set_radio_selection(int first, int i) override { radios[first] = i; }
    void set_tick_box(int id, bool on) override { ticks[id] = on; }
};

// A panel host without a real window. It counts how often its panel was realised and keeps the
// control descriptions of the latest realisation.
struct RecordingHost : PanelHostWindow {
    FakeWindowPrimitives prim;
    int realisations = 0;
    std::vector<std::string> controls;
    RecordingHost() { set_platform_window(&prim); }
    GraphicCanvas* canvas() const override { return nullptr; }
    void panel_attached(PanelPeer*) override {}
    // The host's own address serves as a handle that is not null and differs between hosts.
    void* host_wnd() const override { return const_cast<RecordingHost*>(this); }
    // The cast holds because make_realiser supplies no other kind of peer. Fetch the peer afresh
    // after a change to the layout, as a new realisation comes with a new one.
    RecordingPeer* peer() const { return static_cast<RecordingPeer*>(peer_at(0)); }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override {
        ++realisations;
        // Cleared first, so the list describes only the present controls. After an undo it shrinks
        // with the layout instead of growing on.
        controls.clear();
        return std::make_unique<RecordingRealiser>(&controls, std::make_unique<RecordingPeer>(this));
    }
};

class EditorFixture : public ::testing::Test {
protected:
    // Work area size in pixels; device() needs the height to turn y around.
    static constexpr double kWidth = 600, kHeight = 400;
    // Each test edits a layout of its own: the registry lives for the process.
    std::string layout_name;
    RecordingHost editor_host;
    // Three panels show the same layout, so the tests can check that a change reaches each of
    // them.
    RecordingHost panels[3];
    PanelClient panel_clients[3];
    TestCanvas canvas{kWidth, kHeight};
    std::unique_ptr<LayoutEditor> editor = std::make_unique<LayoutEditor>();

    void SetUp() override {
        // The registry outlives a single test, so the editor's own panel is described only by the
        // first one that needs it.
        if (layout_registry().find("Layout Window") == nullptr) describe_layout_window();
        layout_name = std::string("Edited ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        LayoutBuilder b(layout_name.c_str());
        b.add_button(1001, "OK_BUTTON", "Accept");
        b.add_button(1002, "CANCEL_BUTTON", "Cancel");
        b.add_edit_text(1003, "FIELD", kEditString);
        // The starting positions the tests count on: x 10 to 30, 40 to 60 and 100 to 120, all with
        // their top at y 10. The field is 23 high, the buttons 20.
        b.add_resizing(1001, 10, 10, 20, 20, -1, HCT_LEFT, VCT_TOP);
        b.add_resizing(1002, 40, 10, 20, 20, -1, HCT_RIGHT, VCT_TOP);
        b.add_resizing(1003, 100, 10, 20, 23, -1, HCT_LEFT, VCT_TOP);
        b.define_initial_size(300, 200);
        b.release_layout();
        ASSERT_TRUE(editor_host.attach_panel("", "Layout Window", editor.get()));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(panels[i].attach_panel("", layout_name.c_str(), &panel_clients[i]));
        editor->attach_work_area(&canvas);
        editor->refresh_all();
        // Comes last, when the panels exist and the work area is attached, so each test starts
        // with its layout current.
        choose_layout();
    }
    void TearDown() override {
        // The clients are detached while they and the editor still exist. The editor goes next,
        // while the canvas it was attached to is still alive.
        for (int i = 0; i < 3; ++i) panels[i].detach_panel(&panel_clients[i], false);
        editor_host.detach_panel(editor.get(), false);
        editor.reset();
    }

    RecordingPeer& own() { return *editor_host.peer(); }
    PanelLayout& layout() { return *layout_registry().find(layout_name.c_str()); }
    // The rows of the layout list follow the registry's order, so the registry index serves as the
    // row.
    void choose_layout() {
        editor->on_list_select(layout_window_ids::kLayoutList, layout_registry().index_of(layout_name.c_str()));
    }
    LayoutItem* item(int i) { return layout().item_at(i); }
    LayoutItemGlyph* glyph(int i) { return static_cast<LayoutItemGlyph*>(item(i)->glyph); }
    // Selects in the order given, which matters to commands that take the first selected item as
    // their model. Both the canvas's selection and the glyph's flag have to be set, as neither
    // sets the other here.
    void select(std::initializer_list<int> rows) {
        editor->clear_selection();
        for (int r : rows) {
            canvas.select(glyph(r));
            glyph(r)->set_selected(true);
        }
        editor->refresh_properties();
    }
    void set_mode(int mode) { editor->on_radio(layout_window_ids::kModeLayout, mode); }

    // The device point of a panel point: the layout's corner is 5 px inside the top-left.
    static Vector2 device(double x, double y) { return {x + 5, kHeight - 5 - y}; }
    // Takes panel coordinates and sends one left button event; the kind decides which of the
    // canvas's entry points receives it.
    void mouse(int kind, double x, double y, int modifiers = 0) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &canvas;
        e.button = GraphicEvent::kLeft;
        e.modifiers = modifiers;
        e.position = device(x, y);
        if (kind == GraphicEvent::kButtonDown) canvas.pointer_pressed(e);
        if (kind == GraphicEvent::kDrag) canvas.pointer_dragged(e);
        if (kind == GraphicEvent::kButtonUp) canvas.pointer_released(e);
    }
    // Sends two drag events, one half way and one at the end, so a tool has to cope with an
    // intermediate position before the release.
    void drag(double x0, double y0, double x1, double y1) {
        mouse(GraphicEvent::kButtonDown, x0, y0);
        mouse(GraphicEvent::kDrag, (x0 + x1) / 2, (y0 + y1) / 2);
        mouse(GraphicEvent::kDrag, x1, y1);
        mouse(GraphicEvent::kButtonUp, x1, y1);
    }
    // Returns whether the canvas reports the key as handled.
    bool key(int code, int character = 0, int modifiers = 0) {
        GraphicKeyEvent e;
        e.kind = GraphicKeyEvent::kKeyDown;
        e.canvas = &canvas;
        e.key_code = code;
        e.character = character;
        e.modifiers = modifiers;
        return canvas.key_pressed(e);
    }
    // The names come in item order, which is also the tab order.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < layout().item_count(); ++i) out.push_back(item(i)->name().c_str());
        return out;
    }
};
