// The colour corrector's key-cell views repainted: a track of 10,000 frames
// with a key on every frame (every other one neutral, so drawn with the line
// across its box), each view drawing its box into a Format_RGB32 QImage
// through a QPainter cell painter, in RGB mode (the factor decides) and graph
// mode (the five curves decide). Beside it the same boxes and lines drawn
// with QPainter fillRect on the same image.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "CCorrectorViews.h"
#include "ColourGraph.h"
#include "ColCorrectLibrary.h"
#include "Column.h"
#include "GraphCP.h"
#include "KeyCell.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "bench_support.h"

namespace {

constexpr int kFrames = 10000, kWidth = 200, kHeight = 1000, kRow = 14, kBoxWidth = 20;

// Fills through a QPainter, as the sheet window's cell painter does. The
// QColors of the last two colours asked for are kept: the views hand in a few
// fixed colours, a box's and the line's across it in turn.
class QPainterCells : public CellPainter {
public:
    explicit QPainterCells(QPainter& p) : p_(p) {}
    void fill_rect(int x, int y, int width, int height, const QORColour& c) override {
        p_.fillRect(x, y, width, height, qcolour(c));
    }

private:
    struct Made {
        float red = -1.0f, green = -1.0f, blue = -1.0f;
        QColor colour;
    };
    const QColor& qcolour(const QORColour& c) {
        for (const Made& m : made_)
            if (m.red == c.red() && m.green == c.green() && m.blue == c.blue()) return m.colour;
        Made& m = made_[next_];
        next_ ^= 1;
        m = {c.red(), c.green(), c.blue(), QColor::fromRgbF(c.red(), c.green(), c.blue())};
        return m.colour;
    }

    QPainter& p_;
    Made made_[2];
    int next_ = 0;
};

// The image both sides draw into: one buffer on a cache-line boundary, so
// that neither gains or loses by where its rows happen to fall in the lines.
QImage& sheet_image() {
    static constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight * 4;
    static_assert(kBytes % 64 == 0);
    static auto* bits = static_cast<uchar*>(std::aligned_alloc(64, kBytes));
    static QImage image(bits, kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
    return image;
}

// The rows wrap round the image, as scrolling would bring them.
CellRect row_of(int frame) {
    const int y = ((frame - 1) * kRow) % (kHeight - kRow);
    return {0, y, kBoxWidth, y + kRow};
}

struct CorrectorSheet {
    explicit CorrectorSheet(int mode) {
        ensure_bench_app();
        colcorrect_plugin_start_up();
        static ColCorrectInterfaceRegistrar registrar;
        sheet.adopt_frame_count(kFrames);
        auto* column = new Column;
        column->make_header_cells();
        track = new CCorrectorSubColumn;
        track->set_mode(mode);
        track->make_header_cells();
        column->add_sub_column(track, nullptr);
        sheet.add_column(column, nullptr);
        track->adopt_frame_count(kFrames);
        const ColourGraph straight;
        for (int f = 1; f <= kFrames; ++f) {
            auto* d = dynamic_cast<CCorrectorCellData*>(track->make_key_at(f)->data());
            const bool neutral = f % 2 == 0;
            d->factor = neutral ? 0.0 : 0.25;
            // A new key copies the one held before it, bent curve and all: the
            // neutral keys take the straight one back. Graph mode: a bent green
            // curve makes the key do something.
            d->set_curve(CCorrectorCellData::kGreen, straight);
            if (!neutral) d->curve(CCorrectorCellData::kGreen)->get_cp(1)->point.y = 0.5;
        }
        root = std::make_unique<XSheetView>(&sheet);
        root->attach_cell_views();
        SubColumnView* view = SubColumnView::view_of(track);
        for (int f = 1; f <= kFrames; ++f) views.push_back(view->find_cell_view(f));
    }
    ~CorrectorSheet() { root->detach_cell_views(); }

    XSheet sheet;
    CCorrectorSubColumn* track = nullptr;
    std::unique_ptr<XSheetView> root;
    std::vector<KeyCellView*> views;
};

// The peer's drawing of frame f's row.
void peer_box(QPainter& p, int f, const CellRect& r, const QColor& box, const QColor& line) {
    p.fillRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, box);
    if (f % 2 == 0) p.fillRect(r.x0, (r.y0 + r.y1) / 2, r.x1 - r.x0, 1, line);
}

const QColor& peer_box_colour() {
    static const QColor c = QColor::fromRgbF(0.75, 0.75, 0.75);
    return c;
}

// Every row of the track drawn by its view and by the peer, one under the
// other with no wrapping, gives the same pixels: the same boxes and lines in
// the same colours.
bool draws_as_peer(const CorrectorSheet& s) {
    QImage ours(kBoxWidth, kFrames * kRow, QImage::Format_RGB32), peer(ours.size(), QImage::Format_RGB32);
    ours.fill(Qt::white);
    peer.fill(Qt::white);
    QPainter p(&ours), q(&peer);
    QPainterCells cells(p);
    for (int f = 1; f <= kFrames; ++f) {
        const CellRect r{0, (f - 1) * kRow, kBoxWidth, f * kRow};
        s.views[static_cast<std::size_t>(f - 1)]->draw(r, cells);
        peer_box(q, f, r, peer_box_colour(), Qt::black);
    }
    p.end();
    q.end();
    return ours == peer;
}

void BM_CorrectorKeyViewsRepaint(benchmark::State& state) {
    CorrectorSheet s(static_cast<int>(state.range(0)));
    if (!draws_as_peer(s)) {
        state.SkipWithError("the views do not draw what the peer draws");
        return;
    }
    QImage& image = sheet_image();
    for (auto _ : state) {
        QPainter p(&image);
        QPainterCells cells(p);
        for (int f = 1; f <= kFrames; ++f) s.views[static_cast<std::size_t>(f - 1)]->draw(row_of(f), cells);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CorrectorKeyViewsRepaint)->Arg(CCorrectorSubColumn::kRGB)->Arg(CCorrectorSubColumn::kGraph)
    ->Unit(benchmark::kMillisecond);

// The same key boxes (light grey for keys) and the black line across every other one.
void BM_QPainterCorrectorKeyBoxes(benchmark::State& state) {
    ensure_bench_app();
    QImage& image = sheet_image();
    const QColor box = peer_box_colour(), line(Qt::black);
    for (auto _ : state) {
        QPainter p(&image);
        for (int f = 1; f <= kFrames; ++f) peer_box(p, f, row_of(f), box, line);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_QPainterCorrectorKeyBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
