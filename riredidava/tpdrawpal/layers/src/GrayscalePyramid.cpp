/*
 * Keeps a grey image at falling sizes, level 0 in full and each next level half the one before,
 * rounded up. A pyramid comes from a file, a layer or a scan, and load_level supplies further
 * levels on demand, from the file when they are stored there and otherwise by halving the next
 * finer one. Layers enter and leave their slots through set_level, which keeps the provider
 * entry's byte count in step. Once a read has failed, readable_ is false and load_level no longer
 * tries the file, though levels in memory remain usable.
 */
#include "GrayscalePyramid.h"

#include <algorithm>
#include <cmath>

#include "AlignInfo.h"
#include "DrawBeautyLineRLERunArray.h"
#include "DrawingMemberPath.h"
#include "HeaderIStream.h"
#include "ImageOperations.h"
#include "PixmapDGImage.h"
#include "RunLengthImage.h"
#include "ScanRecord.h"
#include "ObjectProvider.h"
#include "QORStreamErrManager.h"

namespace {
// Halved with rounding up, also for negative values.
int half_up(int v) { return v >= 0 ? static_cast<int>((static_cast<long long>(v) + 1) / 2) : -((-v) / 2); }

bool is_gra(const QORString& path) { return std::string(path.extension().c_str()) == ".gra"; }
}  // namespace

// Halving stops as soon as either side reaches 1: 5 x 3, 3 x 2, 2 x 1 makes 3 levels. An empty
// image still counts as one level.
int GrayscalePyramid::levels_for(int width, int height) {
    int count = 1;
    while (width > 1 && height > 1) {
        width = half_up(width);
        height = half_up(height);
        ++count;
    }
    return count;
}

GrayscalePyramid::GrayscalePyramid(const QORString& path, ProviderEntry* entry, const AlignInfo* align,
                                   const IntRect* region, int level, QORStreamErrManager* errors,
                                   unsigned char halving_value, unsigned char outside_value)
    : halving_value_(halving_value), entry_(entry), outside_value_(outside_value) {
    if (region) {
        region_ = std::make_unique<IntRect>(*region);
        region_->normalise();
    }
    if (is_gra(path)) {
        path_ = path;
    } else {
        // The flat layout is switched on for this one lookup, so that a .gra beside the drawing is
        // preferred. The switch is global, hence the former value is put back.
        const bool was = inq_flat_drawing_layout();
        set_flat_drawing_layout(true);
        path_ = drawing_member_path(path, ".gra");
        set_flat_drawing_layout(was);
    }
    HeaderIStream in(path_.c_str());
    if (in.error() == 0) read_header(in, align, level);
    // This must follow read_header, which sets the stored size. The level count stays that of the
    // stored image, while the pyramid shows the region's size.
    if (region_) {
        width_ = region_->width();
        height_ = region_->height();
    }
    readable_ = in.error() == 0;
    if (!readable_) record(in.error(), errors, &in);
}

// Copies the layer, which stays the caller's. Coarser levels are left for load_level to compute.
GrayscalePyramid::GrayscalePyramid(const GrayscaleLayer& layer, ProviderEntry* entry) : entry_(entry) {
    width_ = stored_width_ = layer.width();
    height_ = stored_height_ = layer.height();
    level_count_ = levels_for(width_, height_);
    levels_.resize(static_cast<std::size_t>(level_count_));
    set_level(0, std::make_unique<GrayscaleLayer>(layer));
    readable_ = true;
}

// Takes the image out of scan and rewrites the scan's alignment: whole quarter turns move from the
// angle into the pixels, and the position follows the orientation.
GrayscalePyramid::GrayscalePyramid(ScanRecord& scan, ProviderEntry* entry, unsigned char halving_value)
    : halving_value_(halving_value), entry_(entry) {
    const int c = scan.orientation();
    const int base = c == 0 ? 2 : c == 2 ? 3 : c == 3 ? 1 : 0;
    BitmapAlignment& a = scan.alignment();
    const double quarter = M_PI / 2;
    double theta = a.angle();
    // q is the angle in quarter turns, rounded to the nearest, and f is q wrapped to 0 to 3. An
    // angle of 1.6 gives q 1 and f 1 and leaves about 0.03; a q of -1 gives f 3. With base 2, an f
    // of 1 makes t 3.
    const double q = std::floor(theta / quarter + 0.5);
    const int f = static_cast<int>(std::fmod(std::fmod(q, 4.0) + 4.0, 4.0));
    theta -= f * quarter;
    a.set_angle(theta);
    int t = (f + base) % 4;

    const QORImage_VBC* image = scan.image();
    const int iw = image ? image->width() : 0, ih = image ? image->height() : 0;
    width_ = stored_width_ = (t & 1) ? ih : iw;
    height_ = stored_height_ = (t & 1) ? iw : ih;
    level_count_ = levels_for(width_, height_);
    levels_.resize(static_cast<std::size_t>(level_count_));

    // The origin moves with the image; the quarter turns taken out of the
    // angle do not move it.
    const double s = a.dpi() / 60.0;
    if (s != 0.0 && std::isfinite(s)) {
        double x = -a.position().x * s, y = -a.position().y * s;
        const double W = width_, H = height_;
        double mx = x, my = y;
        // Orientation 0 is a half turn: with W 100, H 50 and the origin at 0, 0 the point becomes
        // 100, 50. Orientations 2 and 3 are quarter turns and exchange the axes.
        if (c == 0) {
            mx = W - x;
            my = H - y;
        } else if (c == 2) {
            mx = y;
            my = H - x;
        } else if (c == 3) {
            mx = W - y;
            my = x;
        }
        mx = -mx / s;
        my = -my / s;
        a.set_position(Vector2(mx * std::cos(theta) - my * std::sin(theta), mx * std::sin(theta) + my * std::cos(theta)));
    }

    std::unique_ptr<QORImage_VBC> owned = scan.take_image();
    if (owned && dynamic_cast<RunLengthImage*>(owned.get())) {
        if (t != 0) {
            ImageOpFrontEndOf<GrossRotateOp> rotate;
            rotate.quarter_turns = t;
            owned.reset(rotate.apply(owned.release()));
        }
        // The turn has been done, so a result that falls through to the pixmap branch must not be
        // turned again.
        t = 0;
        if (auto* runs = dynamic_cast<RunLengthImage*>(owned.get())) {
            // Image rows and layer rows both count up from the bottom.
            std::vector<std::unique_ptr<RunLengthRow>> rows;
            for (int y = 0; y < runs->height(); ++y) rows.emplace_back(runs->take_row(y));
            set_level(0, std::make_unique<GrayscaleLayer>(runs->width(), runs->height(), std::move(rows)));
            owned.reset();
        }
    }
    if (!levels_.empty() && !levels_[0]) {
        const auto* pixmap_image = dynamic_cast<const PixmapDGImage*>(owned.get());
        if (pixmap_image && pixmap_image->pixmap()) {
            set_level(0, std::make_unique<GrayscaleLayer>(*pixmap_image->pixmap(), t));
        } else {
            // An image of a kind with no pixels to read: a blank level of its size.
            std::vector<std::unique_ptr<RunLengthRow>> none;
            set_level(0, std::make_unique<GrayscaleLayer>(width_, height_, std::move(none)));
        }
    }
    has_levels_ = true;
    readable_ = true;
}

GrayscalePyramid::~GrayscalePyramid() { unload_levels(); }

void GrayscalePyramid::record(int code, QORStreamErrManager* errors, HeaderIStream* in) {
    if (errors) errors->set_error(code);
    else if (in) in->report_error();
}

void GrayscalePyramid::read_header(HeaderIStream& in, const AlignInfo* align, int level) {
    const int v = in.version();
    if (v <= 58) {
        // One level and nothing else; nothing more is read from the file.
        auto only = read_grayscale_level(in, nullptr, 255);
        if (only && in.error() == 0) {
            width_ = stored_width_ = only->width();
            height_ = stored_height_ = only->height();
            level_count_ = levels_for(width_, height_);
            levels_.resize(static_cast<std::size_t>(level_count_));
            set_level(0, std::move(only));
        }
        // With no stored levels counted, load_level does not go back to the file and halves the
        // coarser levels from this one.
        stored_count_ = 0;
        path_ = QORString();
        if (align) align_info_ = std::make_unique<AlignInfo>(*align);
        return;
    }
    // Versions 82 to 120 carry an AlignInfo, which must be present and gives the size. The others
    // carry two bare numbers; below 82 the caller's align is adopted, above 120 none is set.
    if (v >= 82 && v <= 120) {
        QORObject* ob = in.read_object(AlignInfo::descriptor());
        auto* info = dynamic_cast<AlignInfo*>(ob);
        if (info) align_info_ = std::make_unique<AlignInfo>(*info);
        if (ob && !in.last_read_was_back_reference()) delete ob;
        if (in.error() == 0 && !align_info_) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        if (align_info_) {
            stored_width_ = align_info_->pixel_width;
            stored_height_ = align_info_->pixel_height;
        }
    } else {
        in >> stored_width_ >> stored_height_;
        if (v < 82 && align) align_info_ = std::make_unique<AlignInfo>(*align);
    }
    if (in.error() != 0) return;
    if (stored_width_ < 0 || stored_height_ < 0 || stored_width_ > GrayscaleLayer::kMaxSize ||
        stored_height_ > GrayscaleLayer::kMaxSize) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    width_ = stored_width_;
    height_ = stored_height_;
    level_count_ = levels_for(width_, height_);
    levels_.clear();
    levels_.resize(static_cast<std::size_t>(level_count_));
    // Entry k + 1 is level k; no more levels than the pyramid has.
    stored_count_ = std::clamp(in.index_count() - 1, 0, level_count_);
    level_offsets_.clear();
    for (int k = 0; k < stored_count_; ++k) level_offsets_.push_back(in.index_entry(k + 1));
    // A level coarser than those stored brings in the coarsest stored one; a negative level loads
    // nothing yet.
    const int l = std::min(level, stored_count_ - 1);
    if (l >= 0) read_level(in, l);
}

// Needs region_ to be set. Origin and size are halved separately, with the rounding used for the
// levels, so that the sizes match: at k 1, x 3 with width 5 becomes x 2 with width 3.
IntRect GrayscalePyramid::level_region(int k) const {
    IntRect r = *region_;
    int x = r.min_x(), y = r.min_y(), w = r.width(), h = r.height();
    for (int i = 0; i < k; ++i) {
        x = half_up(x);
        y = half_up(y);
        w = half_up(w);
        h = half_up(h);
    }
    return IntRect(y + h, y, x, x + w);
}

void GrayscalePyramid::read_level(HeaderIStream& in, int k) {
    if (in.error() != 0 || k < 0 || k >= stored_count_) return;
    const int at = level_offsets_[static_cast<std::size_t>(k)];
    // Bytes read ahead belong to the old position and must go before the seek.
    in.drop_lookahead();
    if (at < 0 || in.source()->seek(at) != 0) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    // A level has a header of its own, and with it its own version, read from the shared source.
    HeaderIStream level(in.source(), false);
    if (level.error() != 0) return;
    IntRect r;
    if (region_) r = level_region(k);
    auto layer = read_grayscale_level(level, region_ ? &r : nullptr, outside_value_);
    if (level.error() != 0 || !layer) {
        in.set_error_if_none(level.error() != 0 ? level.error() : STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // A stored level must be the size its place in the pyramid gives.
    if (!region_) {
        int w = stored_width_, h = stored_height_;
        for (int i = 0; i < k; ++i) {
            w = half_up(w);
            h = half_up(h);
        }
        if (layer->width() != w || layer->height() != h) {
            in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
            return;
        }
    }
    set_level(k, std::move(layer));
}

// Slot k must already exist. The old layer's bytes are taken off the entry before it is replaced
// and the new one's added after, so a null layer simply gives the bytes back.
void GrayscalePyramid::set_level(int k, std::unique_ptr<GrayscaleLayer> layer) {
    auto& slot = levels_[static_cast<std::size_t>(k)];
    if (slot && entry_) entry_->add_bytes(-slot->memory_size());
    slot = std::move(layer);
    if (slot) {
        if (entry_) entry_->add_bytes(slot->memory_size());
        has_levels_ = true;
    }
}

// load_level may clamp k, so its return value serves as the index. The pyramid owns the result,
// which lasts until the slot is next set.
GrayscaleLayer* GrayscalePyramid::level(int k) {
    const int got = load_level(k, nullptr);
    return got >= 0 ? levels_[static_cast<std::size_t>(got)].get() : nullptr;
}

int GrayscalePyramid::load_level(int k, QORStreamErrManager* errors) {
    if (level_count_ == 0) return -1;
    k = std::min(k, level_count_ - 1);
    if (k < 0) return -1;
    int result = -1;
    if (!levels_[static_cast<std::size_t>(k)] && readable_ && path_.text() && k < stored_count_) {
        HeaderIStream in(path_.c_str());
        read_level(in, k);
        if (in.error() != 0) {
            readable_ = false;
            if (errors) errors->set_error(in.error());
            in.report_error();
        }
    }
    // With 2 stored levels and none loaded, a request for level 4 recurses through 3 and 2 to 1,
    // reads 1 from the file and halves it into 2, 3 and 4, all of which stay loaded.
    if (!levels_[static_cast<std::size_t>(k)] && k > 0) {
        load_level(k - 1, errors);
        if (const GrayscaleLayer* finer = levels_[static_cast<std::size_t>(k - 1)].get())
            set_level(k, std::make_unique<GrayscaleLayer>(*finer, halving_value_));
    }
    if (levels_[static_cast<std::size_t>(k)]) result = k;
    return result;
}

// Finds the coarsest loaded level no coarser than k, without reading or computing anything.
int GrayscalePyramid::best_loaded_level(int k) const {
    for (int i = std::min(k, level_count_ - 1); i >= 0; --i)
        if (levels_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void GrayscalePyramid::load_stored_levels() {
    if (!readable_ || !path_.text()) return;
    HeaderIStream in(path_.c_str());
    for (int k = 0; k < stored_count_ && in.error() == 0; ++k)
        if (!levels_[static_cast<std::size_t>(k)]) read_level(in, k);
    readable_ = in.error() == 0;
    if (!readable_) in.report_error();
}

// The slots stay, so load_level can fill them again. The destructor comes through here, so entry_
// must by then still be valid or null.
void GrayscalePyramid::unload_levels() {
    for (int k = 0; k < static_cast<int>(levels_.size()); ++k) set_level(k, nullptr);
    has_levels_ = false;
}

void GrayscalePyramid::relocate(const QORString& drawing_path) {
    // Stored levels still missing are fetched before path_ changes, while the old file can be
    // found.
    load_stored_levels();
    path_ = drawing_member_path(drawing_path, ".gra");
}

void GrayscalePyramid::set_provider_entry(ProviderEntry* entry) {
    entry_ = entry;
    if (!entry_) return;
    for (const auto& l : levels_)
        if (l) entry_->add_bytes(l->memory_size());
}

// Reads a level in whichever form its version uses and gives back a GrayscaleLayer: 99 and up
// directly, 83 to 98 by converting a DrawBeautyLineRLERunArray, and earlier ones by converting
// such an object read through read_object and cutting it to the region here. Null means failure,
// so callers must test the result as well as the stream's error.
std::unique_ptr<GrayscaleLayer> read_grayscale_level(QORIStream& in, const IntRect* region, unsigned char outside) {
    const int v = in.version();
    if (v >= 99) {
        auto layer = std::make_unique<GrayscaleLayer>(in, region, outside);
        if (in.error() != 0) return nullptr;
        return layer;
    }
    if (v >= 83) {
        std::unique_ptr<DrawBeautyLineRLERunArray> old =
            region ? std::make_unique<DrawBeautyLineRLERunArray>(in, *region) : std::make_unique<DrawBeautyLineRLERunArray>(in);
        if (in.error() != 0) return nullptr;
        return old->to_grayscale_layer();
    }
    QORObject* ob = in.read_object(DrawBeautyLineRLERunArray::descriptor());
    auto* old = dynamic_cast<DrawBeautyLineRLERunArray*>(ob);
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    if (!old || in.error() != 0) return nullptr;
    auto layer = old->to_grayscale_layer();
    if (!region) return layer;
    // Cut to the region like the newer forms, so that every level has the pyramid's size.
    IntRect r = *region;
    r.normalise();
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (int y = 0; y < r.height(); ++y) {
        const long long sy = static_cast<long long>(r.min_y()) + y;
        if (sy < 0 || sy >= layer->height()) {
            rows.push_back(std::make_unique<RunLengthRow>(r.width(), outside));
            continue;
        }
        auto row = std::make_unique<RunLengthRow>(layer->row(static_cast<int>(sy)));
        row->shift_and_resize(-r.min_x(), r.width(), outside);
        rows.push_back(std::move(row));
    }
    return std::make_unique<GrayscaleLayer>(r.width(), r.height(), std::move(rows));
}
