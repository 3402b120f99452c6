/*
 * Evaluates a registration node into one image. reset() copies ordering, links and types from the
 * node, the request step makes one converter per drawing input, init_data() settles region and
 * scale, and generate_data() composites and ends in hand_back(). The stages share converters_,
 * region_ and scale_, so they have to run in that order. Inputs are numbered with drawings first,
 * below m_, then images up to t_. If one input cannot be used as a source, the frame falls back to
 * a plain stacking of the converted images.
 */
#include "CNodeRegOp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CDataImage.h"
#include "CNodeRegBase.h"
#include "DrawingProvider.h"
#include "PixOpConvertType.h"
#include "PixmapDGImage.h"
#include "PixmapMipmap.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "RegCompositor.h"
#include "RegDrawingSource.h"
#include "Settings.h"
#include "SheetEdits.h"

namespace {

constexpr const char* kCopyLabel = "CNodeRegOp::copy_request_data_to_inputs";
constexpr const char* kInitLabel = "CNodeRegOp::init_data";
constexpr const char* kGenerateLabel = "CNodeRegOp::generate_data";
constexpr const char* kDisabledLabel = "CNodeRegOp::disabled_generate_data";

bool aborted(ProgressMonitor* p) { return p != nullptr && p->poll(0); }

// An image input drawn through its three placement points (its bottom-left,
// top-left and top-right corners on the canvas).
class PlacedImage : public RegLayerSource {
public:
    // Takes over the pixmap, which may be null; draw() then paints nothing.
    PlacedImage(QORPixmap* image, const Vector2& p0, const Vector2& p1, const Vector2& p2)
        : image_(image), p_{p0, p1, p2} {}
    void draw(int, QORPixmap& canvas) override {
        if (image_ == nullptr) return;
        PixmapDGImage src(image_.get());
        PixmapDGImage dst(&canvas);
        src.compositeAffine(p_[0].x, p_[0].y, p_[1].x, p_[1].y, p_[2].x, p_[2].y, dst.bitmap());
    }
    bool style_matte(int, MatteStyle, MaskDGImage&) override { return false; }

private:
    std::unique_ptr<QORPixmap> image_;
    Vector2 p_[3];
};

// 8-bit RGBA, taken over; null for a pixmap that cannot be converted.
QORPixmap* as_rgba8(QORPixmap* p) {
    if (p == nullptr || p->type() == QORPixmap::RGBA8) return p;
    PixOpConvertType to8(QORPixmap::RGBA8, false, true);
    if (!to8.apply_in_place(p) || p->type() != QORPixmap::RGBA8) {
        // The pixmap was handed over by the caller, so it has to be freed here on failure.
        delete p;
        return nullptr;
    }
    return p;
}

}  // namespace

namespace {
bool same_entries(const QOROrdering& a, const QOROrdering& b) {
    const intDArray& x = a.order();
    const intDArray& y = b.order();
    if (x.size != y.size) return false;
    // A handful of entries: a plain loop beats a call to compare memory.
    for (int i = 0; i < x.size; ++i)
        if (x.elements[i] != y.elements[i]) return false;
    return true;
}

bool same_links(const ReggingLinks& a, const ReggingLinks& b) {
    // Compared in order: the same links in another order count as different, which costs one more
    // copy and nothing else.
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i)
        if (a.link_at(i).to != b.link_at(i).to || a.link_at(i).from != b.link_at(i).from) return false;
    return true;
}
}  // namespace

CNodeRegOp::CNodeRegOp(CNode* node)
    : CNodeOp(node), reg_(dynamic_cast<CNodeRegBase*>(node)), own_reg2_(reg_ != nullptr && reg_->is_reg_to_node()) {}

CNodeRegOp::~CNodeRegOp() {
    // Converters hold provider entries: release them inside a section.
    DrawingProviderSection section("CNodeRegOp::~CNodeRegOp");
    converters_.clear();
}

// Gives the whole number of times the placed image is smaller than its source. A 400 by 300 source
// placed 100 by 100 gives min(4, 3) = 3. A side shorter than one pixel truncates to 0 and, like an
// image that is not reduced, gives 1.
int CNodeRegOp::reduction(int width, int height, const Vector2& p0, const Vector2& p1, const Vector2& p2) {
    const int across = static_cast<int>(std::hypot(p2.x - p1.x, p2.y - p1.y));
    const int up = static_cast<int>(std::hypot(p1.x - p0.x, p1.y - p0.y));
    if (across <= 0 || up <= 0) return 1;
    const int r = std::min(width / across, height / up);
    return r < 1 ? 1 : r;
}

void CNodeRegOp::reset(CNode& node) {
    // Reset at every frame, nearly always with the node that made the op.
    auto* reg = &node == this->node() ? reg_ : dynamic_cast<CNodeRegBase*>(&node);
    if (reg == nullptr) {
        // With no ordering held, generate_data() stops at its null test and leaves the output
        // empty.
        ordering_.reset();
        links_.reset();
        input_types_.clear();
        composite_.clear();
        arrays_stamp_ = 0;
        read_edits_ = 0;
        return;
    }
    const int frame = own_data() != nullptr ? own_data()->frame() : 0;
    // Nothing edited since the last reading, which holds at this frame: what
    // is held is what the node would give.
    const std::uint64_t edits = SheetEdits::count();
    if (reg == reg_ && edits == read_edits_ && frame >= read_first_ && frame <= read_last_) return;
    // The kind is the node's class: asked again only of another node.
    reg2_ = reg == reg_ ? own_reg2_ : reg->is_reg_to_node();
    // Most readings keep the ordering and the links of the last, so what is
    // held is reused rather than allocated again (the assignments keep their
    // storage).
    const CNodeRegBase::FrameReading read = reg->read_frame(frame);
    // Zero records that what is held came from another node, not from reg_.
    read_edits_ = reg == reg_ ? edits : 0;
    read_first_ = read.first;
    read_last_ = read.last;
    if (ordering_ == nullptr || !same_entries(*ordering_, *read.ordering))
        ordering_ = std::make_unique<QOROrdering>(*read.ordering);
    // Links are objects of their own: compared first, copied only when they differ.
    if (links_ == nullptr) links_ = std::make_unique<ReggingLinks>(*read.links);
    else if (!same_links(*links_, *read.links)) *links_ = *read.links;
    // Types and flags change far more seldom than frames: read again only
    // when the stamp or the ordering's count says they may differ.
    const size_t n = static_cast<size_t>(ordering_->count());
    // The count is tested too because composite_ is sized by the ordering. A stamp of 0 does not
    // take this shortcut, so a node that gives none has its arrays compared at each reading.
    if (read.arrays_stamp != 0 && read.arrays_stamp == arrays_stamp_ && composite_.size() == n) return;
    arrays_stamp_ = read.arrays_stamp;
    if (input_types_ != *read.input_types) input_types_ = *read.input_types;
    // The flags of the inputs the ordering covers; missing ones are off.
    const std::vector<bool>& flags = *read.composite_flags;
    // An ordering of four with two flags known ends as those two flags followed by 0, 0.
    composite_.resize(n);
    const size_t known = std::min(n, flags.size());
    for (size_t i = 0; i < known; ++i) composite_[i] = flags[i] ? 1 : 0;
    for (size_t i = known; i < n; ++i) composite_[i] = 0;
}

// The image channel follows the drawing channels, so it is channel 2 when reg2_ is set and channel
// 1 otherwise.
int CNodeRegOp::drawing_channels() const { return reg2_ ? 2 : 1; }
int CNodeRegOp::image_channel() const { return input(drawing_channels()) != nullptr ? drawing_channels() : -1; }

// With one, two and three connections on the channels of a reg2_ node, m_ is 3 and t_ is 6: inputs
// 0 to 2 are drawings and 3 to 5 images.
void CNodeRegOp::count_inputs() {
    m_ = 0;
    for (int c = 0; c < drawing_channels(); ++c) {
        if (input(c) != nullptr) m_ += input(c)->count();
    }
    const int ic = image_channel();
    t_ = m_ + (ic >= 0 ? input(ic)->count() : 0);
}

// Counts through the channels in the same order as count_inputs(), so the indexes agree with m_
// and t_. Past the last input it gives null.
CData* CNodeRegOp::input_data(int i) const {
    for (int c = 0; c <= drawing_channels(); ++c) {
        OpInput* in = input(c);
        if (in == nullptr) continue;
        if (i < in->count()) return in->connection_data(i);
        i -= in->count();
    }
    return nullptr;
}

// Converter i belongs to input i. An input without data still gets a converter, as the other
// methods index both by the same number.
void CNodeRegOp::make_converters(CData& request) {
    converters_.clear();
    for (int i = 0; i < m_; ++i) {
        converters_.push_back(std::make_unique<CDataDrawingToImageConvertor>(this));
        // Used only inside the op's own sections: a section of its own would
        // end the op's and leave its label unmatched.
        converters_.back()->set_use_provider_lock(false);
        if (CData* d = input_data(i)) converters_.back()->convert_request_data_from(*d, request);
    }
    // Drawings are converted connection by connection, so their merged data is let go.
    for (int c = 0; c < drawing_channels(); ++c) {
        if (input(c) != nullptr) input(c)->release_merged();
    }
    const int ic = image_channel();
    if (ic < 0) return;
    OpInput* in = input(ic);
    if (in->merged() != nullptr) {
        in->merged()->copy_request_from(request);
    } else if (CData* d = in->data()) {
        d->copy_request_from(request);
    }
}

void CNodeRegOp::release_converters() { converters_.clear(); }

void CNodeRegOp::copy_request_data_to_inputs() {
    DrawingProviderSection section(kCopyLabel);
    count_inputs();
    if (own_data() != nullptr) make_converters(*own_data());
}

void CNodeRegOp::init_data(ProgressMonitor* progress) {
    // Locked by hand and not with a section, because the lock has to be opened in the middle while
    // inputs are asked again. For that reason an early return must unlock with the same label.
    drawing_provider_lock(kInitLabel);
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) {
        drawing_provider_unlock(kInitLabel);
        return;
    }
    count_inputs();
    // Kept apart from region_, which may grow below, so that hand_back() can cut the result to
    // what was asked for.
    request_region_ = out->region();
    region_ = request_region_;
    scale_ = working_scale(out->no_smooth());
    if (reg2_) {
        double h = 0.0, v = 0.0;
        for (int i = 0; i < m_; ++i) {
            if (auto* d = dynamic_cast<CDataDrawing*>(input_data(i))) {
                // Values 0 and 1 are the horizontal and vertical radii that CNodeRegBlurOp stamps
                // on a drawing. The largest of each decides, since all inputs share one region.
                h = std::max(h, d->value(0));
                v = std::max(v, d->value(1));
            }
        }
        if ((h > 0.0 || v > 0.0) && !region_.is_empty()) {
            // Rounded up with a pixel to spare: radii of 2.3 and 0 grow the region by 4 and 1.
            region_.inflate_by_vector(IntVector2(static_cast<int>(std::ceil(h + 1.0)), static_cast<int>(std::ceil(v + 1.0))));
            CDataImage grown;
            grown.copy_request_from(*out);
            grown.set_region(region_);
            // The converters made earlier hold the request for the smaller region, so they are
            // made again for the grown one.
            make_converters(grown);
            // The lock is let go while the inputs evaluate again and is taken back, under the same
            // label, before the converters are used.
            drawing_provider_unlock(kInitLabel);
            for (int c = 0; c <= drawing_channels(); ++c) {
                if (input(c) == nullptr) continue;
                for (int j = 0; j < input(c)->count(); ++j) {
                    if (CData* d = input(c)->connection_data(j)) d->copy_request_from(grown);
                }
                request_input_again(c, progress);
            }
            drawing_provider_lock(kInitLabel);
        }
    }
    // The size of converters_ is tested as well, because it can be smaller than m_ when the
    // request step has not filled it.
    for (int i = 0; i < m_ && i < static_cast<int>(converters_.size()); ++i) {
        // A fresh scratch for each input keeps the result of one conversion out of the next; what
        // is written to it is dropped.
        CDataImage scratch;
        scratch.copy_request_from(*out);
        if (CData* d = input_data(i)) converters_[static_cast<size_t>(i)]->convert_immediate_data_to(*d, scratch);
    }
    // The output covers the region asked for, never opaque: stacked inputs
    // may leave holes anywhere in it.
    out->set_region_and_opacity(request_region_, false);
    drawing_provider_unlock(kInitLabel);
}

// Never returns null: an input without data or without a converter gives an image that holds
// nothing, which composite_input() skips.
std::unique_ptr<CDataImage> CNodeRegOp::converted(int i, ProgressMonitor* progress) {
    auto image = std::make_unique<CDataImage>();
    CData* d = input_data(i);
    if (d == nullptr || i >= static_cast<int>(converters_.size()) || own_data() == nullptr) return image;
    image->copy_request_from(*own_data());
    image->set_region(region_);
    CDataDrawingToImageConvertor& c = *converters_[static_cast<size_t>(i)];
    c.convert_immediate_data_to(*d, *image);
    // Set again because the first conversion was given the image to write to, and the second must
    // cover the whole working region.
    image->set_region(region_);
    c.convert_generated_data_to(*d, *image, progress);
    return image;
}

// Stacks one input over what target already holds, so the caller draws from the bottom up. A
// drawing is converted into an image owned here, while an image input is only borrowed.
void CNodeRegOp::composite_input(int i, QORPixmap& target, ProgressMonitor* progress) {
    std::unique_ptr<CDataImage> own;
    CDataImage* image = nullptr;
    if (i < m_) {
        own = converted(i, progress);
        image = own.get();
    } else {
        image = dynamic_cast<CDataImage*>(input_data(i));
    }
    if (image == nullptr || image->image() == nullptr || image->region().is_empty()) return;
    // The image covers its own region within ours, rows from the top.
    const IntRect& r = image->region().rect();
    const IntRect& whole = region_.rect();
    QORPixmap* src = image->image();
    if (src->type() != QORPixmap::RGBA8) return;
    // Regions count y upwards and rows run from the top, hence the difference of the upper edges.
    // If ours starts at x = -10 with its top at 100 and the image starts at 0 with its top at 80,
    // dx is 10 and dy is 20.
    const int dx = r.min_x() - whole.min_x(), dy = whole.max_y() - r.max_y();
    for (int y = 0; y < src->height(); ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= target.height()) continue;
        const unsigned char* s = src->row(y);
        unsigned char* t = target.row(ty);
        for (int x = 0; x < src->width(); ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= target.width()) continue;
            const unsigned char* sp = s + 4 * x;
            unsigned char* tp = t + 4 * tx;
            // The source is added unscaled, so its colours must already be multiplied by alpha.
            // With source 100, alpha 128 and target 200 this gives 100 + (200 * 127 + 127) / 255 =
            // 200. The 127 rounds to nearest, and the sum stays within 255 as long as no source
            // channel exceeds its alpha.
            const unsigned a = 255u - sp[3];
            for (int k = 0; k < 4; ++k) tp[k] = static_cast<unsigned char>(sp[k] + (tp[k] * a + 127u) / 255u);
        }
    }
}

void CNodeRegOp::disabled_generate_data(ProgressMonitor* progress) {
    DrawingProviderSection section(kDisabledLabel);
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    out->clear();
    count_inputs();
    // region_ is still empty when init_data() has not set it, so the output's own region stands
    // in.
    if (region_.is_empty()) region_ = out->region();
    if (region_.is_empty()) {
        release_converters();
        return;
    }
    QORPixmap* target = regcanvas::make(region_.rect().width(), region_.rect().height());
    if (target == nullptr) return;
    // Runs from the last input to the first, which leaves input 0 on top; the ordering is not
    // consulted.
    for (int i = t_ - 1; i >= 0; --i) composite_input(i, *target, progress);
    release_converters();
    // The target was made at plain size, and hand_back() would halve it if the scale were still 2.
    scale_ = 1;
    hand_back(target);
}

// Stacks the converted images without links or styles. Needs ordering_ to be set and its count to
// equal t_, as generate_data() has checked, since composite_ has one flag per entry of the
// ordering.
void CNodeRegOp::plain_composite(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    QORPixmap* target = regcanvas::make(region_.rect().width(), region_.rect().height());
    if (out == nullptr || target == nullptr) {
        delete target;
        return;
    }
    // The last entry is painted first, so the first entry of the ordering ends on top.
    for (int p = ordering_->count() - 1; p >= 0; --p) {
        const int i = ordering_->at(p);
        if (i < 0 || i >= t_ || !composite_[static_cast<size_t>(i)]) continue;
        const int type = i < static_cast<int>(input_types_.size()) ? input_types_[static_cast<size_t>(i)] : kRegInkPaint;
        // Background lines are left out of the plain picture; a type beyond the list counts as ink
        // and paint.
        if (i < m_ && type == kRegBGLines) continue;
        composite_input(i, *target, progress);
    }
    // The target has plain size, so the scale is 1 just for the hand-over and is put back for the
    // state that init_data() set up.
    const int s = scale_;
    scale_ = 1;
    hand_back(target);
    scale_ = s;
}

// An image, or a drawing of another type than kRegInkPaint, only needs data. An ink and paint
// drawing must also pass RegDrawingSource, and its converter is indexed without a test because
// generate_data() has compared the sizes.
bool CNodeRegOp::input_usable(int i) {
    CData* d = input_data(i);
    if (d == nullptr) return false;
    if (i >= m_) return true;
    const int type = i < static_cast<int>(input_types_.size()) ? input_types_[static_cast<size_t>(i)] : kRegInkPaint;
    if (type != kRegInkPaint) return true;
    auto* drawing = dynamic_cast<CDataDrawing*>(d);
    return drawing != nullptr && RegDrawingSource::usable(*converters_[static_cast<size_t>(i)], *drawing);
}

void CNodeRegOp::generate_data(ProgressMonitor* progress) {
    DrawingProviderSection section(kGenerateLabel);
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr) return;
    // Cleared before the checks, so that a return from one of them leaves an empty output and not
    // the last frame.
    out->clear();
    count_inputs();
    // The code below indexes by input without further tests, and relies on the ordering covering
    // all t_ inputs and on one converter per drawing.
    if (t_ == 0 || ordering_ == nullptr || ordering_->count() != t_ || region_.is_empty() ||
        static_cast<int>(converters_.size()) != m_) {
        release_converters();
        return;
    }
    bool usable = true;
    for (int i = 0; i < t_ && usable; ++i) usable = input_usable(i);
    // One unusable input sends the whole frame to the plain stacking, because the compositor needs
    // a proper source for each ink and paint drawing.
    if (!usable) {
        plain_composite(progress);
        release_converters();
        return;
    }
    const IntRect& whole = region_.rect();
    // Composited at the working scale: at scale 2 a region of 100 by 50 is drawn at 200 by 100,
    // and hand_back() halves it.
    const int w = whole.width() * scale_, h = whole.height() * scale_;
    const Vector2 origin(whole.min_x(), whole.min_y());
    const double s = scale_;
    // Owns the sources, while inputs holds bare pointers to them, so it must last until
    // composite() has returned.
    std::vector<std::unique_ptr<RegLayerSource>> sources(static_cast<size_t>(t_));
    std::vector<RegCompositeInput> inputs(static_cast<size_t>(t_));
    for (int i = 0; i < t_; ++i) {
        RegCompositeInput& in = inputs[static_cast<size_t>(i)];
        in.type = i < static_cast<int>(input_types_.size()) ? input_types_[static_cast<size_t>(i)] : kRegInkPaint;
        in.composite = composite_[static_cast<size_t>(i)] != 0;
        if (i < m_) {
            auto* d = dynamic_cast<CDataDrawing*>(input_data(i));
            if (d != nullptr) {
                sources[static_cast<size_t>(i)] = RegDrawingSource::make(
                    *converters_[static_cast<size_t>(i)], *d, origin, s, out->producer_option());
            }
        } else if (auto* image = dynamic_cast<CDataImage*>(input_data(i))) {
            if (image->image() != nullptr && !image->region().is_empty()) {
                const IntRect& r = image->region().rect();
                // The pixmap leaves the input and goes to PlacedImage. If it cannot be converted
                // it is null, and the input draws nothing.
                QORPixmap* taken = as_rgba8(image->take_image());
                // Maps region coordinates to canvas pixels: with origin (-10, 0) and scale 2, the
                // corner (5, 20) goes to (30, 40).
                auto at = [&](int x, int y) { return Vector2((x - origin.x) * s, (y - origin.y) * s); };
                sources[static_cast<size_t>(i)] = std::make_unique<PlacedImage>(
                    taken, at(r.min_x(), r.min_y()), at(r.min_x(), r.max_y()), at(r.max_x(), r.max_y()));
            }
        }
        in.source = sources[static_cast<size_t>(i)].get();
    }
    RegCompositor compositor(w, h, scale_);
    compositor.set_edge_blend(scale_ == 2);
    compositor.set_ramp_factor(defaults_double("RegBlurRampFactor", 0.0));
    QORPixmap* result = compositor.composite(inputs, *ordering_, *links_, progress);
    // The drawing sources were made from the converters, so they go before the converters do.
    sources.clear();
    release_converters();
    // A result may exist even when the user has aborted; it is then dropped and the output stays
    // empty.
    if (result == nullptr || aborted(progress)) {
        delete result;
        return;
    }
    hand_back(result);
}

void CNodeRegOp::hand_back(QORPixmap* result) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (out == nullptr || result == nullptr) {
        delete result;
        return;
    }
    // Halving comes first because the offsets of the cut below are in pixels at scale 1.
    if (scale_ == 2) {
        PixmapMipmap mip(result, true);
        QORPixmap* half = mip.level(1);
        // Copied out because the mipmap, and its levels with it, ends with this block.
        result = half != nullptr ? new (std::nothrow) QORPixmap(*half) : nullptr;
        if (result == nullptr) return;
    }
    if (!(region_ == request_region_) && !request_region_.is_empty()) {
        // Grown for the blur: cut back to the region asked for.
        const IntRect& whole = region_.rect();
        const IntRect& want = request_region_.rect();
        auto* cut = new (std::nothrow) QORPixmap(want.width(), want.height(), result->type());
        if (cut == nullptr || cut->data() == nullptr) {
            delete cut;
            delete result;
            return;
        }
        // Rows that the source does not cover are skipped in the loop and so stay transparent.
        std::memset(cut->data(), 0, cut->data_size());
        // If the region grew from x = 0 to -4 and its top from 100 to 101, dx is 4 and dy is 1:
        // the cut starts four pixels in and one row down.
        const int dx = want.min_x() - whole.min_x(), dy = whole.max_y() - want.max_y();
        const size_t bpp = result->bytes_per_row() / static_cast<size_t>(std::max(1, result->width()));
        for (int y = 0; y < cut->height(); ++y) {
            if (y + dy < 0 || y + dy >= result->height()) continue;
            // Only rows are tested. Columns rely on region_ being request_region_ grown outwards,
            // so that the wanted width fits after dx.
            std::memcpy(cut->row(y), result->row(y + dy) + bpp * static_cast<size_t>(dx), bpp * static_cast<size_t>(cut->width()));
        }
        delete result;
        result = cut;
    }
    // Converted last, so that only the pixels kept after the cut are widened.
    if (out->sixteen_bit()) {
        PixOpConvertType to16(4, 16, false, true);
        to16.apply_in_place(result);
    }
    out->set_image(result);
}
