/*
 * Drives an InspectorWindow with pages that live on the test's stack and checks the page table,
 * the tabs and the listeners against each other. Page counts the calls the window makes to it, and
 * Listener keeps the pages it was told of in order. The pages are declared after the window and so
 * are destroyed before it, which is why the tests take them out at the end.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "CapturedStderr.h"
#include "ControlResizer.h"
#include "FakeControlGeometry.h"
#include "InspectorWindow.h"
#include "PropertySheetWidget.h"
#include "QtControlGeometry.h"

namespace {

// An inspector page with a plain widget, counting refreshes and removals, and
// an optional resizer measured at a given reference size.
struct Page : InspectorPage {
    explicit Page(const char* t = "") : own_title(t) {}
    // A member, not a heap object: a sheet that still had it as a child would delete memory it
    // does not own.
    QWidget widget;
    QORString own_title;
    int refreshes = 0, removals = 0;
    FakeControlGeometry geometry;
    // Holds a pointer to geometry, and is declared after it so that it is destroyed first.
    std::unique_ptr<ControlResizer> sizer;
    QORString title() const override { return own_title; }
    QWidget* page_widget() override { return &widget; }
    void refresh() override { ++refreshes; }
    void removed() override {
        ++removals;
        // The base class still does its part; the count comes on top.
        InspectorPage::removed();
    }
    ControlResizer* resizer() const override { return sizer.get(); }
    void give_resizer(int w, int h) {
        sizer = std::make_unique<ControlResizer>(&geometry);
        sizer->measure_with_size(w, h);
    }
};

struct Listener : InspectorListener {
    // Repeats are kept, so a page announced twice shows up twice.
    std::vector<InspectorPage*> told;
    void page_changed(InspectorPage* p) override { told.push_back(p); }
};

QString tab_text(const InspectorWindow& w, int i) { return w.sheet()->tabText(i); }

}  // namespace

TEST(InspectorFrame, EmptyPagesAndThePlaceholder) {
    InspectorWindow w;
    EXPECT_EQ(w.frame()->windowTitle(), "Properties");
    EXPECT_EQ(w.sheet()->objectName(), "Inspector");
    EXPECT_FALSE(w.empty_text()->isHidden());
    EXPECT_EQ(w.empty_text()->text(), "Nothing Selected");
    EXPECT_TRUE(w.sheet()->isHidden());
    EXPECT_STREQ(w.layout_name().c_str(), "InspectorWindow");

    // a has an empty title and takes the one given to insert_page; b keeps its own.
    Page a, b("Own title");
    Listener l;
    w.add_listener(&l);
    ASSERT_TRUE(w.insert_page(&a, "Node"));
    EXPECT_TRUE(w.empty_text()->isHidden());
    EXPECT_FALSE(w.sheet()->isHidden());
    ASSERT_EQ(w.sheet()->count(), 1);  // the placeholder went
    ASSERT_TRUE(w.insert_page(&b, "Column"));
    // The page added second comes first, in the table and in the sheet.
    EXPECT_EQ(w.page_at(0), &b);
    EXPECT_EQ(b.index(), 0);
    EXPECT_EQ(a.index(), 1);
    EXPECT_EQ(tab_text(w, 0), "Own title");
    EXPECT_EQ(tab_text(w, 1), "Node");
    EXPECT_EQ(w.sheet()->currentWidget(), &b.widget);
    // Each insertion activates the new page, and the listener hears of it once.
    EXPECT_EQ(l.told, (std::vector<InspectorPage*>{&a, &b}));
    EXPECT_EQ(w.sheet_page_count(), 2);

    w.remove_page(&a);
    w.remove_page(&b);
    EXPECT_EQ(a.removals, 1);
    EXPECT_EQ(w.page_count(), 0);
    // The last removal brings the placeholder back, so the count is 1 and not 0.
    ASSERT_EQ(w.sheet()->count(), 1);
    EXPECT_EQ(w.sheet()->widget(0), w.placeholder().page_widget());
    EXPECT_EQ(tab_text(w, 0), "Test");
    w.show_empty();
    EXPECT_FALSE(w.empty_text()->isHidden());
    EXPECT_TRUE(w.sheet()->isHidden());
    w.remove_listener(&l);
}

TEST(InspectorFrame, ActivationRefreshAndKeys) {
    InspectorWindow w;
    Page a, b, c;
    w.insert_page(&a, "A");
    w.insert_page(&b, "B");
    w.insert_page(&c, "C");  // sheet: C B A, C current
    w.refresh();
    EXPECT_EQ(c.refreshes, 1);
    EXPECT_FALSE(w.refresh_pending());
    w.refresh();
    EXPECT_EQ(c.refreshes, 1);  // nothing pending

    // Control+Page Down goes to the next page, which activates it.
    w.frame()->show();
    // From C at index 0 to B at index 1.
    QTest::keyClick(w.sheet(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.sheet()->currentWidget(), &b.widget);
    EXPECT_EQ(w.current_index(), 1);
    EXPECT_TRUE(w.refresh_pending());
    EXPECT_TRUE(w.fit_pending());
    w.refresh();
    EXPECT_EQ(b.refreshes, 1);
    QTest::keyClick(w.sheet(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.current_index(), 0);
    // Control+Tab goes forward like Control+Page Down, from C to B again.
    QTest::keyClick(w.sheet(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.current_index(), 1);
    // A click on a tab activates too.
    w.sheet()->setCurrentIndex(2);
    EXPECT_EQ(w.current_index(), 2);
    // current_index() is 2 here, so this also checks that it falls back to 0 with the table empty.
    w.clear_pages();
    EXPECT_EQ(w.page_count(), 0);
    EXPECT_EQ(w.current_index(), 0);
    EXPECT_EQ(c.removals, 1);
}

TEST(InspectorFrame, MinimumSizeFromTheActivePage) {
    InspectorWindow w;
    EXPECT_EQ(w.minimum_size(), QSize(120, 120));
    Page big, small;
    big.give_resizer(300, 200);
    small.give_resizer(60, 50);
    // Smaller than the 120 x 120 minimum, so the frame has to grow.
    w.frame()->resize(50, 50);
    w.insert_page(&small, "S");
    w.refresh();
    int bw = 0, bh = 0;
    // Measured through the same frame as in minimum_size(), so the expected sizes hold whatever
    // the platform's fonts and borders are.
    const QtControlGeometry frame(w.frame());
    small.sizer->min_track_size(frame, bw, bh);
    // Follows both cases of minimum_size(): a width of 80 gives 120, one of 150 gives 170.
    EXPECT_EQ(w.minimum_size().width(), bw < 100 ? 120 : bw + 20);
    EXPECT_EQ(w.minimum_size().height(), bh + 40);

    // Activating a page marks the window for fitting; the next update grows it.
    w.insert_page(&big, "B");
    big.sizer->min_track_size(frame, bw, bh);
    w.refresh();
    // Holds for a minimum width of 100 or more, where 20 is added; the frame was smaller before,
    // so it ends exactly at the minimum.
    EXPECT_EQ(w.frame()->width(), bw + 20);
    EXPECT_EQ(w.frame()->height(), bh + 40);
    w.clear_pages();
}

TEST(InspectorFrame, AThirtyThirdPageIsRefused) {
    InspectorWindow w;
    // The window keeps raw pointers, and the pages stay where they are when the vector grows
    // because it holds pointers to them.
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < InspectorWindow::kMaxPages; ++i) {
        pages.push_back(std::make_unique<Page>());
        ASSERT_TRUE(w.insert_page(pages.back().get(), "P"));
    }
    Page extra;
    const std::string err = stderr_of([&] { EXPECT_FALSE(w.insert_page(&extra, "X")); });
    EXPECT_NE(err.find("32 pages"), std::string::npos);
    EXPECT_EQ(w.page_count(), 32);
    // The refusal comes before set_place, so the page knows of no window.
    EXPECT_EQ(extra.window(), nullptr);
    // Null is turned down before the table is looked at, with no message.
    EXPECT_FALSE(w.insert_page(nullptr, "null"));
    w.clear_pages();
}

TEST(InspectorFrame, CloseHidesAndMessagePagesShowText) {
    InspectorWindow w;
    // The constructor leaves the frame hidden, so it is shown first; otherwise the check after
    // close() would prove nothing.
    w.frame()->show();
    w.frame()->close();
    EXPECT_TRUE(w.frame()->isHidden());
    EXPECT_NE(w.frame(), nullptr);

    MessagePage m("Info");
    EXPECT_STREQ(m.text().c_str(), "Info");
    m.set_text("Two nodes selected");
    EXPECT_STREQ(m.text().c_str(), "Two nodes selected");
    EXPECT_EQ(m.label()->alignment(), Qt::AlignCenter);
    w.insert_page(&m, "ignored");
    // The tab takes the page's title, which set_text left alone, and not the title passed in.
    EXPECT_EQ(tab_text(w, 0), "Info");
    w.clear_pages();
}
