// Palettes of the sample's painted level in the program: the palette column's
// key-cell and column pages by control id, the palette window they open, the
// "&Palette" commands chosen from the menus, and a registration handle dragged
// in the drawing window, each edit one undo step of the scene's window set.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>

#include "BitmapAlignment.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodePalette.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "Column.h"
#include "ColumnView.h"
#include "DWGlyphScene.h"
#include "Matrix.h"
#include "DWCanvas.h"
#include "DWView.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "FakeDialogRunner.h"
#include "GlyphCanvas.h"
#include "InspectorWindow.h"
#include "IntegerPrompt.h"
#include "KaldraPaletteRepo.h"
#include "LevelModelList.h"
#include "LockedDrawing.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PaletteCommands.h"
#include "PaletteControllers.h"
#include "PaletteInspectors.h"
#include "PaletteRepoRegistry.h"
#include "PaletteSubColumn.h"
#include "PaletteSwatchCanvas.h"
#include "PaletteWindow.h"
#include "PaletteWindowFrame.h"
#include "PropertySheetWidget.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORFileReference.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RegistrationEditor.h"
#include "SceneBuilder.h"
#include "SceneController.h"
#include "VisualAttribute.h"
#include "XSheetSelection.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// The menu identifiers of the "&Palette" menu.
constexpr int kPaletteClear = 51043, kPaletteColumns = 51044, kPaletteSelectAll = 51045, kPaletteCorrect = 51046,
              kPalettePromote = 51047, kPaletteDelete = 51048, kPaletteImport = 51049;

// The expected text is built through QORMessage with p0 filled in, then searched for as a
// substring, so an alert that wraps the message in further wording still counts. With no collected
// texts the result is false.
bool palette_alert_says(const std::vector<std::string>& texts, const char* key, const MessageText& p0) {
    const std::string want = QORMessage(key, p0).text.c_str();
    for (const std::string& t : texts)
        if (t.find(want) != std::string::npos) return true;
    return false;
}

}  // namespace

// Fixture for the palette tests: SetUp opens the sample sheet and finds the objects the tests
// share. The raw pointers are borrowed from the open scene and sheet and are not deleted here. The
// repository is addressed by model_key plus a palette position, so those two values together name
// a palette in these tests.
class PaletteProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        // The loop condition also tests ball, so the walk ends at the first ink-and-paint node.
        // For a node of another type the dynamic_cast gives null and the walk goes on.
        for (QORLinkOb* l = scene()->graph()->nodes().head(); l != nullptr && ball == nullptr; l = l->next())
            ball = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()));
        ASSERT_NE(ball, nullptr) << "the sample has a painted level";
        track = dynamic_cast<PaletteSubColumn*>(ball->get_sub_column(2));
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->models(), nullptr);
        ASSERT_GE(track->models()->count(), 1);
        // The cast gives null both when the track has no key cell and when its first one is of
        // another type. In that case a key is created at frame 1 through the sheet's view and the
        // lookup is repeated, so the tests can count on a palette key being there.
        key = dynamic_cast<PaletteKeyCell*>(track->first_key_cell());
        if (key == nullptr) {
            ASSERT_TRUE(SubColumnView::view_of(track)->create_key(1, Vector2()));
            key = dynamic_cast<PaletteKeyCell*>(track->first_key_cell());
        }
        ASSERT_NE(key, nullptr);
        // Model 0 of the track is the one under test, matching the index 0 passed to
        // selected_palette() in the tests. The model needs at least one palette because the tests
        // open position 0.
        model_key = track->model_key(0);
        ASSERT_NE(repo(), nullptr);
        ASSERT_GE(repo()->palette_count(model_key), 1);
        // Properties is chosen just when its frame is absent, hidden or sitting in another MDI
        // area. A frame already showing in the main window is left as it is.
        QMdiSubWindow* f = inspector_window().frame();
        if (f == nullptr || !f->isVisible() || f->mdiArea() != app->main_frame()->mdi_area()) choose(kOpenProperties);
    }
    QORScene* scene() const { return app->current_scene(); }
    // The lookup goes through the current scene on each call, so no repository pointer is kept
    // that could outlast its scene.
    KaldraPaletteRepo* repo() const { return PaletteRepoRegistry::instance().find(scene()); }
    // Settling on both sides matters: the first lets pending work finish before the windows are
    // refreshed, the second lets the work caused by that refresh finish before a test reads any
    // control.
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    // Earlier keys are deselected first, so the Key page shows this key and not a mixed selection.
    void select_key() {
        w->root_view()->deselect_keys();
        w->root_view()->select_key(key, true);
        update();
    }
    // The track's column alone selected, as a click on its header selects it.
    void select_column() {
        select_sheet_columns({track->parent()});
        update();
    }
    InspectorPage* tab(const char* title) { return properties_tab(title); }
    template <class T>
    T* control(QWidget* page, int id) {
        // Dialog controls carry their numeric id as object name, so id 1021 is looked up as
        // "1021". The result is null when no child has that name or when it is not a T, which is
        // why callers check it before use.
        return page->findChild<T*>(QString::number(id));
    }
    // The window of the model's palette at the position, opened as "Edit..." does.
    PaletteWindow* open_palette(int position) {
        repo()->open_window(model_key, position, key);
        update();
        return dynamic_cast<PaletteWindow*>(repo()->folder(model_key)->entry(position)->window());
    }
    std::string shot(const char* leaf) { return std::string(KALDRA_TEST_OUTPUT "/") + leaf; }

    XSheetWindow_WIN32* w = nullptr;
    CNodeInkPaint* ball = nullptr;
    PaletteSubColumn* track = nullptr;
    PaletteKeyCell* key = nullptr;
    QORString model_key;
};

// Drives the Key page with real mouse clicks and compares three views of one choice: the list row,
// the key's data and the window that opens.
TEST_F(PaletteProgram, KeyCellPageChoosesThePaletteAndEditOpensItsWindow) {
    select_key();
    InspectorPage* page = tab("Key");
    ASSERT_EQ(page, &PaletteKeyCellInspector::instance());
    QWidget* p = page->page_widget();
    auto* models = control<QListWidget>(p, 1021);
    auto* palettes = control<QListWidget>(p, 1022);
    ASSERT_TRUE(models != nullptr && palettes != nullptr);
    const LevelModelList& list = *track->models();
    ASSERT_EQ(models->count(), list.count());
    EXPECT_EQ(models->item(0)->text().toStdString(),
              std::string(list.model_name_of(0).c_str()) + " - " + list.model_path_of(0).c_str());
    // Row 0 stands for the default palette, so the list has one row more than the model has
    // palettes and row r means palette r - 1. A key with selection -1 shows row 0, and a click on
    // row 1 stores palette 0.
    ASSERT_EQ(palettes->count(), 1 + list.palette_count_of(0));
    EXPECT_EQ(palettes->item(0)->text().toStdString(), "(Default palette)");
    EXPECT_EQ(key->palette_data()->selected_palette(0), -1);
    EXPECT_EQ(palettes->currentRow(), 0) << "no choice shows the default palette";
    for (int id : {1023, 1024, 1027}) EXPECT_NE(control<QPushButton>(p, id), nullptr) << id;
    EXPECT_EQ(control<QPushButton>(p, 1023)->text().toStdString(), "Edit...");
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->grab().save(QString::fromStdString(shot("palette_key_page.png")));
#endif

    // Choosing the model's first palette is one undo step; undo shows the default again.
    QTest::mouseClick(palettes->viewport(), Qt::LeftButton, Qt::NoModifier,
                      palettes->visualItemRect(palettes->item(1)).center());
    update();
    EXPECT_EQ(key->palette_data()->selected_palette(0), 0);
    EXPECT_TRUE(undo_names("kalinkpaint/UndoSetNewPalette"));
    choose(kUndo);
    update();
    EXPECT_EQ(key->palette_data()->selected_palette(0), -1);
    // The page has to follow the undo by itself; nothing in the test reselects the key between the
    // undo and this check.
    EXPECT_EQ(palettes->currentRow(), 0);

    // "Edit..." with the first palette chosen opens its window.
    palettes->setCurrentRow(1);
    // The undo above put the key back on the default, so palette 0 has to be chosen again before
    // the button is pressed. The click goes to the viewport because that is the widget of a list
    // view which receives mouse events.
    QTest::mouseClick(palettes->viewport(), Qt::LeftButton, Qt::NoModifier,
                      palettes->visualItemRect(palettes->item(1)).center());
    update();
    QTest::mouseClick(control<QPushButton>(p, 1023), Qt::LeftButton);
    update();
    // The window is read from the repository entry and not searched for on screen, which ties the
    // button to palette 0 of this model.
    auto* window = dynamic_cast<PaletteWindow*>(repo()->folder(model_key)->entry(0)->window());
    ASSERT_NE(window, nullptr);
    PalPalette* palette = repo()->palette_at(model_key, 0);
    EXPECT_EQ(window->frame().mdiArea(), app->main_frame()->mdi_area());
    EXPECT_TRUE(window->frame().isVisible());
    // The title names the model by its reference's "Name" attribute, while the edit field 1032
    // shows the palette's own name.
    const QORString model_name = repo()->model_reference(model_key)->lookup_attribute("Name");
    EXPECT_EQ(window->title().toStdString(), std::string("Palette from model '") + model_name.c_str() + "'");
    auto* name = control<QLineEdit>(window->frame().form(), 1032);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().toStdString(), palette->name().c_str());
    EXPECT_EQ(PaletteWindow::current(), window);
#ifdef KALDRA_TEST_OUTPUT
    window->frame().grab().save(QString::fromStdString(shot("palette_window.png")));
#endif

    // Closing the frame hides it; "Edit..." shows the same window, its selection kept.
    window->controller().select_all();
    // The selection is copied before the frame closes. It must not be empty, or the comparison
    // after reopening could pass on two empty lists.
    const std::vector<int> chosen = window->controller().selected_attributes();
    ASSERT_FALSE(chosen.empty());
    window->frame().close();
    update();
    EXPECT_FALSE(window->frame().isVisible());
    QTest::mouseClick(control<QPushButton>(p, 1023), Qt::LeftButton);
    update();
    // Comparing the pointers tells a window shown again from a new one built for the same palette;
    // the visible flag alone could not.
    EXPECT_EQ(repo()->folder(model_key)->entry(0)->window(), window);
    EXPECT_TRUE(window->frame().isVisible());
    EXPECT_EQ(window->controller().selected_attributes(), chosen);
}

// A key made by a double-click holds one use of the palette it shows; undo,
// redo and undo again give it back and take it again, never once too often.
TEST_F(PaletteProgram, AKeyMadeInTheSheetKeepsItsPaletteUseThroughUndoAndRedo) {
    // Follows one repository entry's use count through a created key, undo, redo and undo, and
    // also watches the error stream for a release too many.
    SubColumnView* view = SubColumnView::view_of(track);
    ASSERT_NE(view, nullptr);
    // Looks for the first frame from 2 to 8 that can take a new key. The search stops at 8 even if
    // that frame is taken, so the assertion after it settles whether one was found.
    int frame = 2;
    while (frame < 8 && !track->can_add_key(frame)) ++frame;
    ASSERT_TRUE(track->can_add_key(frame));
    const int a = key->palette_data()->selected_palette(0);
    // A selection of -1 means the default palette, which is counted on entry 0; other values are
    // the entry's position. So -1 gives entry 0 and 2 gives entry 2.
    KaldraPalette* entry = repo()->folder(model_key)->entry(a < 0 ? 0 : a);
    ASSERT_NE(entry, nullptr);
    const int uses = entry->use_count();
    // Capture starts before the double-click and ends after the last replay, so a complaint
    // printed at any of these steps ends up in the text searched below.
    testing::internal::CaptureStderr();
    QTest::mouseDClick(sheet_window()->frame()->canvas_view(), Qt::LeftButton, Qt::NoModifier,
                       sheet_cell_point(view, frame));
    update();
    KeyCell* made = track->find_key(frame);
    // The key's own frame is compared too, so a key returned for this frame but standing on
    // another one does not pass as newly made.
    const bool created = made != nullptr && made->frame() == frame;
    EXPECT_TRUE(created);
    EXPECT_TRUE(undo_names("xsheet/UndoCreateKey"));
    EXPECT_EQ(entry->use_count(), uses + 1);
    // Expected counts relative to the start: if the entry had 3 uses, creation makes 4, then undo
    // gives 3, redo 4 and undo 3 again. A command that released its use twice would show up at the
    // last step.
    struct Step {
        int menu, uses;
    } steps[] = {{kUndo, uses}, {kRedo, uses + 1}, {kUndo, uses}};
    for (const Step& s : steps) {
        choose(s.menu);
        update();
        EXPECT_EQ(entry->use_count(), s.uses) << (s.menu == kUndo ? "undo" : "redo");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("released more often"), std::string::npos) << err;
}

// Covers the window's layout, renaming with undo and redo, and the keys that clear its selection,
// all on palette 0.
TEST_F(PaletteProgram, PaletteWindowResizesRenamesAndClearsWithItsKeys) {
    PaletteWindow* window = open_palette(0);
    ASSERT_NE(window, nullptr);
    MFCKaldraPaletteWindowFormView* form = window->frame().form();
    QWidget* canvas = control<QWidget>(form, 1031);
    auto* group = control<QGroupBox>(form, 1040);
    ASSERT_TRUE(canvas != nullptr && group != nullptr);
    EXPECT_EQ(group->title().toStdString(), "Selected Attribute");
    // Measured before the resize as the reference. QRect::right() is left + width - 1, so the gap
    // comes out one larger than the visible margin, which does no harm because the same formula is
    // used afterwards.
    const int right_gap = form->width() - group->geometry().right();
    const QSize canvas_before = canvas->size();
    // The frame grows by 120 by 60 pixels and the canvas is expected to grow by exactly that much,
    // so the rest of the form keeps its size.
    window->frame().resize(window->frame().width() + 120, window->frame().height() + 60);
    update();
    EXPECT_EQ(form->width() - group->geometry().right(), right_gap) << "the group keeps to the right edge";
    EXPECT_EQ(canvas->width(), canvas_before.width() + 120) << "the canvas takes the width";
    EXPECT_EQ(canvas->height(), canvas_before.height() + 60) << "and the height";
#ifdef KALDRA_TEST_OUTPUT
    window->frame().grab().save(QString::fromStdString(shot("palette_window_wide.png")));
#endif

    // The current name opens no dialog; a free one renames as one step.
    FakeDialogRunner dialogs_run;
    // The fake runner counts dialogs in runs. The count staying at 0 is what shows that neither
    // the unchanged name nor the free one asked anything.
    ScopedDialogRunner scoped(&dialogs_run);
    auto* name = control<QLineEdit>(form, 1032);
    PalPalette* palette = window->controller().palette();
    // A copy is taken because the palette's own name changes below and the undo is checked against
    // the old one.
    const std::string old_name = palette->name().c_str();
    window->controller().set_name(palette->name());
    EXPECT_EQ(dialogs_run.runs, 0);
    name->setText("Dusk");
    // QLineEdit::setText() does not emit editingFinished, so the form's handler is called directly
    // to commit the typed name.
    form->name_edited();
    update();
    EXPECT_EQ(dialogs_run.runs, 0);
    EXPECT_STREQ(palette->name().c_str(), "Dusk");
    EXPECT_TRUE(undo_names("kalinkpaint/UndoEditPalette"));
    choose(kUndo);
    update();
    EXPECT_EQ(palette->name().c_str(), old_name) << "the sheet's undo runs the palette's own once";
    choose(kRedo);
    update();
    EXPECT_STREQ(palette->name().c_str(), "Dusk");
    EXPECT_TRUE(undo_names("kalinkpaint/UndoEditPalette")) << "the replay is not filed again";

    // Delete and Backspace without modifiers clear the selection; with Shift they do not.
    window->controller().select_all();
    // The Shift case runs first because it has to leave the selection in place; the plain
    // Backspace then has something to clear.
    QTest::keyClick(&window->frame(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(window->controller().selected_attributes().empty());
    QTest::keyClick(&window->frame(), Qt::Key_Backspace);
    EXPECT_TRUE(window->controller().selected_attributes().empty());
}

// Runs the menu commands one after another on one window, so later checks build on the state the
// earlier ones leave.
TEST_F(PaletteProgram, PaletteMenuCommandsActOnTheCurrentWindow) {
    PaletteWindow* window = open_palette(0);
    ASSERT_NE(window, nullptr);
    PalPalette* first = window->controller().palette();
    PaletteWindowController& controller = window->controller();
    EXPECT_EQ(menu_item(kPaletteSelectAll), "+&Select All Attributes");
    choose(kPaletteSelectAll);
    EXPECT_EQ(static_cast<int>(controller.selected_attributes().size()), first->inq_count());
    choose(kPaletteClear);
    EXPECT_TRUE(controller.selected_attributes().empty());

    // Number of columns: 50 is taken, 51 refused, cancel keeps the value.
    FakeDialogRunner prompts;
    ScopedDialogRunner scoped(&prompts);
    std::string typed;
    // The script captures typed by reference, so one script serves each prompt in the loop. The
    // result is set to Cancel before OK is clicked: if the click does not accept the entry, Cancel
    // stays as the result and the prompt ends without a change.
    prompts.script = [&](RealisedDialog& d) {
        d.set_item_text(IntegerPrompt::kEdit, typed);
        d.setResult(dialog_results::kCancel);
        d.item_as<QPushButton>(dialog_results::kOK)->click();
        return d.result();
    };
    const int columns = controller.canvas_columns();
    // The expected value carries over from row to row: "50" sets 50, "51" and "0" are refused and
    // leave 50, and "3" sets 3. Reordering the rows would change what the refused ones must show.
    for (const auto& [text, expected] : {std::pair<std::string, int>{"50", 50}, {"51", 50}, {"0", 50}, {"3", 3}}) {
        typed = text;
        choose(kPaletteColumns);
        EXPECT_EQ(controller.canvas_columns(), expected) << text;
    }
    EXPECT_EQ(first->inq_arrange_map()->inq_columns(), 3);
    EXPECT_TRUE(undo_names("kalinkpaint/UndoEditPalette"));
    // Just two of the four entries changed the value, so there are two steps to take back: 3 to
    // 50, then 50 to the starting number. A refused entry that filed a step would break this
    // count.
    choose(kUndo);
    EXPECT_EQ(controller.canvas_columns(), 50);
    choose(kUndo);
    EXPECT_EQ(controller.canvas_columns(), columns);

    // Promote of a primary palette, and delete of the model's first one, are refused.
    alerts.texts.clear();
    choose(kPalettePromote);
    EXPECT_TRUE(palette_alert_says(alerts.texts, "kalinkpaint/AlreadyPrimary", MessageText(first->name())));
    const int before = repo()->palette_count(model_key);
    // The caller owns the returned list, hence the unique_ptr. A null list is counted as zero
    // entries here and in the comparison below.
    std::unique_ptr<QORFileReferenceList> listed(repo()->model_reference(model_key)->referrers("Palettes"));
    const int listed_before = listed != nullptr ? listed->count() : 0;
    choose(kPaletteDelete);
    // The texts are not cleared between the two commands, so this searches the promote alert as
    // well; the different message key tells the two apart.
    EXPECT_TRUE(palette_alert_says(alerts.texts, "kalinkpaint/CantDeleteFirstPalette", MessageText(first->name())));
    EXPECT_EQ(repo()->palette_count(model_key), before);
    listed.reset(repo()->model_reference(model_key)->referrers("Palettes"));
    EXPECT_EQ(listed != nullptr ? listed->count() : 0, listed_before) << "the model's list keeps its file";

    // New (code 400, no menu item) copies the window's palette; delete of the
    // copy is one step whose undo puts it back at the end.
    app->do_command(PaletteCommand::kNew);
    // The new palette goes to the end, so its position equals the old count: with 2 palettes
    // before, the copy is at position 2 and the count is 3.
    ASSERT_EQ(repo()->palette_count(model_key), before + 1);
    EXPECT_STREQ(repo()->palette_name(model_key, before).c_str(), "New-1");
    // Opening the copy makes its window the current one. Without this the delete command would
    // still be aimed at the first palette, which is refused.
    PaletteWindow* copy = open_palette(before);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(PaletteWindow::current(), copy);
    // Taken while the copy exists, so the list restored by the undo is compared with the state
    // just before the delete.
    std::unique_ptr<QORFileReferenceList> saved(repo()->model_reference(model_key)->referrers("Palettes"));
    choose(kPaletteDelete);
    update();
    EXPECT_EQ(repo()->palette_count(model_key), before);
    EXPECT_TRUE(undo_names("kalinkpaint/UndoDeletePalette"));
    choose(kUndo);
    update();
    ASSERT_EQ(repo()->palette_count(model_key), before + 1);
    EXPECT_STREQ(repo()->palette_name(model_key, before).c_str(), "New-1");
    std::unique_ptr<QORFileReferenceList> restored(repo()->model_reference(model_key)->referrers("Palettes"));
    ASSERT_TRUE(saved != nullptr && restored != nullptr);
    EXPECT_EQ(restored->count(), saved->count()) << "the keyed list as it was";

    // Colour correction points its window at the current palette and selection.
    window = open_palette(0);
    // With the whole palette selected, the attribute count handed to the correction window must
    // equal the palette's own count.
    window->controller().select_all();
    choose(kPaletteCorrect);
    EXPECT_TRUE(colour_correction_target().shown);
    EXPECT_EQ(colour_correction_target().palette, first);
    EXPECT_EQ(colour_correction_target().attributes, first->inq_count());

    // Import asks the browser for a palette and keeps it in the registry.
    auto* source = new PalPalette(*first, false);
    // The file reference gives the imported palette its identity: the use count at the end is
    // asked for by this same reference.
    source->set_file(QORFileReference(QORString(home.file("Imported.pal").c_str()), 0, false));
    int asked = 0;
    // The chooser stands in for the browser and counts its calls through a reference to the local
    // asked, so it has to be removed before this test returns.
    set_palette_chooser([source, &asked] {
        ++asked;
        return source;
    });
    choose(kPaletteImport);
    set_palette_chooser(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_GE(palette_use_count(*source->file()), 1);
}

// Uses a palette track of its own node rather than the level's, then changes the method by
// keyboard on the Column page.
TEST_F(PaletteProgram, ColumnPageSetsTheInterpolationMethodInOneStep) {
    // A Palette node after the level: its column's first track is a palette track.
    SceneBuilder build(*scene());
    auto* node = build.node<CNodePalette>();
    ASSERT_NE(node, nullptr);
    build.connect(ball, node);
    // The sheet window shows the node's column, as it does for a node added in the graph window.
    auto* root = dynamic_cast<ColumnView*>(w->root_view());
    ASSERT_NE(root, nullptr);
    // A null view means the node's column is not in the sheet yet, so a column view is added by
    // hand. Without one there would be no header to select.
    if (SubColumnView::view_of(node->get_sub_column(CNodePalette::kPaletteTrack)) == nullptr)
        root->add_child(root->make_child_view(node->get_sub_column(CNodePalette::kPaletteTrack)->parent()), true, nullptr);
    w->root_view()->refresh();
    update();
    // The fixture's track is pointed at the new node's track because select_column() works on that
    // member.
    track = dynamic_cast<PaletteSubColumn*>(node->get_sub_column(CNodePalette::kPaletteTrack));
    ASSERT_NE(track, nullptr);
    ASSERT_NE(SubColumnView::view_of(track), nullptr);
    select_column();
    InspectorPage* page = tab("Column");
    ASSERT_EQ(page, &PaletteColumnInspector::instance());
    auto* method = control<QComboBox>(page->page_widget(), 3304);
    ASSERT_NE(method, nullptr);
    ASSERT_EQ(method->count(), 2);
    EXPECT_EQ(method->itemText(0).toStdString(), "RGB/CMYK");
    EXPECT_EQ(method->currentText().toStdString(), track->hsv() ? "HSV" : "RGB/CMYK");
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->grab().save(QString::fromStdString(shot("palette_column_page.png")));
#endif
    // The step below depends on this start: Down moves the box from row 0 to row 1, and from HSV,
    // the last of its two rows, it would change nothing.
    ASSERT_FALSE(track->hsv());
    method->setFocus();
    QTest::keyClick(method, Qt::Key_Down);
    update();
    EXPECT_TRUE(track->hsv());
    EXPECT_TRUE(undo_names("kalinkpaint/UndoMethodChange"));
    EXPECT_EQ(method->currentText().toStdString(), "HSV");
    choose(kUndo);
    update();
    EXPECT_FALSE(track->hsv());
    EXPECT_EQ(method->currentText().toStdString(), "RGB/CMYK");
}

// Fixture for dragging a registration handle: it opens a copy of the sample, finds the first
// ink-and-paint node and shows frame 1, the frame position() reads.
class RegistrationProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        // The setting is made before the scene is opened and kept in a member, so it holds until
        // the fixture is destroyed and not just until SetUp returns.
        editable_ = std::make_unique<ScopedDefault>(QORString("*.InkPaintEditRegistration"), QORString("1"));
        // The test saves the scene, so it works on a copy and leaves the sample itself unchanged.
        ASSERT_TRUE(open(sample_copy()));
        settle();
        ASSERT_NE(window(), nullptr);
        CNodeGraph* graph = app->current_scene()->graph();
        for (QORLinkOb* l = graph->nodes().head(); l != nullptr && ball == nullptr; l = l->next())
            ball = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()));
        ASSERT_NE(ball, nullptr);
        window()->view()->set_frame(1);
        window()->view()->rebuild_scenes();
        settle();
    }
    // Returns null when there is no window set or its drawing window is of another kind. SetUp
    // asserts the result once; host() and the test then use it unchecked.
    DrawingWindow* window() const {
        SceneWindowSet* set = app->scene_window_set();
        auto* owner = set != nullptr ? dynamic_cast<DrawingWindowFrame*>(set->drawing_seam()) : nullptr;
        return owner != nullptr ? owner->inq_drawing_window() : nullptr;
    }
    CanvasHostWidget* host() const { return window()->mdi_child()->canvas_view(); }
    // The alignment position of the drawing shown at frame 1.
    Vector2 position() const {
        auto* track = dynamic_cast<DopingSubColumn*>(ball->get_sub_column(1));
        // A missing track is passed on as drawing -1, and a lock that fails leads to the far-off
        // value (-1e9, -1e9). The lock lives until the return, so the alignment is still held when
        // its position is read.
        LockedDrawingAs<Drawing> d(track != nullptr ? track->drawing_at(1) : -1);
        const BitmapAlignment* a = d ? d->inq_alignment() : nullptr;
        return a != nullptr ? a->position() : Vector2(-1e9, -1e9);
    }

    CNodeInkPaint* ball = nullptr;

private:
    std::unique_ptr<ScopedDefault> editable_;
};

// Drags the handle twice with mouse events, checks the saved file in between, and ends by undoing
// both drags.
TEST_F(RegistrationProgram, RegistrationHandleDraggedMovesTheDrawingInOneUndoStep) {
    DWGlyphScene& scene = *window()->view()->main_scene();
    auto* handle = dynamic_cast<RegistrationEditGlyph*>(scene.glyph_of(ball));
    ASSERT_NE(handle, nullptr) << "the level's glyph is its registration handle";
    window()->view()->canvas()->damage();
    settle();
    // Grabbing the widget renders it, so the canvas has been drawn once before the handle's bounds
    // are updated and its box is read.
    host()->grab();
    handle->update_bounds();
    ASSERT_FALSE(handle->box().is_empty());
    const Vector2 before = position();
    // The limit separates a real position from the -1e9 that position() gives when there is no
    // alignment.
    ASSERT_GT(before.x, -1e8) << "the drawing has an alignment";

    // The handle's box in canvas pixels, through the nodes above the level.
    // The nodes from the output down to the level.
    std::vector<CNode*> nodes{ball};
    // Grows the path upwards from the level: a node that has the current front as a direct input
    // is put in front of it, until the output node is reached. For a level L feeding C, which
    // feeds the output O, the list goes from {L} to {C, L} to {O, C, L}.
    for (QORLinkOb* l = app->current_scene()->graph()->nodes().head(); l != nullptr; l = l->next()) {
        auto* c = static_cast<CNode*>(l->object());
        // The list of inputs is owned here and may be null for a node, in which case the inner
        // loop does not run.
        std::unique_ptr<QORLinkedList> up(c->upstream_direct());
        for (QORLinkOb* u = up != nullptr ? up->head() : nullptr; u != nullptr; u = u->next())
            if (u->object() == nodes.front()) {
                nodes.insert(nodes.begin(), c);
                l = app->current_scene()->graph()->nodes().head();
                break;
            }
        if (nodes.front() == app->current_scene()->graph()->output_node()) break;
    }
    std::unique_ptr<GlyphCanvas> path(scene.path_to(nodes));
    ASSERT_NE(path, nullptr);
    // The path is updated before its matrix is read, since that matrix is what turns the box into
    // canvas pixels.
    path->update();
    const QORRectangle b = handle->box().rect();
    // The middle of the box's right side, where a box is picked.
    const Vector2 c = project_point(path->inq_matrix(), Vector2(b.max_x(), 0.5 * (b.min_y() + b.max_y())));
    // Canvas y runs up from the bottom and widget y down from the top, so y is flipped: in a host
    // 400 pixels high, canvas y 150 becomes widget y 250.
    const QPoint from(static_cast<int>(std::lround(c.x)), host()->height() - static_cast<int>(std::lround(c.y)));
    const QPoint to = from + QPoint(-30, 0);
    host()->grab();
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, from);
    settle();
    alerts.script = {1};  // the warning, answered OK
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(host(), from + QPoint(-15, 0));
    QTest::mouseMove(host(), to);
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, to);
    settle();
    const Vector2 after = position();
    EXPECT_LT(after.x, before.x) << "a drag to the left moves the drawing left";
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_TRUE(undo_names("kalinkpaint/UndoEditRegistration"));
    ASSERT_FALSE(alerts.texts.empty());
    // The first alert must contain the explanation text, which shows that the scripted answer went
    // to this warning.
    EXPECT_NE(alerts.texts.front().find(QORMessage("kalinkpaint/EditRegistrationExplain").text.c_str()), std::string::npos);
#ifdef KALDRA_TEST_OUTPUT
    host()->grab().save(KALDRA_TEST_OUTPUT "/registration_drag.png");
#endif
    // Saving the scene writes the moved drawing: read from its file, it has the new place.
    choose(57603);
    settle();
    {
        auto* track = dynamic_cast<DopingSubColumn*>(ball->get_sub_column(1));
        QORString path;
        {
            // The inner scope releases the lock before the same file is read again below; only the
            // path is carried out of it.
            LockedDrawing d(track->drawing_at(1));
            ASSERT_TRUE(d);
            path = d->drawing_path();
        }
        // The stored drawing gets a change manager of its own, so reading it adds nothing to the
        // program's undo steps. It is declared first and therefore outlives the drawing that uses
        // it.
        ChangeManager scratch(1);
        Drawing stored(new QORFileReference(path, 0, false), &scratch);
        const BitmapAlignment* a = stored.inq_alignment();
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->position().x, after.x, 1e-6);
        EXPECT_NEAR(a->position().y, after.y, 1e-6);
    }

    // A second drag asks nothing (the node warned once) and is its own step.
    alerts.texts.clear();
    // The handle moved with the drawing, so the second press starts where the first drag ended, 30
    // pixels left of the original point.
    const QPoint moved = to;
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, moved);
    QTest::mouseMove(host(), moved + QPoint(-15, 0));
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, moved + QPoint(-15, 0));
    settle();
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_LT(position().x, after.x);
    choose(kUndo);
    settle();
    // The first undo must stop at the position after drag one. Landing on the starting position
    // here would mean the two drags had been merged into one step.
    EXPECT_NEAR(position().x, after.x, 1e-9);
    choose(kUndo);
    settle();
    EXPECT_NEAR(position().x, before.x, 1e-9) << "each undo puts one drag back";
    EXPECT_NEAR(position().y, before.y, 1e-9);
}
