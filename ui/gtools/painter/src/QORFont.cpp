/*
 * Turns a face number and a point size into a QFont of a fixed Liberation family and measures text
 * with it. The constructors all go through make, which sets face, size and drawing font together
 * and starts an empty width cache. Widths of short texts are then kept in that cache under its
 * mutex, while the line height is kept in the font object itself.
 */
#include "QORFont.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "ProgramError.h"

namespace {
// Indexed by face number, so the order matters. Faces 8 and 12 have the same name, and equals
// therefore treats them as one.
const char* const kFaces[] = {
    "Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic",
    "Times New Roman", "Times New Roman Bold", "Times New Roman Italic", "Times New Roman Bold Italic",
    "Courier New", "Courier New Bold", "Courier New Italic", "Courier New Bold Italic",
    "Courier New",
};
constexpr int kFaceCount = int(sizeof kFaces / sizeof kFaces[0]);
const char* const kFallbackFace = "MS Sans Serif";

// The pinned substitute of a face name: family by its first word, weight and
// slant from the suffix.
QFont font_for(const char* face, double points) {
    // Also the family of the fallback face, which matches neither prefix below.
    const char* family = "Liberation Sans";
    if (std::strncmp(face, "Times", 5) == 0) family = "Liberation Serif";
    else if (std::strncmp(face, "Courier", 7) == 0) family = "Liberation Mono";
    QFont f(QString::fromLatin1(family));
    f.setBold(std::strstr(face, "Bold") != nullptr);
    f.setItalic(std::strstr(face, "Italic") != nullptr);
    // Tenths of a point, truncated, at 96 dots per inch.
    f.setPixelSize(std::max(1, int(std::lround(int(points * 10) * 96.0 / 720.0))));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
}  // namespace

QORFont::QORFont(int face, double points) { make(face, points); }

QORFont::QORFont(double points) { make(0, points); }

// An unknown face number is carried over unchanged, so the new font falls back and reports the
// error again.
QORFont::QORFont(const QORFont& other, double factor) { make(other.face_, other.points_ * factor); }

void QORFont::make(int face, double points) {
    face_ = face;
    points_ = points;
    height_ = -1.0;
    if (face >= 0 && face < kFaceCount) {
        face_name_ = kFaces[face];
    } else {
        face_name_ = kFallbackFace;
        program_error_stream(__FILE__, __LINE__) << "Unknown font requested - defaulting to MS Sans Serif.\n";
    }
    font_ = font_for(face_name_, points_);
    // Widths depend on face and size, so a font made here gets its own cache; only plain copies
    // share one.
    widths_ = std::make_shared<Widths>();
}

double QORFont::measure(const QString& text, bool width) const {
    // Every canvas is measured in device pixels at 96 dots per inch, so the
    // canvas does not change the answer.
    const QFontMetrics m(font_);
    // A width request fills in the height as well, which spares inq_height a measurement later.
    if (height_ <= 0) height_ = m.height();
    return width ? m.horizontalAdvance(text) : m.height();
}

// Null counts as empty text. Texts over 256 bytes are measured each time and not kept.
double QORFont::inq_string_width(const char* text, const GraphicCanvas*) const {
    if (text == nullptr) text = "";
    constexpr std::size_t kMostKept = 4096, kLongestKept = 256;
    const std::size_t length = std::strlen(text);
    if (length > kLongestKept) return measure(QString::fromLatin1(text, int(length)), true);
    const std::string key(text, length);
    {
        std::lock_guard<std::mutex> hold(widths_->mutex);
        const auto found = widths_->of.find(key);
        if (found != widths_->of.end()) return found->second;
    }
    const double w = measure(QString::fromLatin1(text, int(length)), true);
    // The mutex is not held while measuring, so two threads may measure the same text; emplace
    // then keeps the first width. A full cache is emptied whole.
    std::lock_guard<std::mutex> hold(widths_->mutex);
    if (widths_->of.size() >= kMostKept) widths_->of.clear();
    widths_->of.emplace(key, w);
    return w;
}

double QORFont::inq_string_width(const QORString& text, const GraphicCanvas* canvas) const {
    return inq_string_width(text.c_str(), canvas);
}

double QORFont::inq_height(const GraphicCanvas*) const {
    if (height_ > 0) return height_;
    return measure(QStringLiteral("A"), false);
}

QORRectangle QORFont::inq_string_rect(const QORString& text, const GraphicCanvas* canvas) const {
    const double w = inq_string_width(text, canvas);
    return QORRectangle(Vector2(0, 0), Vector2(w, inq_height(canvas)));
}

// Does nothing for a null canvas or one without a painter.
void QORFont::select(GraphicCanvas* canvas) const {
    if (GraphicCanvasPainter* p = canvas != nullptr ? canvas->inq_painter() : nullptr) p->set_font(*this);
}

// Sizes are compared exactly, so 9 and 9.04 points differ although both are drawn at 12 pixels.
bool QORFont::equals(const QORFont& other) const {
    return std::strcmp(face_name_, other.face_name_) == 0 && points_ == other.points_;
}
