// The flex window kinds (dialog, bar, form, page, sheet) move their controls
// by the same rules from their own reference sizes; forms fit their frames;
// sheets lay their pages out inside the tab control and commit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTabBar>
#include <functional>

#include "FlexDialog.h"
#include "FlexFormView.h"
#include "FlexPropertySheet.h"
#include "QtTestEnv.h"

namespace {

using H = FlexHorizontalRule;
using V = FlexVerticalRule;
constexpr int kKeep = 101, kMove = 102, kStretch = 103;
const QSize kReference(200, 100);

// One window kind: what is shown, the widget whose size the rules follow and
// how controls and rules are entered.
struct Host {
    // Owns the outermost widget. The client is that widget or one inside it, so it is deleted
    // along with it.
    std::unique_ptr<QWidget> top;
    QWidget* client = nullptr;
    std::function<void(int, QWidget*)> enter;
    std::function<void(int, const FlexRule&, const FlexRule&)> add;
};

// Hides the concrete kind behind two functions, so the test can treat all kinds alike. They hold
// the bare pointer and may be called only while the host's top widget lives.
template <class T>
void bind(Host& h, T* w) {
    h.enter = [w](int id, QWidget* c) { w->set_control(id, c); };
    h.add = [w](int id, const FlexRule& x, const FlexRule& y) { w->add_rule(id, x, y); };
}

Host make_host(const std::string& kind, QMdiArea& area) {
    Host h;
    if (kind == "dialog") {
        auto* d = new FlexDialog;
        d->resize(kReference);  // its reference is its size when first shown
        h.top.reset(d), h.client = d, bind(h, d);
    } else if (kind == "bar") {
        auto* b = new FlexDialogBar("Bar", kReference);
        // The rules follow the pane inside the bar, so the controls go there and the bar's own
        // borders do not count.
        h.top.reset(b), h.client = b->pane(), bind(h, b);
    } else if (kind == "form") {
        auto* frame = new FlexMDIChildWindow;
        auto* f = new FlexFormView(kReference);
        frame->setWidget(f);
        area.addSubWindow(frame);
        // The frame is the widget to show and delete; the form inside it is the one measured.
        h.top.reset(frame), h.client = f, bind(h, f);
    } else if (kind == "page") {
        auto* p = new FlexPropertyPage(kReference);
        h.top.reset(p), h.client = p, bind(h, p);
    } else {
        auto* s = new FlexPropertySheet;
        s->resize(kReference);
        h.top.reset(s), h.client = s, bind(h, s);
    }
    return h;
}

// Gives the client the size by sizing what holds it.
void size_client(Host& h, const QSize& size) {
    // What surrounds the client keeps its size. If a 210 by 130 frame holds a client of 200 by
    // 100, a client of 260 by 190 needs 270 by 220. Where the client is the top widget itself, the
    // difference is zero.
    h.top->resize(h.top->size() - h.client->size() + size);
    pump_events_for(0);
}

TEST(FlexWindows, EveryKindMovesItsControlsByTheRules) {
    test_app();
    struct Step {
        const char* name;
        QSize client;
        QRect keep, move, stretch;
    };
    // Each step is worked out from the reference of 200 by 100, not from the step before. At 260
    // by 190 the growth is 60 and 90, so move goes from 140, 20 to 200, 110. At 230 by 110 it is
    // 30 and 10, giving 170, 30, and stretch becomes 80 by 40. Below the reference the growth
    // counts as zero.
    const Step steps[] = {
        {"at the reference", {200, 100}, {10, 20, 50, 30}, {140, 20, 50, 30}, {10, 60, 50, 30}},
        {"grown", {260, 190}, {10, 20, 50, 30}, {200, 110, 50, 30}, {10, 60, 110, 120}},
        {"below the reference", {150, 80}, {10, 20, 50, 30}, {140, 20, 50, 30}, {10, 60, 50, 30}},
        {"grown again", {230, 110}, {10, 20, 50, 30}, {170, 30, 50, 30}, {10, 60, 80, 40}},
    };
    for (const char* kind : {"dialog", "bar", "form", "page", "sheet"}) {
        SCOPED_TRACE(kind);
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        // Declared after the area, so it is destroyed first. In the other order the area would
        // delete the form's frame as its child and the host would then delete it again.
        Host h = make_host(kind, area);
        QWidget* keep = new QWidget(h.client);
        QWidget* move = new QWidget(h.client);
        QWidget* stretch = new QWidget(h.client);
        // These are the places the rules start from, so they are set before the window is shown
        // and first laid out.
        keep->setGeometry(10, 20, 50, 30);
        move->setGeometry(140, 20, 50, 30);
        stretch->setGeometry(10, 60, 50, 30);
        h.enter(kKeep, keep), h.enter(kMove, move), h.enter(kStretch, stretch);
        h.add(kKeep, H::keep(), V::keep());
        h.add(kMove, H::move(), V::move());
        h.add(kStretch, H::stretch(), V::stretch());
        h.top->show();
        pump_events_for(0);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            size_client(h, s.client);
            // Windows that keep their first size as their minimum stay there.
            if (s.client.width() < kReference.width())
                EXPECT_LE(h.client->width(), kReference.width());
            else
                ASSERT_EQ(h.client->size(), s.client);
            EXPECT_EQ(keep->geometry(), s.keep);
            EXPECT_EQ(move->geometry(), s.move);
            EXPECT_EQ(stretch->geometry(), s.stretch);
        }
        // Minimised, a size change leaves every control where it is.
        const QRect moved = move->geometry();
        // The state is set before the client is resized, so the new size arrives while minimised.
        // In a normal window 400 by 300 would put the moving control at 340, 220.
        h.top->setWindowState(Qt::WindowMinimized);
        h.client->resize(400, 300);
        EXPECT_EQ(move->geometry(), moved);
    }
}

TEST(FlexWindows, FormFitsItsFrameOnceAndTheFrameKeepsThatAsItsMinimum) {
    test_app();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* frame = new FlexMDIChildWindow;
    // Smaller than the form's 300 by 140, so the first update has to enlarge the frame.
    frame->resize(100, 60);
    auto* form = new FlexFormView({300, 140});
    frame->setWidget(form);
    area.addSubWindow(frame);
    EXPECT_TRUE(form->first_update_pending());
    frame->show();
    pump_events_for(0);
    EXPECT_FALSE(form->first_update_pending());
    EXPECT_EQ(form->size(), QSize(300, 140));
    // The minimum is the size of the whole frame, borders and title included, not that of the
    // form.
    EXPECT_EQ(frame->min_track_size(), frame->size());
    EXPECT_EQ(frame->minimumSize(), frame->size());
    // A later showing does not fit the frame again.
    frame->resize(frame->width() + 40, frame->height() + 20);
    frame->hide();
    frame->show();
    pump_events_for(0);
    // The enlarged size survives hiding and showing: 300 + 40 by 140 + 20. A second fit would have
    // brought back 300 by 140.
    EXPECT_EQ(form->size(), QSize(340, 160));
}

// A page whose saving the test can make fail.
struct Page : FlexPropertyPage {
    Page() : FlexPropertyPage({180, 60}) {}
    bool saves = true;
    bool save_data() override { return saves; }
};

struct Sheet : FlexPropertySheet {
    bool commits = true;
    bool commit(std::intptr_t) override { return commits; }
};

TEST(FlexWindows, SheetPlacesTheActivePageInsideTheTabControl) {
    test_app();
    Sheet sheet;
    auto* first = new Page;
    auto* second = new Page;
    sheet.add_page(first, "One");
    sheet.add_page(second, "Two");
    sheet.tab_control()->setGeometry(5, 5, 190, 70);
    // The tab control is laid out by a rule like other controls, under an id of its own, and the
    // pages then follow its rectangle.
    sheet.add_rule(FlexPropertySheet::kTabControlId, H::stretch(), V::stretch());
    sheet.resize(kReference);
    EXPECT_EQ(sheet.min_track_size(), QSize(0, 0));  // no page layout before the first showing
    sheet.show();
    pump_events_for(0);
    EXPECT_EQ(sheet.min_track_size(), kReference);
    EXPECT_EQ(sheet.minimumSize(), kReference);
    EXPECT_EQ(sheet.active_page(), first);

    // The height of the tab row depends on the style and font, so it is read from the tab bar
    // instead of being fixed.
    const int tabs = sheet.tab_bar()->tabRect(0).bottom() + 1;
    sheet.resize(260, 130);
    pump_events_for(0);
    // The sheet has grown from 200 by 100 by 60 and 30, so the tab control goes from 190 by 70 to
    // 250 by 100.
    EXPECT_EQ(sheet.tab_control()->geometry(), QRect(5, 5, 250, 100));
    // The page lies 4 pixels in from each side, 2 below the tabs and 3 above the bottom edge: x is
    // 5 + 4, the width 250 - 8 and the height 100 - tabs - 2 - 3.
    EXPECT_EQ(first->geometry(), QRect(9, 5 + tabs + 2, 242, 100 - tabs - 5));
    sheet.set_active_page(1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // The second page was not showing when the sheet grew, yet it gets the current rectangle once
    // it becomes active.
    EXPECT_EQ(second->geometry(), first->geometry());

    // Apply clears every page's modified flag only when saving and commit agree.
    struct Case { bool saves, commits, cleared; };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        // Only the second page can refuse to save, which shows that one refusal keeps the flags of
        // both pages.
        second->saves = c.saves;
        sheet.commits = c.commits;
        first->set_modified(true), second->set_modified(true);
        sheet.apply_pressed();
        EXPECT_EQ(!first->modified() && !second->modified(), c.cleared);
    }
    second->saves = true;
    sheet.commits = false;
    sheet.ok_pressed();
    EXPECT_TRUE(sheet.isVisible());
    sheet.commits = true;
    sheet.ok_pressed();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(FlexWindows, SheetViewSizesItsSheetToAtLeastTheView) {
    test_app();
    FlexPropertySheetView view;
    auto* sheet = new FlexPropertySheet;
    view.set_sheet(sheet);
    view.set_total_size({400, 100});
    view.resize(300, 200);
    view.show();
    pump_events_for(0);
    // Each dimension takes the larger of the total size and the view: 400 from the total, 200 from
    // the view.
    EXPECT_EQ(sheet->size(), QSize(400, 200));
    view.setFocus();
    pump_events_for(0);
    // Focus given to the view is passed on to the sheet or to a widget inside it.
    EXPECT_TRUE(sheet->hasFocus() || sheet->isAncestorOf(QApplication::focusWidget()));
}

}  // namespace
