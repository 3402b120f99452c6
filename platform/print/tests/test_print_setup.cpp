// The Qt page set-up dialog: accepting gives the dialog's set-up, cancelling
// keeps the one given; an installed service replaces the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "FakePrintSetupService.h"
#include "QtTestEnv.h"

namespace {

// Accepts or rejects the modal dialog once it is up.
void answer_dialog(bool accept) {
    QTimer::singleShot(0, [accept] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return answer_dialog(accept);
        accept ? d->accept() : d->reject();
    });
}

}  // namespace

TEST(PrintSetupService, QtDialogAcceptGivesItsSetupAndCancelKeepsTheOld) {
    test_app();
    PageSetup setup;
    setup.landscape = true;
    setup.paper = "Letter";
    setup.paper_width_mm = 215.9;
    setup.paper_height_mm = 279.4;
    const PageSetup before = setup;

    answer_dialog(false);
    EXPECT_FALSE(print_setup_service().run_page_setup(setup));
    EXPECT_EQ(setup, before);

    answer_dialog(true);
    ASSERT_TRUE(print_setup_service().run_page_setup(setup));
    // The dialog opened on the set-up given and gave it back as chosen.
    EXPECT_TRUE(setup.landscape);
    EXPECT_NEAR(setup.paper_width_mm, 215.9, 0.5);
    EXPECT_NEAR(setup.paper_height_mm, 279.4, 0.5);
}

TEST(PrintSetupService, InstalledServiceReplacesTheDialogUntilRemoved) {
    FakePrintSetupService fake;
    fake.answer.paper = "A3";
    PrintSetupService* qt = &print_setup_service();
    {
        ScopedPrintSetupService scoped(&fake);
        PageSetup setup;
        EXPECT_TRUE(print_setup_service().run_page_setup(setup));
        EXPECT_EQ(setup.paper, "A3");
        EXPECT_EQ(fake.opened_on.size(), 1u);
    }
    EXPECT_EQ(&print_setup_service(), qt);
}
