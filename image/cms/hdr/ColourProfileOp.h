// The pixel operation that applies an image's colour profile: the transform
// from the profile to the output profile (when the colour manager has one for
// it), then the inverse display gamma. Image loaders run it on the pixels they
// load. It holds a reference to its profile's cache entry for its lifetime.
#pragma once
#include "PixOp.h"
#include "QORString.h"

class ColourManager;

class ColourProfileOp : public PixOp {
public:
    // For the profile file at path, through the installed manager.
    explicit ColourProfileOp(const QORString& profile_path);
    ColourProfileOp(ColourManager& manager, const QORString& profile_path);
    ColourProfileOp(const ColourProfileOp& other);
    ColourProfileOp& operator=(const ColourProfileOp&) = delete;
    ~ColourProfileOp() override;

    PixOp* copy() const override;
    // True when a transform was applied; the inverse gamma is applied always.
    bool apply_in_place(QORPixmap* pixmap) override;

    // -1 for none.
    int handle() const { return handle_; }

private:
    ColourManager* manager_;
    int handle_ = -1;
};
