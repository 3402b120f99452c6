/*
 * Adds a vector file node to the scene graph window. execute() goes from the application through
 * its window set to the graph view, and does nothing when a step yields null.
 */
#include "VectorImportCommand.h"

#include "NodeGraphCanvas.h"
#include "Rectangle.h"
#include "SceneController.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "StandInCNode.h"
#include "VectorNodeTypes.h"

void VectorImportCommand::execute(QORApp_PBC& app) {
    auto* scenes = dynamic_cast<SceneController*>(&app);
    SceneWindowSet* set = scenes != nullptr ? scenes->scene_window_set() : nullptr;
    auto* view = set != nullptr ? dynamic_cast<SceneSetGraphWindow*>(set->graph_view()) : nullptr;
    if (view == nullptr) return;
    SceneGraphWindow& window = view->window();
    // In the middle of what the graph window shows; the window files the step.
    NodeGraphCanvas& canvas = window.canvas_view();
    const StandInCNode prototype(CNodeFileVector::node_descriptor());
    // The centre is a device position, so it is converted to the world coordinates of the canvas
    // first.
    window.add_node(&prototype, canvas.canvas_to_world(canvas.inq_device_rect().centre()));
}

void register_vector_import_command(QORApp_PBC& app) {
    // Static, so the registered address stays valid after this function returns.
    static VectorImportCommand command;
    app.register_command(&command, VectorImportCommand::kCode);
}
