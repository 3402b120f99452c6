// The inspector back-ends of numeric tracks and keys: the page's state from
// the selection, the settings applied to every selected view as one undo
// step, the one key's value as text and its "Ratioed" switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "MeasureUnits.h"
#include "MoveColumn.h"
#include "MoveColumnInspectorPage.h"
#include "SubColumnInspector.h"
#include "NumericKeyCellInspector.h"
#include "NumericSheet.h"
#include "NumericSubColumnInspector.h"
#include "NumericViews.h"
#include "RatioLink.h"

namespace {

// The callbacks that Inspected installs return a copy of this list each time they are asked. A
// test changes the selection by writing to the list, with no need to install anything again.
std::vector<SubColumn*>& inspected() {
    static std::vector<SubColumn*> list;
    return list;
}
std::vector<KeyCell*>& inspected_keys() {
    static std::vector<KeyCell*> list;
    return list;
}

// Tracks of the given kinds side by side in one column, inspected.
struct Inspected {
    // The list must not be empty: the first track goes to NumericSheet, which builds the sheet
    // around it. The others join the same column by hand, with 40 frames to match NumericSheet's
    // default and a view each.
    explicit Inspected(std::vector<NumericSubColumn*> tracks) : n(tracks.front()) {
        for (std::size_t i = 1; i < tracks.size(); ++i) {
            tracks[i]->make_header_cells();
            n.t.s.column(0).add_sub_column(tracks[i], nullptr);
            tracks[i]->adopt_frame_count(40);
            n.t.s.view(0).add_child_for(tracks[i], true);
        }
        n.t.refresh();
        for (NumericSubColumn* t : tracks) {
            // The unit is set on the track directly, so the view is told through value_edited()
            // afterwards. Every track must have a numeric view here, since the cast result is used
            // unchecked.
            t->set_measure_type(MeasureUnits::kInternal);
            views.push_back(dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(t)));
            views.back()->value_edited();
        }
        inspected().assign(tracks.begin(), tracks.end());
        install_inspected_subcolumns([] { return inspected(); });
        install_inspected_column_list([] { return inspected(); });
        install_inspected_key_cells([] { return inspected_keys(); });
    }
    // This body runs before the members are destroyed, so the callbacks and both lists are emptied
    // while the tracks still exist. Otherwise the static lists would carry dangling pointers into
    // the next test.
    ~Inspected() {
        install_inspected_subcolumns(nullptr);
        install_inspected_column_list(nullptr);
        install_inspected_key_cells(nullptr);
        inspected().clear();
        inspected_keys().clear();
    }
    NumericSubColumnInspector& page() const { return NumericSubColumnInspector::instance(); }

    NumericSheet n;
    std::vector<NumericSubColumnView*> views;
};

}  // namespace

// The units offered are those that every selected kind allows. Positions take 1 to 8 and scales 6
// and 9, so a scale beside a position leaves only 6. An angle takes 10 and 11, shares none with a
// position, and the list is empty.
TEST(NumericInspectors, UnitsAllowedForTheWholeSelection) {
    struct Case {
        const char* name;
        std::vector<int> kinds;  // 0 plain, 1 angle, 2 scale
        std::vector<int> units;
    };
    const std::vector<Case> cases = {
        {"positions", {0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"scales", {2}, {6, 9}},
        {"angles", {1}, {10, 11}},
        {"an angle and a position", {1, 0}, {}},
        {"a scale and a position", {2, 0}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NumericSubColumn*> tracks;
        for (int k : c.kinds)
            tracks.push_back(k == 1 ? new AngleSubColumn : k == 2 ? static_cast<NumericSubColumn*>(new ScaleSubColumn)
                                                                  : new NumericSubColumn(1));
        Inspected s(tracks);
        EXPECT_EQ(NumericSubColumnInspector::allowed_units(s.page().selection()), c.units);
        EXPECT_EQ(s.page().page_state().units.size(), c.units.size());
    }
}

// Each digit of a code is one more than its field in the state: hundreds for the display type,
// tens for the increment, ones for the absolute setting. So 132 gives 0, 2 and 1, and 412 gives 3,
// 0 and 1. Views that disagree, such as 111 and 211, give display type 1 with the other two at 0.
TEST(NumericInspectors, PageStateFromTheSelectionsCodes) {
    struct Case {
        std::vector<int> codes;
        int display_type, absolute, increment;
    };
    for (const Case& c : {Case{{111, 211}, 1, 0, 0}, Case{{132, 132}, 0, 1, 2}, Case{{321}, 2, 0, 1},
                          Case{{412}, 3, 1, 0}, Case{{221}, 1, 0, 1}}) {
        SCOPED_TRACE(c.codes.front());
        std::vector<NumericSubColumn*> tracks;
        for (std::size_t i = 0; i < c.codes.size(); ++i) tracks.push_back(new NumericSubColumn(1));
        Inspected s(tracks);
        for (std::size_t i = 0; i < c.codes.size(); ++i) s.views[i]->set_display_code(c.codes[i]);
        const NumericSubColumnInspector::PageState st = s.page().page_state();
        EXPECT_EQ(st.display_type, c.display_type);
        EXPECT_EQ(st.absolute, c.absolute);
        EXPECT_EQ(st.increment, c.increment);
        // The state is turned back into a code. It must equal the first view's code when the
        // selection agrees; for 111 and 211 the state stands for 211, so the comparison has to be
        // false.
        EXPECT_EQ(NumericSubColumnInspector::code_of(st.display_type, st.increment, st.absolute) == c.codes.front(),
                  c.codes.size() == 1 || c.codes[0] == c.codes[1]);
    }
}

TEST(NumericInspectors, DisplayCodeForEveryViewIsOneStepAndUndoRestoresTheWidth) {
    Inspected s({new NumericSubColumn(1), new NumericTSubColumn});
    // The two-component view is the one measured. Going from 111 to 221 drops the key part but
    // adds a bracketed increment to both components, so the column has to grow.
    const double width = s.views[1]->inq_width();
    s.page().set_display_code(0);
    EXPECT_FALSE(s.n.manager.can_undo()) << "codes below 1 are ignored";
    s.page().set_display_code(221);
    EXPECT_EQ(s.views[0]->display_code(), 221);
    EXPECT_EQ(s.views[1]->display_code(), 221);
    EXPECT_GT(s.views[1]->inq_width(), width);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoDisplayChange"));
    // Two views changed, yet the history holds a single step, and undoing it must also restore the
    // width that the old code gave.
    EXPECT_EQ(s.n.steps(), 1);
    s.n.manager.undo();
    EXPECT_EQ(s.views[1]->display_code(), 111);
    EXPECT_DOUBLE_EQ(s.views[1]->inq_width(), width);
}

TEST(NumericInspectors, DecimalPlacesAndUnits) {
    Inspected s({new NumericSubColumn(1)});
    NumericSubColumn& t = *s.views[0]->numeric();
    // A negative count is refused and files nothing, while one that is too high is cut to 25 and
    // filed as a normal change. Undo then returns to 2, the precision the track had before.
    s.page().set_decimal_places(-1);
    EXPECT_FALSE(s.n.manager.can_undo());
    s.page().set_decimal_places(40);
    EXPECT_EQ(t.precision(), 25);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoPrecisionChange"));
    s.n.manager.undo();
    EXPECT_EQ(t.precision(), 2);

    s.page().set_unit_type(MeasureUnits::kInternal);
    EXPECT_EQ(t.units().type(), MeasureUnits::kInternal) << "the unit it already has: nothing filed";
    s.page().set_unit_type(MeasureUnits::kInches);
    EXPECT_EQ(t.units().type(), MeasureUnits::kInches);
    // The unit is held both in the track's units and in its measure type, and a change has to move
    // the two together.
    EXPECT_EQ(t.measure_type(), MeasureUnits::kInches);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoUnitChange"));
    s.n.manager.undo();
    EXPECT_EQ(t.units().type(), MeasureUnits::kInternal);
    // The state's unit is an index into its own list of allowed units and not a unit type. The
    // type is the second member of the entry it points to, and at() throws if the index does not
    // fit the list.
    EXPECT_EQ(s.page().page_state().units.at(static_cast<std::size_t>(s.page().page_state().unit)).second,
              MeasureUnits::kInternal);
}

TEST(NumericInspectors, GraphTargetIsTheOneTrackOfOneComponent) {
    Inspected s({new NumericSubColumn(1), new NumericTSubColumn, new NumericSubColumn(1)});
    NumericSubColumn* first = s.views[0]->numeric();
    NumericSubColumn* other = s.views[2]->numeric();
    EXPECT_EQ(s.page().graph_target(), nullptr) << "two tracks of one component";
    // The two-component track is passed over rather than counted as a rival, so one track of one
    // component beside it is still a clear target.
    inspected() = {first, s.views[1]->subcolumn()};
    EXPECT_EQ(s.page().graph_target(), first);
    // No track selected: the selected keys' track, when it is one.
    inspected().clear();
    // Both keys lie on the same track, which makes it the target. Adding a key of another track
    // afterwards leaves the choice open, and the answer is null again.
    inspected_keys() = {NumericSheet::key_at(*other, 2, 1.0), NumericSheet::key_at(*other, 6, 2.0)};
    EXPECT_EQ(s.page().graph_target(), other);
    inspected_keys().push_back(NumericSheet::key_at(*first, 4, 1.0));
    EXPECT_EQ(s.page().graph_target(), nullptr);
}

// The text lists the components in order with the track's two decimals and a blank between them.
// Typed text must hold one number for each component or it is dropped whole, so the lone 4 does
// not even reach component 0. Extra blanks around the numbers do no harm.
TEST(NumericInspectors, KeyValueTextAndTypedValues) {
    Inspected s({new NumericTSubColumn});
    NumericSubColumn& t = *s.views[0]->numeric();
    NumericSheet::key_at(t, 3, 1.5, -2.0);
    s.n.t.refresh();
    NumericKeyCellInspector& k = NumericKeyCellInspector::instance();
    EXPECT_STREQ(k.inq_value_text().c_str(), "") << "no key inspected";
    inspected_keys() = {t.find_key(3)};
    EXPECT_STREQ(k.inq_value_text().c_str(), "1.50 -2.00");
    EXPECT_TRUE(k.value_editable());
    k.apply_value_text(QORString("4"));
    EXPECT_DOUBLE_EQ(NumericSheet::value(t, 3, 0), 1.5) << "one number for two components changes nothing";
    EXPECT_FALSE(s.n.manager.can_undo());
    k.apply_value_text(QORString(" 4  5.25 "));
    EXPECT_DOUBLE_EQ(NumericSheet::value(t, 3, 0), 4.0);
    EXPECT_DOUBLE_EQ(NumericSheet::value(t, 3, 1), 5.25);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoNumberEdit"));

    inspected_keys() = {t.find_key(3), NumericSheet::key_at(t, 9, 0.0, 0.0)};
    EXPECT_STREQ(k.inq_value_text().c_str(), "") << "two keys";
    // The count is taken after the key at frame 9 is made, so the comparison covers set_ratioed()
    // alone.
    const int steps = s.n.steps();
    k.set_ratioed(true);
    EXPECT_EQ(s.n.steps(), steps) << "Ratioed does nothing for two keys";
}

TEST(NumericInspectors, RatioedKeyIsReadOnlyAndUndoGivesItsSettingsBack) {
    Inspected s({new NumericSubColumn(1)});
    NumericSubColumn& t = *s.views[0]->numeric();
    auto* key = NumericSheet::key_at(t, 2, 3.0);
    s.n.t.refresh();
    inspected_keys() = {key};
    NumericKeyCellInspector& k = NumericKeyCellInspector::instance();
    k.set_ratioed(true);
    ASSERT_NE(key->ratio_link(), nullptr);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoSetKeyRatioed"));
    EXPECT_FALSE(k.value_editable());
    auto* view = dynamic_cast<NumericKeyCellView*>(s.views[0]->find_cell_view(2));
    ASSERT_NE(view, nullptr);
    QORRectangle row;
    s.views[0]->inq_row_rect(row, 2);
    EXPECT_FALSE(view->edit_on_open(Vector2(row.min_x() + 2.0, row.min_y() + 5.0))) << "no editing in place";
    // The lock frame gives the link a setting worth keeping. The pointer is saved next, because
    // ratio_link() answers null once the switch is off; undo must bring back this same object and
    // not a fresh one.
    key->ratio_link()->set_lock_frame(7);
    RatioKeyCellData* data = key->ratio_link();
    k.set_ratioed(false);
    EXPECT_EQ(key->ratio_link(), nullptr);
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoSetKeyUnRatioed"));
    s.n.manager.undo();
    EXPECT_EQ(key->ratio_link(), data) << "the same ratio settings come back";
    // The second undo reaches the step that made the key ratioed, so the link goes away again.
    s.n.manager.undo();
    EXPECT_EQ(key->ratio_link(), nullptr);
}

TEST(NumericInspectors, MovePageShowsPathWithoutMoveColumnsAndRebuildsEverySelectedOne) {
    MoveColumnInspectorPage& back_end = MoveColumnInspectorPage::instance();
    QWidget* page = back_end.inspector_page()->page_widget();
    // The page's buttons are looked up by object name, which is a number written as text.
    auto radio = [&](const char* id) { return page->findChild<QRadioButton*>(QString::fromLatin1(id)); };
    ASSERT_NE(radio("3254"), nullptr);
    back_end.inspect();
    EXPECT_TRUE(radio("3231")->isChecked()) << "\"Path\" with nothing selected";

    auto* a = new MoveColumn;
    Inspected s({new NumericSubColumn(1)});
    // Inspected takes numeric tracks only, so the two move columns join its column by hand, in the
    // same steps as its constructor uses for further tracks.
    a->make_header_cells();
    s.n.t.s.column(0).add_sub_column(a, nullptr);
    a->adopt_frame_count(40);
    s.n.t.s.view(0).add_child_for(a, true);
    auto* b = new MoveColumn;
    b->make_header_cells();
    s.n.t.s.column(0).add_sub_column(b, nullptr);
    b->adopt_frame_count(40);
    s.n.t.s.view(0).add_child_for(b, true);
    s.n.t.refresh();
    // The selection is replaced and not extended, so the numeric track that Inspected put there
    // does not take part.
    inspected() = {a, b};
    back_end.inspect();
    EXPECT_TRUE(radio("3226")->isChecked()) << "\"2 Subcolumns\"";
    radio("3254")->click();
    EXPECT_EQ(a->mode(), MoveColumn::kPolar);
    EXPECT_EQ(b->mode(), MoveColumn::kPolar) << "every selected move column, not only the first";
    EXPECT_NE(a->find_sub_column(MoveColumn::kDirectionId), nullptr);
    EXPECT_TRUE(radio("3254")->isChecked());
    // The click changes the columns in the order of the selection and files a step for each. The
    // first undo therefore takes back b, the last one changed, and leaves a in polar mode.
    s.n.manager.undo();
    EXPECT_EQ(b->mode(), MoveColumn::kSeparate);
    EXPECT_EQ(a->mode(), MoveColumn::kPolar) << "one step per column";
    s.n.manager.undo();
    EXPECT_EQ(a->mode(), MoveColumn::kSeparate);
}

TEST(NumericInspectors, ColumnPageControlsSetEveryTrack) {
    Inspected s({new NumericSubColumn(1), new NumericSubColumn(1)});
    NumericSubColumnInspector& back_end = s.page();
    QWidget* page = back_end.inspector_page()->page_widget();
    back_end.inspect();
    auto* decimals = page->findChild<QLineEdit*>(QStringLiteral("3214"));
    auto* display = page->findChild<QComboBox*>(QStringLiteral("3212"));
    auto* units = page->findChild<QComboBox*>(QStringLiteral("3209"));
    ASSERT_NE(decimals, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(decimals->text().toStdString(), "2");
    // Two plain tracks allow the units 1 to 8, so the box has eight entries.
    EXPECT_EQ(units->count(), 8);
    EXPECT_EQ(units->currentData().toInt(), MeasureUnits::kInternal);
    decimals->setText(QStringLiteral("40"));
    // setText() does not emit editingFinished, so the signal is sent by hand as if the user had
    // left the field. The 40 is cut to 25 in both tracks, and the field must then show the 25
    // instead of the typed text.
    Q_EMIT decimals->editingFinished();
    EXPECT_EQ(s.views[0]->numeric()->precision(), 25);
    EXPECT_EQ(s.views[1]->numeric()->precision(), 25);
    EXPECT_EQ(decimals->text().toStdString(), "25");
    page->findChild<QRadioButton*>(QStringLiteral("3205"))->click();
    // The button changes only the tens digit, the increment: 111 becomes 121 in both views.
    EXPECT_EQ(s.views[0]->display_code(), 121);
    EXPECT_EQ(s.views[1]->display_code(), 121);
    // This code is set on the view behind the page's back, so the controls are stale until
    // inspect() reads the selection again. With 121 beside 211 the state falls back to display
    // type 1, the entry at index 1.
    s.views[1]->set_display_code(211);
    back_end.inspect();
    EXPECT_EQ(display->currentIndex(), 1) << "mixed codes show \"Values Only\"";
    EXPECT_TRUE(page->findChild<QRadioButton*>(QStringLiteral("3202"))->isChecked());
}
