// The static description of a window family's toolbar: its picture strip, its
// buttons as (target, command identifier, kind) and how many rows they fill.
#pragma once

struct ToolbarButton {
    int target;   // a tool id or an action id
    int command;  // -1: a separator
    int kind;     // 0 action, 1 tool, 2 toggle
};

struct ToolbarDescription {
    const char* resource;  // data/toolbars/<resource>.png, one square cell per button
    int button_count;      // separators included
    int rows;              // at least 1
    const ToolbarButton* buttons;
};
