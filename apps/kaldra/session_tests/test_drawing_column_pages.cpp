// The sample's drawing column driven from the Properties window's pages by
// control id: its marks, pegging, prefix and placement each one undo step
// that undo takes back; the line-test colour and the registration permission;
// its level replaced by another level folder; a key's drawing renamed from the
// key page; and the Add Tone node's page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddToneColumnUI.h"
#include "CNodeAddTone.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "ColourWell.h"
#include "DopingCellData.h"
#include "DopingColumnInspectors.h"
#include "DopingColumnViews.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "DrawingList.h"
#include "InspectorWindow.h"
#include "MeasureUnits.h"
#include "PaintedLevel.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SubColumnView.h"
#include "XSheetSelection.h"
#include "XSheetViewRegistry.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// "frame:name" of every key in frame order.
std::string dcol_keys(const DopingSubColumn& track) {
    // A key on frame 5 showing drawing "5" adds "5:5 ". The blank after the last key stays in the
    // text, so an expected value built by hand, such as `fresh` in the replace test, has to end in
    // one too.
    std::string out;
    for (KeyCell* k : track.list_key_cells()) {
        // The cast is unchecked, so the track may hold nothing but DopingKeyCell keys. A key
        // without cell data is shown as "?" instead of being skipped, which keeps it visible in a
        // comparison.
        DopingCellData* d = static_cast<DopingKeyCell*>(k)->doping_data();
        out += std::to_string(k->frame()) + ":" + (d != nullptr ? d->drawing_name().c_str() : "?") + " ";
    }
    return out;
}

// The level's drawing names in list order.
std::string dcol_drawings(const CNodeInkPaint& node) {
    // The comma closes each name, so a search for "Hero_Wa 1," cannot match "Hero_Wa 13,". A node
    // without a drawing list gives an empty text.
    std::string out;
    if (DrawingList* list = node.drawing_list())
        for (int i = 0; i < list->count(); ++i) out += std::string(list->name_at(i).c_str()) + ",";
    return out;
}

// A small painted level folder in the sample's colour model, one drawing per frame.
std::string dcol_write_level(const std::string& folder, const std::string& name, const std::vector<int>& frames,
                             const std::string& sample) {
    // The colour model's path is the scene path with ".levels/sample.crm" appended, so `sample`
    // must be the path of the scene itself and not its folder.
    std::string error;
    const std::string model = sample + ".levels/sample.crm";
    const bool ok = write_painted_level(
        folder, name, model, frames,
        [](int) {
            // The callback ignores the frame number, so the drawings differ in name only. Both
            // buffers hold one entry per pixel, 8 x 8 = 64; a new size has to change both counts.
            PaintedPicture p;
            p.width = p.height = 8;
            p.line.assign(64, 255);
            p.region.assign(64, 1);
            p.region_codes = {0, painted_code(1)};
            p.ink_code = painted_code(1);
            return p;
        },
        60, 0, 0, error);
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. The
    // folder is therefore returned even when the write failed, with the failure already recorded.
    EXPECT_TRUE(ok) << error;
    return folder;
}

}  // namespace

// Fixture that opens the sample, finds its first painted level and selects that level's drawing
// column, so a test starts with the column's page in reach. Tests press controls by number and
// then read the track, its view and the node for the effect. Much of it is public because TEST_F
// bodies belong to derived classes, and the case tables there reach the fixture through a plain
// DrawingColumnPages reference, which gives no access to protected members.
class DrawingColumnPages : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        // The path is kept because the storing test opens the scene from it again and
        // dcol_write_level derives the colour model's path from it.
        sample = sample_copy();
        ASSERT_TRUE(open(sample));
        w = sheet_window();
        ASSERT_NE(w, nullptr);
        // The search ends at the first node that casts to CNodeInkPaint, since `ball` being null
        // is part of the loop condition. A later search must therefore reset `ball` first.
        for (QORLinkOb* l = app->current_scene()->graph()->nodes().head(); l != nullptr && ball == nullptr; l = l->next())
            ball = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()));
        ASSERT_NE(ball, nullptr) << "the sample has a painted level";
        ASSERT_NE(track(), nullptr);
        ASSERT_TRUE(show_properties());
        select_column(track()->parent());
    }

public:
    // The cases of the tables below drive the session through these.
    using ProgramSession::dialogs;
    using ProgramSession::home;
    // Asked of the node on every call and not kept, so after a replace, an undo or a reopened
    // scene the tests read the column the node has now. The result is null when sub-column 1 is
    // not a drawing column.
    DopingSubColumn* track() const { return dynamic_cast<DopingSubColumn*>(ball->get_sub_column(1)); }
    DopingSubColumnView* view() const { return dynamic_cast<DopingSubColumnView*>(SubColumnView::view_of(track())); }
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    // The column alone selected, as a click on its header selects it.
    void select_column(SubColumn* column) {
        // The old selection goes first, so this column is the only one selected and the page
        // cannot be showing several. The update that follows lets the Properties window catch up
        // before a test looks for controls.
        deselect_sheet(*w);
        SubColumnView::view_of(column)->set_selected(true);
        update();
    }
    // Compares the tab's page with the one drawing column inspector by address, so another kind of
    // page under the "Column" tab gives null and not a widget with unrelated controls.
    QWidget* column_page() {
        InspectorPage* page = properties_tab("Column");
        return page == &DopingColumnInspector::instance() ? page->page_widget() : nullptr;
    }
    // Finds a control by its object name, which is the id in decimal, and by its type. Null means
    // that the page is not showing or has no such child; most callers dereference the result
    // directly, so they rely on the page having been checked beforehand.
    template <class T>
    T* control(int id) {
        QWidget* page = column_page();
        return page != nullptr ? page->findChild<T*>(QString::number(id)) : nullptr;
    }
    // What the page's settings are, in one text.
    std::string settings() {
        // Gathers values from the view, the track and the node, so comparing two texts also
        // catches an undo that restores the changed setting but disturbs another one. A setting
        // missing from this text is not covered by that comparison.
        DopingSubColumnView* v = view();
        return "dpi=" + std::to_string(v->show_resolution()) + " orient=" + std::to_string(v->show_orientation()) +
               " peg=" + std::to_string(v->pegging_display()) +
               " units=" + std::to_string(v->pegging_units_converter()->type()) +
               " first=" + std::to_string(track()->prefix_first()) + " prefix=" + track()->prefix().c_str() +
               " level=" + ball->level_name().c_str() + " drawings=" + dcol_drawings(*ball);
    }
    void shoot(const char* leaf) {
#ifdef KALDRA_TEST_OUTPUT
        // The result of save is ignored: a picture that cannot be written does not fail the test.
        inspector_window().frame()->grab().save(QString(KALDRA_TEST_OUTPUT "/") + leaf);
#else
        (void)leaf;
#endif
    }

    std::string sample;
    // Neither this pointer nor `ball` is owned here. Both belong to the open scene, so a test that
    // closes it has to find them again before using them.
    XSheetWindow_WIN32* w = nullptr;
    CNodeInkPaint* ball = nullptr;
};

// Each case acts once, checks that the settings text changed and that the expected step is on
// offer, then undoes once and wants the old text back. Because of that undo, a case starts from
// the sample's own settings and does not depend on the ones before it.
TEST_F(DrawingColumnPages, EachSettingIsOneUndoStepThatUndoTakesBack) {
    ASSERT_NE(column_page(), nullptr) << "the drawing column's page is in the Properties window";
    shoot("drawing_column_page.png");
    // `step` is the message name of the undo step the action must file. `check` may be null, and
    // then only the change in settings() is tested.
    struct Case {
        const char* name;
        std::function<void(DrawingColumnPages&)> act;
        const char* step;
        std::function<void(DrawingColumnPages&)> check;
    };
    const std::vector<Case> cases = {
        {"dpi", [](DrawingColumnPages& s) { s.control<QCheckBox>(1003)->click(); },
         "kalinkpaint/UndoDisplayChange",
         [](DrawingColumnPages& s) { EXPECT_TRUE(s.view()->show_resolution()); }},
        {"orientation", [](DrawingColumnPages& s) { s.control<QCheckBox>(1004)->click(); },
         "kalinkpaint/UndoDisplayChange",
         [](DrawingColumnPages& s) { EXPECT_TRUE(s.view()->show_orientation()); }},
        {"pegging",
         [](DrawingColumnPages& s) {
             // Takes a mode other than the present one, as the step needs a real change. The
             // buttons 1005 to 1007 stand for modes 0 to 2: from mode 2, (2 + 1) % 3 gives 0 and
             // button 1005 is clicked.
             const int next = (s.view()->pegging_display() + 1) % 3;
             s.control<QRadioButton>(1005 + next)->click();
         },
         "kalinkpaint/UndoFormatChange", nullptr},
        {"units",
         [](DrawingColumnPages& s) {
             auto* units = s.control<QComboBox>(1008);
             // A failure here leaves only this lambda; the loop below goes on with its own checks.
             ASSERT_EQ(units->count(), 6);
             const int next = (units->currentIndex() + 1) % units->count();
             units->setCurrentIndex(next);
             // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
             // the test emits it itself.
             Q_EMIT units->activated(next);
             EXPECT_EQ(s.view()->pegging_units_converter()->type(), units->itemData(next).toInt());
         },
         "kalinkpaint/UndoFormatChange", nullptr},
        {"placement",
         [](DrawingColumnPages& s) {
             // Clicks whichever of the two placements is not in force, so the case works whatever
             // the sample starts with.
             s.control<QRadioButton>(s.track()->prefix_first() ? 1010 : 1011)->click();
         },
         "kalinkpaint/UndoFormatChange", nullptr},
        {"prefix",
         [](DrawingColumnPages& s) {
             auto* name = s.control<QLineEdit>(1009);
             // Typing replaces selected text; without this the new letters would be added to the
             // old prefix.
             name->selectAll();
             QTest::keyClicks(name, "Hero Walk");
             QTest::keyClick(name, Qt::Key_Return);
         },
         "kalinkpaint/UndoPrefixChange",
         [](DrawingColumnPages& s) {
             // The nine characters typed end up as seven, with the blank turned into an
             // underscore: "Hero Walk" becomes "Hero_Wa".
             EXPECT_STREQ(s.track()->prefix().c_str(), "Hero_Wa");
             EXPECT_STREQ(s.ball->level_name().c_str(), "Hero_Wa");
             // The new prefix must reach the drawings as well: none may still start with "Ball ",
             // and drawing 1 must be listed under the new name.
             const std::string names = dcol_drawings(*s.ball);
             EXPECT_EQ(names.find("Ball "), std::string::npos) << names;
             EXPECT_NE(names.find("Hero_Wa 1,"), std::string::npos) << names;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = settings();
        c.act(*this);
        update();
        EXPECT_NE(settings(), before);
        if (c.check) c.check(*this);
        EXPECT_TRUE(undo_names(c.step));
        choose(kUndo);
        update();
        EXPECT_EQ(settings(), before) << "undo takes the step back";
    }
}

TEST_F(DrawingColumnPages, APrefixNoColumnTakesMakesNoStepAndThePageShowsTheColumn) {
    ASSERT_NE(column_page(), nullptr);
    // The page shows this one column's level.
    EXPECT_EQ(control<QLineEdit>(1016)->text().toStdString(), std::string(ball->source_description().c_str()));
    EXPECT_EQ(control<QLineEdit>(1009)->text().toStdString(), std::string(track()->prefix().c_str()));
    // Shows that no prefix step is on offer beforehand, so the same check at the end speaks for
    // the edits in between.
    EXPECT_FALSE(undo_names("kalinkpaint/UndoPrefixChange"));
    // Leaving the box untouched, or typing the prefix it has, changes nothing.
    auto* name = control<QLineEdit>(1009);
    Q_EMIT name->editingFinished();
    name->selectAll();
    QTest::keyClicks(name, track()->prefix().c_str());
    QTest::keyClick(name, Qt::Key_Return);
    update();
    EXPECT_FALSE(undo_names("kalinkpaint/UndoPrefixChange"));
}

TEST_F(DrawingColumnPages, LineColourAndRegistrationPermissionAreSetWithoutUndo) {
    ASSERT_NE(column_page(), nullptr);
    auto* well = control<ColourWell>(1041);
    ASSERT_NE(well, nullptr);
    // As the colour chooser hands the well a colour.
    well->set_colour(QORColour(1.0, 0.0, 0.0, 1.0, false));
    well->colour_changed();
    update();
    EXPECT_DOUBLE_EQ(track()->colour_value().red(), 1.0);
    EXPECT_DOUBLE_EQ(track()->colour_value().green(), 0.0);

    auto* registration = control<QCheckBox>(1012);
    ASSERT_TRUE(registration->isEnabled());
    // The old value is remembered and not assumed, so the test holds whichever way the sample has
    // the permission set.
    const bool was = ball->asset_flag();
    registration->click();
    update();
    EXPECT_NE(ball->asset_flag(), was);
    EXPECT_EQ(control<QCheckBox>(1012)->isChecked(), ball->asset_flag()) << "the page reads the level's permission";
}

// Runs the replacement twice. Drawings 1 and 5 are names the column already exposes, so its keys
// must stay as they were; 2 and 3 are new to it, so the keys are laid out afresh. Both cases then
// go through undo, redo and undo, which leaves the old level in place for the next one.
TEST_F(DrawingColumnPages, ReplaceLevelKeepsTheTimingWhenTheNewNamesAreExposedAndUndoPutsTheOldLevelBack) {
    ASSERT_NE(column_page(), nullptr);
    struct Case {
        const char* name;
        std::vector<int> frames;
        bool keeps_timing;
    };
    const std::vector<Case> cases = {{"subset", {1, 5}, true}, {"all new", {2, 3}, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a folder of its own, hero0.lvl and then hero1.lvl.
        const std::string folder = dcol_write_level(home.file("hero" + std::to_string(n++) + ".lvl"), "Hero", c.frames, sample);
        const std::string keys = dcol_keys(*track());
        const std::string path = ball->source_description().c_str();
        // The file dialog's answer has to be in place before the click that opens it. The count of
        // runs taken next proves that the click opened exactly one dialog.
        dialogs.path = QString::fromStdString(folder);
        const int runs = dialogs.runs;
        QTest::mouseClick(control<QPushButton>(1013), Qt::LeftButton);
        update();
        EXPECT_EQ(dialogs.runs, runs + 1);
        EXPECT_EQ(dialogs.title.toStdString(), "Replace Level");
        EXPECT_TRUE(dialogs.types.contains("lvl"));
        ASSERT_NE(track(), nullptr);
        EXPECT_NE(std::string(ball->source_description().c_str()), path);
        EXPECT_STREQ(ball->level_name().c_str(), "Hero");
        EXPECT_EQ(dcol_drawings(*ball), "Hero " + std::to_string(c.frames[0]) + ",Hero " + std::to_string(c.frames[1]) + ",");
        // One key per drawing, on the frame of its own number: for {2, 3} this is "2:2 3:3 ".
        const std::string fresh = std::to_string(c.frames[0]) + ":" + std::to_string(c.frames[0]) + " " +
                                  std::to_string(c.frames[1]) + ":" + std::to_string(c.frames[1]) + " ";
        EXPECT_EQ(dcol_keys(*track()), c.keeps_timing ? keys : fresh);
        EXPECT_TRUE(undo_names("kalinkpaint/UndoReplaceLevel"));
        shoot("drawing_column_page_replaced.png");
        const std::string replaced = dcol_keys(*track());
        choose(kUndo);
        update();
        EXPECT_EQ(std::string(ball->source_description().c_str()), path);
        EXPECT_STREQ(ball->level_name().c_str(), "Ball");
        EXPECT_EQ(dcol_keys(*track()), keys);
        // Redo gives the same new level and column back.
        choose(kRedo);
        update();
        EXPECT_STREQ(ball->level_name().c_str(), "Hero");
        EXPECT_EQ(dcol_keys(*track()), replaced);
        choose(kUndo);
        update();
        EXPECT_EQ(std::string(ball->source_description().c_str()), path);
        EXPECT_STREQ(ball->level_name().c_str(), "Ball");
        EXPECT_EQ(dcol_keys(*track()), keys);
        // The next case presses a button on the column's page, so the column now in the track must
        // be selected again.
        select_column(track()->parent());
    }
    dialogs.path.clear();
}

TEST_F(DrawingColumnPages, RenameDrawingAcceptsOnlyAFreeNumberAndLetter) {
    KeyCell* key = track()->first_key_cell();
    ASSERT_NE(key, nullptr);
    const std::string old_name = static_cast<DopingKeyCell*>(key)->doping_data()->drawing_name().c_str();
    // Other keys are deselected first, so the page speaks for this key alone.
    w->root_view()->deselect_keys();
    w->root_view()->select_key(key, true);
    update();
    InspectorPage* page = properties_tab("Key");
    ASSERT_EQ(page, &DopingKeyCellInspector::instance());
    shoot("drawing_key_page.png");
    auto* rename = page->page_widget()->findChild<QPushButton*>("1003");
    ASSERT_NE(rename, nullptr);
    std::vector<std::string> seen;
    // Queued before the click further down, because that click does not return until the modal
    // dialog closes. The timer fires inside the dialog's own event loop, while the locals it
    // captures by reference are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<RenameDrawingDialog*>(QApplication::activeModalWidget());
        // Without the dialog nothing is recorded, and the comparison of `seen` fails afterwards.
        if (dialog == nullptr) return;
        auto* number = dialog->findChild<QLineEdit*>("1061");
        auto* letter = dialog->findChild<QLineEdit*>("1063");
        auto state = [&](const char* what) {
            seen.push_back(std::string(what) + "=" + (dialog->ok_button()->isEnabled() ? "ok" : "off") + ":" +
                           letter->text().toStdString());
        };
        state("opened");
        // The letter box must refuse a digit: its text stays empty and OK stays off.
        QTest::keyClicks(letter, "5");
        state("digit");
        number->setText("2");
        // Setting the text from code does not emit editingFinished, so it is emitted here to have
        // the number examined.
        Q_EMIT number->editingFinished();
        state("free");
        QTest::keyClicks(letter, "b");
        state("letter");
        dialog->grab().save(QString(KALDRA_TEST_OUTPUT "/rename_drawing_dialog.png"));
        QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
    });
    QTest::mouseClick(rename, Qt::LeftButton);
    update();
    // The key's own name is taken: OK stays off until the number is free.
    EXPECT_EQ(seen, (std::vector<std::string>{"opened=off:", "digit=off:", "free=ok:", "letter=ok:b"}));
    EXPECT_EQ(std::string(static_cast<DopingKeyCell*>(key)->doping_data()->drawing_name().c_str()), "2b");
    EXPECT_NE(dcol_drawings(*ball).find("Ball 2b,"), std::string::npos) << dcol_drawings(*ball);
    EXPECT_TRUE(undo_names("kalinkpaint/UndoRenameDrawing"));
    choose(kUndo);
    update();
    EXPECT_EQ(std::string(static_cast<DopingKeyCell*>(key)->doping_data()->drawing_name().c_str()), old_name);
}

// The key page's three removals ask first, as the level inspector's Remove
// does; declined they leave the drawing, agreed "Remove Scanning" takes its
// artwork from disk.
TEST_F(DrawingColumnPages, KeyPageRemovalsAskFirstAndRemoveTheKeysDrawingFromDisk) {
    KeyCell* key = track()->first_key_cell();
    ASSERT_NE(key, nullptr);
    const std::string drawing = static_cast<DopingKeyCell*>(key)->doping_data()->drawing_name().c_str();
    const std::filesystem::path folder(std::string(ball->level_path().c_str()));
    // For the level "Ball" and drawing "1" this is the folder "Ball_1.drw".
    const std::filesystem::path members_folder = folder / (std::string(ball->level_name().c_str()) + "_" + drawing + ".drw");
    auto members = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(members_folder)) {
            const std::string ext = e.path().extension().string();
            // Each comparison adds 0 or 1, so only artwork files are counted and anything else in
            // the folder is passed over. The iterator throws on a folder that does not exist, so
            // the folder itself must still be there for the last count after the removal.
            n += ext == ".lin" || ext == ".fil" || ext == ".gra";
        }
        return n;
    };
    ASSERT_TRUE(std::filesystem::is_directory(members_folder)) << members_folder;
    const int before = members();
    ASSERT_GT(before, 0);
    w->root_view()->deselect_keys();
    w->root_view()->select_key(key, true);
    update();
    InspectorPage* page = properties_tab("Key");
    ASSERT_EQ(page, &DopingKeyCellInspector::instance());
    for (int id : {1000, 1001, 1002}) {
        auto* b = page->page_widget()->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        // Answer 0 declines and 1 agrees. The texts are cleared for each button, so a size of one
        // means that this click asked exactly once.
        alerts.script = {0};
        alerts.texts.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        update();
        ASSERT_EQ(alerts.texts.size(), 1u) << id;
        EXPECT_NE(alerts.texts[0].find(QORMessage("kalinkpaint/RemoveCapture", "1").text.c_str()), std::string::npos);
        EXPECT_EQ(members(), before) << "declined, " << id;
    }
    alerts.script = {1};
    QTest::mouseClick(page->page_widget()->findChild<QPushButton*>("1002"), Qt::LeftButton);
    update();
    EXPECT_EQ(members(), 0) << "removed from disk";
}

// Buttons 3303 and 3302 turn the matte's alpha on and off, 3301 and 3300 the inverse, and 1001 and
// 1000 disable and enable the node. The test walks through these with undo and redo, so each check
// depends on the steps before it.
TEST_F(DrawingColumnPages, AddTonePageSetsTheMatteOfAddToneNodesAndTheirColumnsOnOff) {
    CNodeGraph& graph = *app->current_scene()->graph();
    unsigned char result = 1;
    auto* tone = static_cast<CNodeAddTone*>(CNodeAddTone::node_descriptor()->make_node(&graph, &result));
    ASSERT_NE(tone, nullptr);
    tone->add_to_graph(&graph);
    update();
    ASSERT_NE(tone->column(), nullptr);
    // Selected in the graph as a click on its glyph selects it.
    deselect_sheet(*w);
    tone->set_selected(true);
    graph.selection_changed();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(app->main_frame(), &release);
    update();
    InspectorPage* page = properties_tab("Node");
    ASSERT_EQ(page, add_tone_column_ui());
    QWidget* p = page->page_widget();
    shoot("add_tone_page.png");
    auto radio = [&](int id) { return p->findChild<QRadioButton*>(QString::number(id)); };
    EXPECT_TRUE(radio(3303)->isChecked()) << "a new node takes the matte's alpha";
    EXPECT_TRUE(radio(3300)->isChecked());
    // The order matters to the undo checks below: alpha goes off first and the inverse comes on
    // second, so the first undo must take back only the inverse.
    radio(3302)->click();
    radio(3301)->click();
    update();
    EXPECT_FALSE(tone->use_alpha());
    EXPECT_TRUE(tone->invert());
    // Each choice is its own step; undo takes them back one at a time.
    EXPECT_TRUE(undo_names("kalinkpaint/UndoToneSettings"));
    choose(kUndo);
    update();
    EXPECT_FALSE(tone->invert());
    EXPECT_FALSE(tone->use_alpha());
    EXPECT_TRUE(radio(3300)->isChecked()) << "the page follows the undo";
    choose(kUndo);
    update();
    EXPECT_TRUE(tone->use_alpha());
    choose(kRedo);
    choose(kRedo);
    update();
    EXPECT_FALSE(tone->use_alpha());
    EXPECT_TRUE(tone->invert());
    // Choosing the value it has files no step: the next undo takes the inverse back.
    radio(3301)->click();
    update();
    choose(kUndo);
    update();
    EXPECT_FALSE(tone->invert());
    choose(kRedo);
    update();
    radio(1001)->click();
    update();
    EXPECT_TRUE(tone->disabled());
    EXPECT_TRUE(radio(1001)->isChecked());
    radio(1000)->click();
    update();
    EXPECT_FALSE(tone->disabled());
}

// A new prefix and a replaced level reach the disk with the scene: the scene
// read again shows them.
TEST_F(DrawingColumnPages, PrefixAndReplacedLevelAreStoredWithTheScene) {
    // The cases build on each other: the second replaces the level that the first renamed, saved
    // and read back.
    struct Case {
        const char* name;
        std::function<void(DrawingColumnPages&)> act;
        const char* level;
        const char* drawings;
    };
    const std::vector<Case> cases = {
        {"prefix",
         [](DrawingColumnPages& s) {
             auto* name = s.control<QLineEdit>(1009);
             name->selectAll();
             QTest::keyClicks(name, "Hero");
             QTest::keyClick(name, Qt::Key_Return);
         },
         "Hero", "Hero 1,Hero 5,Hero 9,Hero 13,Hero 17,Hero 21,"},
        {"replace",
         [](DrawingColumnPages& s) {
             s.dialogs.path = QString::fromStdString(
                 dcol_write_level(s.home.file("saved.lvl"), "Saved", {2, 3}, s.sample));
             s.control<QPushButton>(1013)->click();
             // The path can be cleared at once, since the dialog has already run by the time click
             // returns.
             s.dialogs.path.clear();
         },
         "Saved", "Saved 2,Saved 3,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*this);
        update();
        // Checked before saving, so a failed edit is not mistaken for a failed store.
        ASSERT_STREQ(ball->level_name().c_str(), c.level);
        choose(57603);  // File > Save
        ASSERT_TRUE(app->close_current_scene());
        settle();
        ASSERT_TRUE(open(sample));
        // The node went with the closed scene, and the search below would not start with a pointer
        // left in place.
        ball = nullptr;
        for (QORLinkOb* l = app->current_scene()->graph()->nodes().head(); l != nullptr && ball == nullptr; l = l->next())
            ball = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()));
        ASSERT_NE(ball, nullptr);
        EXPECT_STREQ(ball->level_name().c_str(), c.level);
        EXPECT_EQ(dcol_drawings(*ball), c.drawings);
        EXPECT_STREQ(track()->prefix().c_str(), c.level);
        // The sheet window is fetched anew before select_column, which deselects through it.
        w = sheet_window();
        ASSERT_NE(w, nullptr);
        select_column(track()->parent());
    }
}

// "Refresh" checks the inspected column against its level: a key that names a
// drawing the level lacks, in place of one it has, is reported as a changed
// level, and a declined reload changes nothing.
TEST_F(DrawingColumnPages, RefreshChecksTheColumnAgainstItsLevel) {
    ASSERT_NE(column_page(), nullptr);
    alerts.texts.clear();
    control<QPushButton>(1028)->click();
    update();
    EXPECT_TRUE(alerts.texts.empty()) << "the sample's keys name its drawings";

    DopingCellData* data = static_cast<DopingKeyCell*>(track()->first_key_cell())->doping_data();
    // The sample's drawings are 1, 5, 9, 13, 17 and 21, so "3" names one that the level lacks,
    // while drawing 1 loses its key.
    data->set_drawing_name(QORString("3"));
    data->register_drawing();
    // Taken after the key was altered: declining must leave the wrong name where it is, not
    // restore the old one.
    const std::string keys = dcol_keys(*track());
    alerts.script = {0};  // no reload
    control<QPushButton>(1028)->click();
    update();
    ASSERT_FALSE(alerts.texts.empty());
    const std::string asked = QORMessage("kalinkpaint/LevelChanged").text.c_str();
    // Only the text before the first '%' is compared, as the alert has its placeholders filled in.
    // Without a '%', find gives npos and the whole text is compared.
    EXPECT_EQ(alerts.texts[0].substr(0, asked.find('%')), asked.substr(0, asked.find('%')));
    EXPECT_EQ(dcol_keys(*track()), keys);
    EXPECT_FALSE(undo_names("kalinkpaint/UndoReplaceLevel"));
}
