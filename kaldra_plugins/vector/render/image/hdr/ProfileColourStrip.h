// The colour strip of the colour profile editor (named apart from the line
// effects' strips): the edited profile as a horizontal gradient, where a
// click picks a region and a dropped colour replaces the profile. Drawing
// goes through StripCanvas.
#pragma once
#include <memory>

#include "LineProfiles.h"
#include "ProfileKnots.h"
#include "Rectangle.h"

class QORPixmap;

class StripCanvas {
public:
    virtual ~StripCanvas() = default;
    virtual void draw_pixmap(const QORPixmap& pixmap, double x, double y) = 0;
};

class ProfileColourStrip {
public:
    ProfileColourStrip(const QORRectangle& rect, ProfileEditor* editor);
    ~ProfileColourStrip();
    ProfileColourStrip(const ProfileColourStrip&) = delete;
    ProfileColourStrip& operator=(const ProfileColourStrip&) = delete;

    void draw(StripCanvas& canvas);
    // The profile region under the point; 0 without a profile.
    int region_at(const Vector2& point) const;
    void drop_colour(const ColourValue& c);
    // The editor drops it when its profile is replaced by a different one.
    void drop_bitmap();
    const QORPixmap* bitmap() const { return bitmap_.get(); }

    // The strip's RGB pixels for the profile at width by height.
    static std::unique_ptr<QORPixmap> build_bitmap(const ColourLProfile& p, int width, int height);

private:
    QORRectangle rect_;
    ProfileEditor* editor_;
    bool seen_active_ = false;
    std::unique_ptr<QORPixmap> bitmap_;
};
