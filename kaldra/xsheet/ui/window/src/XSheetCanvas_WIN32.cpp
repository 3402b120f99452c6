/*
 * Creates a drop target along with the canvas and points it at that canvas.
 */
#include "XSheetCanvas_WIN32.h"

#include "XSheetDropTarget.h"

XSheetCanvas_WIN32::XSheetCanvas_WIN32() : drop_target_(std::make_unique<XSheetDropTarget>(this)) {}

XSheetCanvas_WIN32::~XSheetCanvas_WIN32() = default;
