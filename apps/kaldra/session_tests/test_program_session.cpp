// The program in the test process: the sample opens in a scene-graph window
// of the main frame, and menu identifiers reach their commands.
#include "ProgramSession.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "QORFrameWin.h"
#include "QORScene.h"
#include "SceneWindowSet.h"

TEST_F(ProgramSession, SampleOpensInTheFrameAndNewSceneMakesASecondSet) {
    ASSERT_TRUE(open(sample_copy()));
    ASSERT_NE(app->current_scene(), nullptr);
    EXPECT_FALSE(app->main_frame()->mdi_area()->subWindowList().isEmpty());
    choose(57600);  // File > New
    EXPECT_EQ(app->window_sets().size(), 2u);
    EXPECT_TRUE(alerts.texts.empty());
}
