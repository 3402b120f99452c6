// A scene-graph canvas repaints when a colour preference it draws with
// changes, and only then.
#include <gtest/gtest.h>

#include "CanvasRedrawQueue.h"
#include "KaldraColourPrefs.h"
#include "NodeGraphCanvas.h"

namespace {

TEST(NodeGraphCanvasColours, AChangedColourPreferenceQueuesARepaint) {
    KaldraColourPrefs& prefs = KaldraColourPrefs::instance();
    const QORColour red(1.0, 0.0, 0.0);
    // Pairs a change of one preference with whether canvases must be queued for it. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*change)(KaldraColourPrefs&, const QORColour&);
        bool repaints;
    } cases[] = {
        {"a family colour", [](KaldraColourPrefs& p, const QORColour& c) { p.set_colour(4, c); }, true},
        {"the camera colour", [](KaldraColourPrefs& p, const QORColour& c) { p.set_colour(2, c); }, true},
        {"the selected boxes' colour",
         [](KaldraColourPrefs& p, const QORColour& c) { p.set_selected_columns_colour(c); }, true},
        {"the selected frames' colour, not drawn here",
         [](KaldraColourPrefs& p, const QORColour& c) { p.set_selected_frames_colour(c); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preferences are one shared instance, so the old values are kept here and put back at
        // the end of the pass; otherwise red would leak into later cases and tests.
        const QORColour kept[] = {prefs.colour_at(4, false), prefs.colour_at(2, false), prefs.selected_columns_colour(),
                                  prefs.selected_frames_colour()};
        NodeGraphCanvas first, second;
        // Empties the queue after the canvases are built, so that an entry found below stems from
        // the change under test.
        CanvasRedrawQueue::instance().flush();
        c.change(prefs, red);
        // find() gives a negative index for a canvas that is not queued. Two canvases are used
        // because a change has to reach both.
        for (NodeGraphCanvas* canvas : {&first, &second})
            EXPECT_EQ(CanvasRedrawQueue::instance().find(canvas) >= 0, c.repaints);
        prefs.set_colour(4, kept[0]);
        prefs.set_colour(2, kept[1]);
        prefs.set_selected_columns_colour(kept[2]);
        prefs.set_selected_frames_colour(kept[3]);
        // Restoring the colours queues repaints too. They are flushed while the two canvases still
        // exist.
        CanvasRedrawQueue::instance().flush();
    }
    NodeGraphCanvas* gone = new NodeGraphCanvas;
    delete gone;
    prefs.set_colour(4, prefs.colour_at(4, false));  // a closed canvas hears nothing
    EXPECT_EQ(CanvasRedrawQueue::instance().count(), 0);
    CanvasRedrawQueue::instance().flush();
}

}  // namespace
