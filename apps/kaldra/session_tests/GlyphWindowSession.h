// The session of the glyph window tests: the sample scene open, a camera
// added and selected, and the multiplane window opened from its page.
#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "InspectorWindow.h"
#include "LinkedInterfaces.h"
#include "MultiplaneNodes.h"
#include "MultiplaneWindow.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORScene.h"

class GlyphWindows : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
    }
    // A camera added to the current scene and selected as a click selects it.
    CNodeMPCamera* select_new_camera() {
        CNodeGraph* graph = app->current_scene()->graph();
        unsigned char result = 1;
        auto* camera = static_cast<CNodeMPCamera*>(CNodeMPCamera::node_descriptor()->make_node(graph, &result));
        camera->add_to_graph(graph);
        camera->set_selected(true);
        graph->selection_changed();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(app->main_frame(), &release);
        settle();
        return camera;
    }
    // The camera's multiplane window, opened with the button of its page.
    void open_multiplane_window(CNodeMPCamera* camera) {
        choose(51078);  // Properties
        InspectorWindow& properties = inspector_window();
        ASSERT_EQ(properties.page_count(), 1);
        QPushButton* open_window = button_named(properties.page_at(0)->page_widget(), "Multiplane Window");
        ASSERT_NE(open_window, nullptr);
        open_window->click();
        settle();
        settle();
        ASSERT_EQ(program_multiplane_window()->shown_serial(), camera->serial());
    }
    static QPushButton* button_named(QWidget* page, const char* text) {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};
