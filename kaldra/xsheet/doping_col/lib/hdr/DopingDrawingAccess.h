// The drawings behind doping cells, by drawing-provider id: their load status,
// the pegging kept in their alignment record, and the pegging text kept for a
// drawing that cannot be loaded. The ink-and-paint level installs one; without
// it every drawing counts as not loadable.
#pragma once
#include "QORString.h"

class DopingDrawingAccess {
public:
    virtual ~DopingDrawingAccess();
    // -1 when the drawing cannot be loaded, otherwise 0, 1 or 2. The drawing
    // is locked for the query and unlocked after.
    virtual int load_status(int id) = 0;
    // The pegging of the drawing's alignment record; false when the drawing
    // cannot be locked.
    virtual bool read_pegging(int id, double& value) = 0;
    // Writes it and marks the drawing's information changed so that it is stored.
    virtual bool write_pegging(int id, double value) = 0;
    // The "Prescan Pegging" attribute of the drawing's file reference (empty
    // when absent), and its setter.
    virtual QORString prescan_pegging(int id) = 0;
    virtual void set_prescan_pegging(int id, const QORString& text) = 0;
};

// The installed access, or null. Not owned.
DopingDrawingAccess* doping_drawing_access();
void set_doping_drawing_access(DopingDrawingAccess* access);
