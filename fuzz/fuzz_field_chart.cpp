// Draws field charts from stored chart settings into the canvas layer's
// recording painter: the input is a scene's "CoverSheet" section (its chart
// type, field size and ratio), or, after a leading 'R', the raw settings
// (type, field count, ratio) followed by the view's zoom and offset. Whatever
// the settings, drawing must end without a crash and with bounded work.
#include <QApplication>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ByteReader.h"
#include "CoverSheet.h"
#include "DWFieldChartGlyph.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphPainter.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "ProcessEnv.h"
#include "QORFieldChart.h"
#include "RecordingPainter.h"

namespace {

// A window's worth of device calls is far below this; more means the chart
// did work the screen cannot show.
constexpr size_t kMaxCalls = 200000;

class RecordingCanvas : public GlyphGraphicCanvas {
public:
    RecordingCanvas() : device_(new RecordingPainter(this)) { set_painter(device_); }
    GraphicCanvasPainter* inq_painter() const override { return device_; }
    RecordingPainter& device() { return *device_; }

private:
    RecordingPainter* device_;
};

class ViewPainter : public GlyphPainter {
public:
    ViewPainter(GlyphGraphicCanvas* canvas, double zoom, double ox, double oy) : GlyphPainter(canvas) {
        Matrix44 m;
        m.elem(0, 0) = m.elem(1, 1) = zoom;
        m.elem(0, 3) = ox;
        m.elem(1, 3) = oy;
        set_matrix(m);
        set_area(QORRectangle(Vector2(-500, -400), Vector2(500, 400)));
    }
};

template <class T>
T take(const std::uint8_t*& p, const std::uint8_t* end, T fallback) {
    if (end - p < static_cast<std::ptrdiff_t>(sizeof(T))) return fallback;
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

void draw(int type, int fields, double aspect, double zoom, double ox, double oy) {
    static RecordingCanvas* canvas = new RecordingCanvas;
    DWFieldChartGlyph chart;
    chart.set_settings(type, fields, aspect);
    chart.set_path(nullptr);
    ViewPainter painter(canvas, zoom, ox, oy);
    canvas->device().calls.clear();
    chart.draw(&painter);
    if (canvas->device().calls.size() > kMaxCalls) std::abort();
    canvas->device().calls.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_field_chart", nullptr};
    set_cmdline_args(1, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_field_chart";
    static char* qt_argv[] = {name, nullptr};
    static QApplication app(argc, qt_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    if (size > 0 && data[0] == 'R') {
        const std::uint8_t* p = data + 1;
        const std::uint8_t* end = data + size;
        const int type = take<std::int32_t>(p, end, 0);
        const int fields = take<std::int32_t>(p, end, 12);
        const double aspect = take<double>(p, end, 1.0);
        // Zoom 2^(z / 256): from far out to far in.
        const double zoom = std::exp2(take<std::int16_t>(p, end, 0) / 256.0);
        const double ox = take<std::int32_t>(p, end, 0), oy = take<std::int32_t>(p, end, 0);
        draw(type, fields, aspect, zoom, ox, oy);
        return 0;
    }
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
    if (in.error() != 0) return 0;
    std::unique_ptr<QORObject> ob(in.read_object(CoverSheet::descriptor()));
    auto* sheet = dynamic_cast<CoverSheet*>(ob.get());
    if (sheet == nullptr || in.error() != 0) return 0;
    QORFieldChart settings(sheet);
    for (double zoom : {0.01, 1.0, 50.0})
        draw(settings.chart_type(), settings.field_size(), settings.aspect_ratio(), zoom, 0.0, 0.0);
    return 0;
}
