/*
 * Holds one program-wide drawing access pointer, null until set_doping_drawing_access installs
 * one, so callers test it; replacing it does not delete the previous one.
 */
#include "DopingCellHost.h"
#include "DopingDrawingAccess.h"

namespace {

DopingDrawingAccess*& installed_access() {
    static DopingDrawingAccess* access = nullptr;
    return access;
}

}  // namespace

DopingCellHost::~DopingCellHost() = default;
DopingDrawingAccess::~DopingDrawingAccess() = default;

DopingDrawingAccess* doping_drawing_access() { return installed_access(); }

void set_doping_drawing_access(DopingDrawingAccess* access) { installed_access() = access; }
