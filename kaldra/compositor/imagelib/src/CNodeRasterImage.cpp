/*
 * Times image files on a node's sequence and draws the one shown at a frame. The chooser's factory
 * keys the files, handle_for turns a frame and a variant into a provider handle, and the operation
 * draws what that handle stands for. Its three steps depend on each other: reset finds the handle,
 * init_data projects the image's corners and narrows the region, and generate_data renders with
 * both. Mipmaps are locked only while they are being read.
 */
#include "CNodeRasterImage.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "BaseSceneAsset.h"
#include "BitmapProvider.h"
#include "CDataImage.h"
#include "Column.h"
#include "ImageNodeLibrary.h"
#include "IntRect.h"
#include "KeyCell.h"
#include "PixmapMipmap.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmapRegistry.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"
#include "RasterSeqSubColumn.h"
#include "TiledPixmapMipmap.h"
#include "XSheet.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeRasterImage, image_nodes_start_up)

namespace {

constexpr int kStripWhiteVersion = 161;

// A function-local static starts as null on first use, so a chooser can be installed even during
// another file's static initialisation.
RasterImageChooser*& chooser_slot() {
    static RasterImageChooser* chooser = nullptr;
    return chooser;
}

// Provider numbers run 8-bit plain, 16-bit plain, 8-bit dim, 16-bit dim, then
// the same four with white stripped.
int variant_index(int bits, bool dim, bool strip_white) { return (bits == 8 ? 0 : 1) + (dim ? 2 : 0) + (strip_white ? 4 : 0); }

// Undoes variant_index bit by bit: 5 is 101 in binary, so it means 16-bit, not dim, white
// stripped. An index out of range gives null, which callers test for.
BitmapProvider* provider_of(int index) {
    if (index < 0 || index >= BitmapProviderHooks::kProviderCount) return nullptr;
    return BitmapProvider::for_variant((index & 1) != 0 ? 16 : 8, (index & 2) != 0, (index & 4) != 0);
}

int register_path(int index, const QORString& path) {
    BitmapProvider* p = provider_of(index);
    return p != nullptr ? p->acquire(path) : -1;
}

void release_handle(int index, int handle) {
    BitmapProvider* p = provider_of(index);
    if (p != nullptr && handle >= 0) p->release(handle);
}

// Whether the image's header reads: a file cut short has lost it.
bool readable_handle(int index, int handle) {
    // Without a provider or a handle there is no header to judge, so the answer is true. The
    // loaded state is saved before unlocking, because the mipmap is relied on only while locked.
    BitmapProvider* p = provider_of(index);
    if (p == nullptr || handle < 0) return true;
    const PixmapMipmap* m = p->lock_mipmap(handle);
    const bool ok = m != nullptr && m->loaded();
    p->unlock_object(handle);
    return ok;
}

// The mipmap behind a handle, locked for the object's life.
class LockedMipmap {
public:
    // A negative handle leaves the provider null, so nothing is locked and the destructor has
    // nothing to unlock.
    LockedMipmap(int handle, int bits, bool dim, bool strip_white)
        : provider_(handle >= 0 ? BitmapProvider::for_variant(bits == 8 ? 8 : 16, dim, strip_white) : nullptr),
          handle_(handle),
          mipmap_(provider_ != nullptr ? provider_->lock_mipmap(handle) : nullptr) {}
    // A copy would unlock the same handle a second time when it is destroyed.
    LockedMipmap(const LockedMipmap&) = delete;
    LockedMipmap& operator=(const LockedMipmap&) = delete;
    ~LockedMipmap() {
        if (provider_ != nullptr) provider_->unlock_object(handle_);
    }
    // Null unless its image could be read.
    PixmapMipmap* loaded() const { return mipmap_ != nullptr && mipmap_->loaded() ? mipmap_ : nullptr; }

private:
    // Keep provider_ ahead of mipmap_: members are initialised in declaration order, and mipmap_
    // is obtained through provider_.
    BitmapProvider* provider_;
    int handle_;
    PixmapMipmap* mipmap_;
};

const QORString* file_of(BaseCell* cell) {
    auto* data = cell != nullptr ? dynamic_cast<RasterSeqCellData*>(cell->data()) : nullptr;
    return data != nullptr ? data->file_name() : nullptr;
}

// Reads leading digits and ignores what follows, so "12b" gives 12. No digits, or a number too
// large for an int, gives 0. A leading minus is accepted but a plus is not.
int parse_int(std::string_view s) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end != s.data() ? n : 0;
}

}  // namespace

RasterImageChooser* RasterImageChooser::installed() { return chooser_slot(); }
void RasterImageChooser::install(RasterImageChooser* chooser) { chooser_slot() = chooser; }

void install_raster_image_provider_hooks() {
    // Static, so that the address handed over stays valid after this function returns.
    static const BitmapProviderHooks hooks{&register_path, &release_handle, &readable_handle};
    set_bitmap_provider_hooks(&hooks);
}

CNodeRasterImage::CNodeRasterImage(const CNodeRasterImage& other)
    : DWNode(other), legacy_path_(other.legacy_path_), dim_(other.dim_), strip_white_(other.strip_white_) {
    bind_sequence();
}

CNodeRasterImage::CNodeRasterImage(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    read_string(in, legacy_path_);
    if (v < 95) {
        // Versions 93 and 94 hold two extra ints and earlier ones a single int. They must be read
        // past to keep the stream in step. A version 94 stream thus yields the path, two dropped
        // ints and no strip flag.
        const int dropped = v == 93 || v == 94 ? 2 : 1;
        for (int i = 0; i < dropped && in.error() == 0; ++i) {
            int unused = 0;
            in >> unused;
        }
    }
    if (v >= kStripWhiteVersion && in.error() == 0) {
        int strip = 0;
        in >> strip;
        strip_white_ = strip != 0;
    }
}

CNodeRasterImage::~CNodeRasterImage() = default;

// The order written here, base data, path, strip flag, has to match the order in which the stream
// constructor reads.
void CNodeRasterImage::storer(QOROStream& out) const {
    out.note_version(kStripWhiteVersion);
    DWNode::storer(out);
    store_string(out, legacy_path_);
    out << (strip_white_ ? 1 : 0);
}

bool CNodeRasterImage::bind_to_owner() {
    const bool result = DWNode::bind_to_owner();
    bind_sequence();
    return result;
}

// A legacy path, or a first track of another type, leaves sequence_ null. The node then still
// works but has no image: handle_for gives -1 and image_name_at gives "None".
void CNodeRasterImage::bind_sequence() {
    sequence_ = nullptr;
    if (!legacy_path_.is_empty()) {
        program_error_stream("kaldra/compositor/imagelib/lib/src/CNodeRasterImage", 413)
            << "This version of Kaldra can't load PR1 scenes\n";
        return;
    }
    sequence_ = dynamic_cast<RasterSeqSubColumn*>(first_sub_column());
}

CNodeOp* CNodeRasterImage::make_op(int) { return new (std::nothrow) CNodeRasterImageOp(this); }

QORString CNodeRasterImage::description() const {
    if (dim_ && strip_white_) return "(dim, strip)";
    if (dim_) return "(dim)";
    if (strip_white_) return "(strip)";
    return "";
}

QORString CNodeRasterImage::source_description() const {
    const QORString* name = sequence_ != nullptr ? file_of(sequence_->first_key_cell()) : nullptr;
    return name != nullptr ? *name : QORString("");
}

int CNodeRasterImage::handle_for(int frame, int bits, bool dim, bool strip_white) {
    if (sequence_ == nullptr) return -1;
    // The slot number is also the provider number, so a handle must later be locked with the same
    // depth, dim and strip settings it was requested with.
    return sequence_->image_slot(frame, variant_index(bits, dim, strip_white));
}

QORString CNodeRasterImage::image_name_at(int frame) {
    const QORString* name = sequence_ != nullptr ? file_of(sequence_->cell_at(frame)) : nullptr;
    return name != nullptr && !name->is_empty() ? *name : QORString("None");
}

bool CNodeRasterImage::image_geometry(int frame, QORRectangle& extent, int& width, int& height) {
    LockedMipmap locked(handle_for(frame, 8, dim_, strip_white_), 8, dim_, strip_white_);
    PixmapMipmap* m = locked.loaded();
    if (m == nullptr) return false;
    extent = m->extent();
    width = m->width();
    height = m->height();
    return true;
}

Matrix44 CNodeRasterImage::transform_at(int frame) {
    QORRectangle e;
    int w = 0, h = 0;
    if (!image_geometry(frame, e, w, h) || w <= 0 || h <= 0) return Matrix44();
    // Maps pixel positions onto the image's extent. With an extent from x = -2 to 2 and a width of
    // 400, the scale is 0.01 and the offset -2, so pixel 0 lands at -2 and pixel 400 at 2. The
    // size test above keeps the divisions from meeting zero.
    const Matrix33 m(e.width() / w, 0.0, e.min_x(), 0.0, e.height() / h, e.min_y(), 0.0, 0.0, 1.0);
    return Matrix44(m);
}

BoundRect CNodeRasterImage::scene_extent(int frame) {
    QORRectangle e;
    int w = 0, h = 0;
    if (!image_geometry(frame, e, w, h)) return BoundRect();
    return BoundRect(QORRectangle(Vector2(0.0, 0.0), Vector2(w, h)));
}

BoundRect CNodeRasterImage::canvas_bounds(int frame) const {
    // The image lookup loads through the provider, which is not const.
    return const_cast<CNodeRasterImage*>(this)->scene_extent(frame);
}

QORStringSet CNodeRasterImage::offered_extensions() {
    QORStringSet set;
    for (const char* ext : readable_extensions()) set.add_unique(ext);
    set.add_all_unique(TiledPixmapMipmap::tile_store_extensions());
    set.add_unique("seq");
    return set;
}

int CNodeRasterImage::frame_number_of(std::string_view leaf) {
    // Takes the trailing digits alone, without a sign: "bg0012" gives 12 and "bg-5" gives 5.
    size_t start = leaf.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(leaf[start - 1])) != 0) --start;
    if (start < leaf.size()) return parse_int(leaf.substr(start));
    // A word, blanks, then a signed number, as a scanf of "%s%d" would read it.
    size_t i = 0;
    while (i < leaf.size() && std::isspace(static_cast<unsigned char>(leaf[i])) != 0) ++i;
    const size_t word = i;
    while (i < leaf.size() && std::isspace(static_cast<unsigned char>(leaf[i])) == 0) ++i;
    if (i == word) return 0;
    while (i < leaf.size() && std::isspace(static_cast<unsigned char>(leaf[i])) != 0) ++i;
    std::string_view rest = leaf.substr(i);
    // The plus is removed because from_chars rejects it, while a minus passes: "pan +7b" gives 7
    // and "pan -7b" gives -7.
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    return parse_int(rest);
}

namespace {

int frame_number_of_path(const QORString& path) {
    QORString leaf = path.leaf_name();
    // With its extension still on, "bg12.tga" would end in letters and its 12 would be missed.
    leaf.replace_extension("");
    return CNodeRasterImage::frame_number_of(leaf.c_str());
}

}  // namespace

CNode* CNodeRasterImage::make_from_chooser(CNodeGraph* graph, unsigned char* result) {
    if (result != nullptr) *result = 0;
    RasterImageChooser* chooser = RasterImageChooser::installed();
    if (chooser == nullptr) return nullptr;
    const std::vector<QORString> files = chooser->choose_files(offered_extensions(), true);
    if (files.empty()) return nullptr;

    auto* node = new (std::nothrow) CNodeRasterImage;
    if (node == nullptr) return nullptr;
    // A single file names the column after itself, several name it after the directory of the
    // first.
    QORString name = files.size() == 1 ? files.front().leaf_name() : files.front().dir_name().leaf_name();
    name.replace_extension("");
    if (node->column() != nullptr) node->column()->set_name(name);
    auto* sequence = new (std::nothrow) RasterSeqSubColumn;
    if (sequence == nullptr) {
        delete node;
        return nullptr;
    }
    node->add_sub_column(1, sequence, "BG/OL");
    // Set directly, so the node can find its images without waiting for bind_to_owner.
    node->sequence_ = sequence;

    XSheet* sheet = XSNode::sheet_of(graph);
    if (sheet != nullptr) {
        const int n = sheet->frame_count();
        int beyond = 0, last = 0;
        // In a scene of 100 frames, files numbered 99, 101 and 105 give beyond = 2 and last = 105.
        for (const QORString& f : files) {
            const int k = frame_number_of_path(f);
            if (k <= n) continue;
            ++beyond;
            if (k > last) last = k;
        }
        if (beyond > 0) chooser->offer_lengthen(*sheet, last, beyond);
    }
    // Numbered files keep their frames while the running frame only moves on.
    int frame = 1;
    // Files numbered 5, 6, 3 and 10 land on frames 5, 6, 7 and 10: the 3 lies behind the running
    // frame and takes the next one. A number past the scene's end does the same. The frame count
    // is read again here because the chooser may have lengthened the scene.
    for (const QORString& f : files) {
        const int k = frame_number_of_path(f);
        const int count = sheet != nullptr ? sheet->frame_count() : INT_MAX;
        if (k >= frame && k <= count) frame = k;
        if (files.size() == 1) frame = 1;
        KeyCell* key = sequence->new_key();
        if (key == nullptr) continue;
        key->set_data(key->make_data());
        sequence->insert_key_cell(key, frame);
        if (auto* data = dynamic_cast<RasterSeqCellData*>(key->data())) data->set_file_name(f);
        ++frame;
    }
    return node;
}

// ---- the operation

void CNodeRasterImageOp::reset(CNode& node) {
    CNodeOp::reset(node);
    // Cleared first, so that an early return leaves the later steps with nothing to draw instead
    // of a handle from a previous request.
    handle_ = -1;
    auto* raster = dynamic_cast<CNodeRasterImage*>(&node);
    auto* d = dynamic_cast<CDataImage*>(own_data());
    if (raster == nullptr || d == nullptr) return;
    dim_ = raster->dim();
    strip_white_ = raster->strip_white();
    handle_ = raster->handle_for(d->frame(), d->bits_per_sample(), dim_, strip_white_);
}

void CNodeRasterImageOp::init_data(ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImage*>(own_data());
    if (d == nullptr) return;
    // Starts as false so that the early returns below make no claim; only a request with something
    // to draw sets it at the end.
    d->set_composites_over_target(false);
    if (handle_ < 0) {
        d->reset_request();
        return;
    }
    const BoundIntRect region = d->region();
    BoundRect extent;
    {
        // The extent is copied out within this block, so the lock is already released when the
        // corners are projected.
        LockedMipmap locked(handle_, d->bits_per_sample(), dim_, strip_white_);
        PixmapMipmap* m = locked.loaded();
        if (m != nullptr && m->extent().width() > 0 && m->extent().height() > 0) extent = BoundRect(m->extent());
    }
    if (extent.is_empty() || region.is_empty()) return;
    const QORRectangle& e = extent.rect();
    // Clockwise from the top left, which lies at max_y; corners_ keeps this order through to
    // render_mipmap.
    const Vector2 scene[4] = {{e.min_x(), e.max_y()}, {e.max_x(), e.max_y()}, {e.max_x(), e.min_y()},
                              {e.min_x(), e.min_y()}};
    for (int i = 0; i < 4; ++i) corners_[i] = project_point(d->transform(), scene[i]);
    const BoundIntRect covered(IntRect::enclosing(QORRectangle(corners_[0], corners_[1], corners_[2], corners_[3])));
    // A turned image does not fill the box around its corners, so the region cannot be declared
    // opaque. A box from (10, 10) to (200, 100) within a request from (0, 0) to (100, 50) leaves
    // (10, 10) to (100, 50).
    d->set_region_and_opacity(covered.intersection(region), false);
    // Into a pixmap it finds the image only composites, through the drawing
    // helpers that keep to its region: a consumer may hand it its own rows.
    d->set_composites_over_target(find_data_downstream(kDataImage) == d);
}

void CNodeRasterImageOp::generate_data(ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImage*>(own_data());
    if (handle_ < 0 || d == nullptr || d->region().is_empty()) return;
    LockedMipmap locked(handle_, d->bits_per_sample(), dim_, strip_white_);
    PixmapMipmap* m = locked.loaded();
    auto* target = dynamic_cast<CDataImage*>(find_data_downstream(kDataImage));
    if (m == nullptr || target == nullptr || target->region().is_empty()) return;
    // Corners are made relative to the region of the data that owns the pixmap, which may not be
    // this operation's own. With that region starting at (100, 50), a corner at (130, 70) becomes
    // (30, 20).
    const Vector2 origin(target->region().rect().inq_min().x, target->region().rect().inq_min().y);
    Vector2 relative[4];
    for (int i = 0; i < 4; ++i) relative[i] = corners_[i] - origin;
    // Has to be read before target_for_region, after which a new pixmap could not be told from one
    // that already held an image.
    const bool fresh = target->image() == nullptr;
    QORPixmap* pixels = target->target_for_region(d->sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8, !fresh);
    if (pixels != nullptr) d->render_mipmap(*m, relative, pixels, fresh);
}
