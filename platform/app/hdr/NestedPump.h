// Pumping events from inside a long operation: only one window's input, all
// paints and handed-over work get through; a quit seen meanwhile is posted
// again for the outer loop.
#pragma once

class QWidget;

class NestedPump {
public:
    virtual ~NestedPump() = default;
    // Dispatches what is queued now; user input aimed outside `allowed` (and
    // its children) is dropped. A null `allowed` drops all user input.
    virtual void pump_for(QWidget* allowed) = 0;
    // Drops every pending mouse and key event.
    virtual void drop_pending_input() = 0;
};

// The Qt nested pump.
NestedPump& qt_nested_pump();
