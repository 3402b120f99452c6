// MeasureUnits: converts lengths and positions between internal units (1/60
// inch) and the unit the user chose for display and typing, formats internal
// values as fixed-width text (with a compass letter for field positions) and
// parses typed text back. Text is read and written in the "C" form whatever
// the process locale. One process-wide instance holds the current choice.
#pragma once
#include "QORString.h"

// Told after every change of a MeasureUnits' type or aspect.
class MeasureUnitsListener {
public:
    virtual void units_changed() = 0;

protected:
    ~MeasureUnitsListener() = default;
};

class MeasureUnits {
public:
    enum Type {
        kFields = 1,
        kInches = 2,
        kHundredths = 3,
        kCentimetres = 4,
        kMillimetres = 5,
        kInternal = 6,
        kPixels = 7,
        kFieldStandard = 8,  // hundredths of an inch, positions offset by the origin
        kPercentage = 9,
        kDegrees = 10,
        kRadians = 11,
        kJapaneseFields = 12,  // steps of 1.5 mm, positions offset by 90
    };
    static constexpr double kDefaultAspect = 1.375594294770206;

    MeasureUnits();
    MeasureUnits(int type, double aspect);

    // The process-wide instance, made on first use.
    static MeasureUnits& instance();

    // Both store, recompute the scales and tell the listener.
    void set_type(int type);
    void set_aspect(double aspect);

    int type() const { return type_; }
    double aspect() const { return aspect_; }
    double x_scale() const { return x_scale_; }
    double y_scale() const { return y_scale_; }
    double origin() const { return origin_; }
    // The position offset of the "5000 Center" type (a scene's centre offset).
    void set_origin(double origin) { origin_ = origin; }

    // Set directly by the owner; not owned.
    MeasureUnitsListener* listener = nullptr;
    int width = 10;    // minimum field width of formatted numbers
    int decimals = 4;  // digits after the point

    // "position": the value is an absolute position rather than a size or distance.
    double to_internal_x(double displayed, bool position) const;
    double to_internal_y(double displayed, bool position) const;
    double size_to_internal(double displayed) const { return to_internal_x(displayed, false); }
    double from_internal_x(double internal, bool position) const;
    double from_internal_y(double internal, bool position) const;
    double distance_x_from_internal(double internal, bool position) const;
    double distance_y_from_internal(double internal, bool position) const;
    double size_from_internal(double internal) const;

    QORString format_x(double internal, bool position) const;
    QORString format_y(double internal, bool position) const;
    QORString format_x_distance(double internal, bool position) const;
    QORString format_y_distance(double internal, bool position) const;
    QORString format_size(double internal) const;

    // False, out unchanged, when the text holds no number (or no finite one).
    bool parse_x(const QORString& text, double& out, bool position) const;
    bool parse_y(const QORString& text, double& out, bool position) const;
    bool parse_x_distance(const QORString& text, double& out, bool position) const;
    bool parse_y_distance(const QORString& text, double& out, bool position) const;

private:
    void recompute_scales();
    void changed();
    double from_internal(double internal, bool position, double scale, bool offset) const;
    QORString format(double internal, bool position, bool vertical, bool offset) const;
    bool parse(const QORString& text, double& out, bool position, bool vertical, bool offset) const;
    double to_internal(double displayed, bool position, double scale, bool offset) const;

    int type_ = kInternal;
    double aspect_ = kDefaultAspect;
    double x_scale_ = 1.0;
    double y_scale_ = 1.0;
    double origin_ = 5000.0;
};

// The type's display name from the message catalogue ("units/..." keys).
QORString measure_unit_name(int type);
// The same, as text in one static string that each call overwrites.
const char* measure_unit_name_text(int type);
// The usual number of decimals for the type.
int measure_unit_decimals(int type);
