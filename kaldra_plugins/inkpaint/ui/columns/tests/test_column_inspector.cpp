// The drawing-column inspector over two inspected columns that share one undo
// history: what the queries answer when the columns agree and differ, which
// commands make undo steps (and how many), and the page filled from them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

#include "DopingColumnInspectors.h"
#include "DrawingColumnTestSupport.h"
#include "SubColumnInspector.h"

using namespace drawingcols;

namespace {

// read_inspected takes no arguments, so the list it hands out has to live outside the fixture.
std::vector<SubColumn*>& inspected_list() {
    static std::vector<SubColumn*> list;
    return list;
}

std::vector<SubColumn*> read_inspected() { return inspected_list(); }

// Two drawing columns "A" and "B", inspected, their steps in one history.
struct TwoColumns : ::testing::Test {
    TwoColumns() {
        b.level->name = "B";
        a.track->set_prefix(QORString("A"));
        b.track->set_prefix(QORString("B"));
        // The sheet of b records into the history of a, so undoing through a.manager reaches both
        // columns and steps() counts the steps of both.
        b.t.s.sheet.set_recorder(&a.recorder);
        inspected_list() = {a.track, b.track};
        install_inspected_subcolumns(&read_inspected);
    }
    // This body runs before the members a and b are destroyed, so the inspector is not left with
    // pointers to their tracks.
    ~TwoColumns() override {
        install_inspected_subcolumns(nullptr);
        inspected_list().clear();
        b.t.s.sheet.set_recorder(nullptr);
    }
    // Counts the steps by undoing them, so a call also takes both columns back to where they were
    // before the first step. Checks of new values and of the undo name have to come before it.
    int steps() {
        int n = 0;
        while (a.manager.can_undo()) {
            a.manager.undo();
            ++n;
        }
        return n;
    }
    DopingColumnInspector& inspector() { return DopingColumnInspector::instance(); }

    DrawingSheet a{3};
    DrawingSheet b{3};
};

}  // namespace

TEST_F(TwoColumns, QueriesAnswerTheCommonValueOrTheirMixedAnswer) {
    EXPECT_STREQ(inspector().prefix()->c_str(), "Multiple");
    EXPECT_EQ(inspector().level_path(), nullptr) << "a path only for one column";
    EXPECT_EQ(inspector().prefix_first(), 1);
    // One column of the two set to postfix is enough to turn the common answer 1 into the mixed
    // answer -1.
    a.track->set_prefix_first(false);
    EXPECT_EQ(inspector().prefix_first(), -1);
    a.view->set_unit_type(MeasureUnits::kFields);
    EXPECT_EQ(inspector().pegging_units(), -1);

    inspected_list() = {b.track};
    EXPECT_STREQ(inspector().prefix()->c_str(), "B");
    ASSERT_NE(inspector().level_path(), nullptr);
    // With nothing inspected each query still has a fixed answer: null for the prefix, 2 for the
    // pegging display, 1 for both display options and -1 for the placement.
    inspected_list().clear();
    EXPECT_EQ(inspector().prefix(), nullptr);
    EXPECT_EQ(inspector().pegging_display(), 2);
    EXPECT_EQ(inspector().shows_dpi(), 1);
    EXPECT_EQ(inspector().shows_orientation(), 1);
    EXPECT_EQ(inspector().prefix_first(), -1);
    EXPECT_FALSE(inspector().registration_editable());
}

TEST_F(TwoColumns, PrefixIsCutToSevenWithBlanksMadeUnderscoresInOneStep) {
    // The blank becomes an underscore, giving the nine characters Hero_Walk, of which the first
    // seven stay: Hero_Wa.
    inspector().set_prefix(QORString("Hero Walk"));
    EXPECT_STREQ(a.track->prefix().c_str(), "Hero_Wa");
    EXPECT_STREQ(b.track->prefix().c_str(), "Hero_Wa");
    EXPECT_EQ(a.undo_name(), msg("kalinkpaint/UndoPrefixChange"));
    // The same prefix again changes nothing and records nothing.
    inspector().set_prefix(QORString("Hero_Wa"));
    // One step covers both columns, and undoing it gives each its own old prefix back, not a
    // common one.
    EXPECT_EQ(steps(), 1);
    EXPECT_STREQ(a.track->prefix().c_str(), "A");
    EXPECT_STREQ(b.track->prefix().c_str(), "B");
}

TEST_F(TwoColumns, PeggingAndPlacementStepOnlyForColumnsThatDiffer) {
    struct Case {
        const char* name;
        std::function<void(TwoColumns&)> act;
        int steps;
        std::function<void(TwoColumns&)> check;
    };
    // The cases run in order on the same two columns. Values set directly on the views make no
    // undo step, as the first case shows by expecting 0, so steps() does not take them back. That
    // is why the second case sets both displays to 0 again itself.
    const std::vector<Case> cases = {
        {"numeric shown already", [](TwoColumns& s) {
             s.a.view->set_pegging_display(1);
             s.b.view->set_pegging_display(1);
             s.inspector().set_pegging(1, s.inspector().pegging_units());
         }, 0, nullptr},
        {"numeric keeps each column's units", [](TwoColumns& s) {
             s.a.view->set_pegging_display(0);
             s.b.view->set_pegging_display(0);
             s.a.view->set_unit_type(MeasureUnits::kFields);
             // The units differ here, so pegging_units() answers -1, and set_pegging takes that as
             // leaving each column's units alone while it changes the display of both.
             s.inspector().set_pegging(1, s.inspector().pegging_units());
         }, 1, [](TwoColumns& s) {
             EXPECT_EQ(s.a.view->pegging_display(), 1);
             EXPECT_EQ(s.b.view->pegging_display(), 1);
             EXPECT_EQ(s.a.view->pegging_units_converter()->type(), MeasureUnits::kFields);
             EXPECT_EQ(s.b.view->pegging_units_converter()->type(), MeasureUnits::kFieldStandard);
         }},
        {"units for both", [](TwoColumns& s) { s.inspector().set_pegging(s.inspector().pegging_display(), 3); }, 1,
         [](TwoColumns& s) {
             // The display passed in is the one both columns already have, so only the units
             // change, in one step for the two.
             EXPECT_EQ(s.a.view->pegging_units_converter()->type(), 3);
             EXPECT_EQ(s.b.view->pegging_units_converter()->type(), 3);
         }},
        {"no placement chosen", [](TwoColumns& s) { s.inspector().set_prefix_first(-1); }, 0, nullptr},
        {"postfix", [](TwoColumns& s) { s.inspector().set_prefix_first(0); }, 1,
         [](TwoColumns& s) {
             EXPECT_FALSE(s.a.track->prefix_first());
             EXPECT_FALSE(s.b.track->prefix_first());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*this);
        if (c.check) c.check(*this);
        // A case without steps has no undo name to compare.
        if (c.steps > 0) {
            EXPECT_EQ(a.undo_name(), msg("kalinkpaint/UndoFormatChange"));
        }
        EXPECT_EQ(steps(), c.steps);
    }
}

// Each column records its own step here, so two columns give two steps, where a prefix or format
// change makes one for both.
TEST_F(TwoColumns, DpiToggleIsOneStepPerColumnAndUndoFlipsBack) {
    inspector().toggle_display_option(0);
    EXPECT_TRUE(a.view->show_resolution());
    EXPECT_TRUE(b.view->show_resolution());
    EXPECT_FALSE(a.view->show_orientation());
    EXPECT_EQ(a.undo_name(), msg("kalinkpaint/UndoDisplayChange"));
    EXPECT_EQ(steps(), 2);
    EXPECT_FALSE(a.view->show_resolution());
    EXPECT_FALSE(b.view->show_resolution());
}

TEST_F(TwoColumns, PageShowsMultipleAndAnEmptyNameForDifferentPrefixes) {
    inspector().refresh_page({a.track, b.track});
    QWidget* page = inspector().page_widget();
    EXPECT_EQ(page->findChild<QLineEdit*>("1016")->text(), QStringLiteral("Multiple"));
    EXPECT_EQ(page->findChild<QLineEdit*>("1009")->text(), QString());
    auto* units = page->findChild<QComboBox*>("1008");
    ASSERT_EQ(units->count(), 6);
    std::vector<int> types;
    for (int i = 0; i < units->count(); ++i) types.push_back(units->itemData(i).toInt());
    // The item data holds unit types, which part from the indices because 6 and 7 are left out:
    // type 8 stands at index 5.
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(units->currentIndex(), 5) << "both columns measure in unit type 8";
    // Pegging display "None" on both: its radio alone is checked.
    EXPECT_TRUE(page->findChild<QRadioButton*>("1007")->isChecked());
    EXPECT_FALSE(page->findChild<QRadioButton*>("1005")->isChecked());
    // Leaving the name box the page filled must not clear both prefixes.
    Q_EMIT page->findChild<QLineEdit*>("1009")->editingFinished();
    EXPECT_STREQ(a.track->prefix().c_str(), "A");
    EXPECT_EQ(steps(), 0);
}
