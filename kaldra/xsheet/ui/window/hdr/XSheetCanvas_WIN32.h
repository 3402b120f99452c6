// The exposure sheet's canvas in the window's frame: the portable canvas with
// the drop site for levels dragged onto it.
#pragma once
#include <memory>

#include "XSheetCanvas.h"

class XSheetDropTarget;

class XSheetCanvas_WIN32 : public XSheetCanvas {
public:
    XSheetCanvas_WIN32();
    ~XSheetCanvas_WIN32() override;
    XSheetDropTarget& drop_target() const { return *drop_target_; }

private:
    std::unique_ptr<XSheetDropTarget> drop_target_;
};
