// The graphic toolkit's font: one of thirteen fixed faces at a point size,
// measured in device pixels at 96 dots per inch on the metric-compatible
// Liberation faces, so text widths (and the layouts that follow them) are
// the same on every machine.
#pragma once
#include <QFont>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "QORObject.h"
#include "QORString.h"
#include "Rectangle.h"

class GraphicCanvas;

class QORFont : public QORObject {
public:
    // An unknown face number gives "MS Sans Serif" and a program error.
    QORFont(int face, double points);
    explicit QORFont(double points);
    QORFont(const QORFont& other, double factor);

    int face_number() const { return face_; }
    const char* face_name() const { return face_name_; }
    double point_size() const { return points_; }

    double inq_string_width(const char* text, const GraphicCanvas* canvas) const;
    double inq_string_width(const QORString& text, const GraphicCanvas* canvas) const;
    // Measured once, on whichever canvas asks first, then kept.
    double inq_height(const GraphicCanvas* canvas) const;
    QORRectangle inq_string_rect(const QORString& text, const GraphicCanvas* canvas) const;
    // Makes this the text font of the canvas's painter.
    void select(GraphicCanvas* canvas) const;
    bool equals(const QORFont& other) const;

    // The face as drawn: family, weight and slant, pixel size from tenths of a point.
    const QFont& qfont() const { return font_; }

private:
    void make(int face, double points);
    double measure(const QString& text, bool width) const;

    QFont font_;
    int face_ = 0;
    const char* face_name_ = "";
    double points_ = 0;
    mutable double height_ = -1.0;
    // Shaping a text costs microseconds and layouts ask the same labels
    // again and again; copies of a font share the widths it has measured.
    struct Widths {
        std::mutex mutex;
        std::unordered_map<std::string, double> of;
    };
    std::shared_ptr<Widths> widths_;
};
