// The node library of the structural nodes (null, joint, group, macro,
// transmitter, receiver): registers their types in menu order, then starts the
// library of the on/off node.
#pragma once

class ClassRegistrar;

class StructuralNodeLibrary {
public:
    StructuralNodeLibrary();
    StructuralNodeLibrary(const StructuralNodeLibrary&) = delete;
    StructuralNodeLibrary& operator=(const StructuralNodeLibrary&) = delete;
    ~StructuralNodeLibrary();

private:
    ClassRegistrar* registrar_;  // owned; the descriptors outlive it
};

// Builds the library once, for the process; later calls return at once. The
// application calls it after the image node library.
void structural_nodes_start_up();

// The start-up of the on/off node's library, which this library runs last;
// skipped when no linked library defines it.
void on_off_nodes_start_up();
