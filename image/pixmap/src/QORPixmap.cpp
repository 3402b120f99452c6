// The in-memory raster image: buffer management, lazy loading, geometry,
// per-pixel access and the stream form.
#include "QORPixmap.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "AlertHandler.h"
#include "ByteBuffer.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "HugePages.h"
#include "ObjectProvider.h"
#include "PixelBlockCache.h"
#include "PixelRows.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"

// Holds a raster image as one block of rows and manages where that block comes from: allocated
// through a shared block cache, adopted from the caller, read from a stream, copied, or produced
// on demand by a loader the pixmap owns. Setup fixes size and layout first and the buffer second,
// because the buffer's size is always recomputed from height and row bytes. Operations on whole
// rows, copying and storing trigger a pending load, whereas single pixel access and sampling work
// only on a buffer already present. The loaded flag and a non-null buffer together mean usable
// pixels.
QOR_DEFINE_CLASS(QORPixmap, "QORObject", -1)

namespace {
constexpr const char* kSource = "image/pixmap/src/QORPixmap";

// Above this a buffer is refused before asking for memory.
constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 40;
// From this size a buffer spans whole huge pages worth asking for: a frame-sized
// pixmap is otherwise first written through thousands of page faults.
constexpr uint64_t kHugePageAdviceBytes = uint64_t(4) << 20;

// Bytes per row of a layout; 0 with ok false when it does not fit 32 bits.
uint32_t row_bytes_for(int width, uint32_t samples, int bits, bool* ok) {
    // A negative width counts as zero. Layouts other than 8 and 16 bits are packed and rounded up
    // to whole bytes: 5 pixels of three 4-bit samples are 60 bits, stored in 8 bytes.
    const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
    uint64_t n = 0;
    if (bits == 16)
        n = 2 * samples * w;
    else if (bits == 8)
        n = samples * w;
    else
        n = (static_cast<uint64_t>(bits > 0 ? bits : 0) * samples * w + 7) / 8;
    *ok = n <= UINT32_MAX;
    return *ok ? static_cast<uint32_t>(n) : 0;
}

// Returns the value so that the stream constructor can read in its initialiser list; a failed read
// shows up in the stream's error state, which that constructor tests afterwards.
int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return v;
}

double read_double(QORIStream& in) {
    double v = 0.0;
    in >> v;
    return v;
}

// round(v x scale) half away from zero, the low bits kept (no clamping).
uint32_t to_stored(double v, double scale, uint32_t mask) {
    double s = v * scale;
    // Written so that NaN fails too. Converting such a value to a 64-bit integer would be
    // undefined.
    if (!(s > -1e15 && s < 1e15)) s = 0.0;
    // Values outside 0 to 1 wrap: 1.2 at scale 255 is 306, stored as 50.
    return static_cast<uint32_t>(static_cast<int64_t>(std::round(s))) & mask;
}

// The answer of get_pixel and sample for points outside the image, a missing buffer or a layout
// they cannot read.
const QORColour transparent_black(0.0, 0.0, 0.0, 0.0, true);

// Type codes whose samples this class reads and writes one pixel at a time:
// 0..3 at 8 bits, 8..11 at 16 bits.
bool per_pixel_type(uint32_t type) { return type <= 3 || (type >= 8 && type <= 11); }

}  // namespace

// With null data a buffer is allocated; otherwise the given one is used in place, without a copy,
// and owns decides whether this object disposes of it.
QORPixmap::QORPixmap(int width, int height, uint32_t type, unsigned char* data, bool owns) {
    init(width, height, type, data, owns);
}

QORPixmap::QORPixmap(int width, int height, uint32_t samples_per_pixel, int bits_per_sample,
                     unsigned char* data, bool owns) {
    bool ok = false;
    uint32_t type = type_for(samples_per_pixel, bits_per_sample, &ok);
    if (!ok) {
        // The fallback is a single 8-bit grey sample, so data passed along is then read in that
        // layout.
        program_error_stream(kSource, __LINE__) << "Program error, tried to make unsupported pixmap type.\n";
        type = GREY8;
    }
    init(width, height, type, data, owns);
}

QORPixmap::QORPixmap(const QORPixmap& other) : QORObject(other) { copy_from(other); }

QORPixmap::QORPixmap(QORPixmapLoader* loader, bool header_only, ProviderEntry* cache_entry, int bit_depth,
                     bool dim, bool strip_white) {
    init_lazy(loader, header_only, cache_entry, bit_depth, dim, strip_white);
}

// Members in declaration order follow the stream order up to the type.
QORPixmap::QORPixmap(QORIStream& in)
    : QORObject(in),
      loaded_(read_int(in) != 0),
      width_(read_int(in)),
      height_(read_int(in)),
      samples_per_pixel_(static_cast<uint32_t>(read_int(in))),
      bits_per_sample_(read_int(in)),
      dpi_(read_double(in)),
      pixel_aspect_ratio_(read_double(in)),
      origin_(in),
      bytes_per_row_(static_cast<uint32_t>(read_int(in))),
      type_(static_cast<uint32_t>(read_int(in))) {
    // Kept in locals because the members are reset below and init then sets its own resolution,
    // aspect and origin.
    const double dpi = dpi_;
    const double aspect = pixel_aspect_ratio_;
    const Vector2 origin = origin_;
    const int width = width_;
    const int height = height_;
    const uint32_t type = type_;

    // Nothing is allocated until the description is consistent; the block then
    // grows only as its bytes arrive.
    uint32_t samples = 0;
    int bits = 0;
    // Only the type decides the layout. The stored sample count, depth and row bytes are read to
    // keep the stream in step but are recomputed here.
    bool ok = in.error() == 0 && width >= 0 && height >= 0 && layout_of(type, &samples, &bits);
    uint64_t expected = 0;
    if (ok) {
        const uint32_t row_bytes = row_bytes_for(width, samples, bits, &ok);
        expected = static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(height);
        ok = ok && expected <= static_cast<uint64_t>(INT_MAX);
    }
    ByteBuffer block;
    if (ok) {
        in >> block;
        // A block of any other length is refused, since row addresses are computed from the
        // described size and would run past a shorter one.
        ok = in.error() == 0 && static_cast<uint64_t>(block.size()) == expected;
    }

    // Back to an empty grey pixmap, so a failed read leaves no size without pixels behind it.
    loaded_ = false;
    width_ = 0;
    height_ = 0;
    samples_per_pixel_ = 1;
    bits_per_sample_ = 8;
    bytes_per_row_ = 0;
    type_ = GREY8;
    if (!ok) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // detach passes the block to this pixmap, which then owns it. An image of zero bytes passes
    // null and lets init make its own empty buffer.
    init(width, height, type, expected ? block.detach() : nullptr, true);
    if (!data_) return;
    // After init, which would otherwise overwrite them with its defaults.
    dpi_ = dpi;
    pixel_aspect_ratio_ = aspect;
    origin_ = origin;
}

// An owned buffer goes back to the frame block cache for reuse; a borrowed one is left to its
// owner. The loader belongs to the pixmap and goes with it.
QORPixmap::~QORPixmap() {
    delete loader_;
    if (owns_data_) PixelBlockCache::frames().give(data_, data_size());
}

void QORPixmap::storer(QOROStream& out) const {
    // Storing may have to run the loader, which fills in this object, hence the cast.
    auto* self = const_cast<QORPixmap*>(this);
    const uint64_t size = data_size();
    // The byte block needs the pixels; a pixmap that has none is not stored.
    if (!self->ensure_loaded() || size > static_cast<uint64_t>(INT_MAX)) {
        out.set_error_if_none(STREAM_BAD_OPERATION_ERROR);
        return;
    }
    QORObject::storer(out);
    // Must stay in the order in which the stream constructor initialises its members, with the
    // byte block last.
    out << static_cast<int>(loaded_ ? 1 : 0) << static_cast<int>(width_) << static_cast<int>(height_)
        << static_cast<int>(samples_per_pixel_) << static_cast<int>(bits_per_sample_) << dpi_
        << pixel_aspect_ratio_;
    out.store(origin_);
    out << static_cast<int>(bytes_per_row_) << static_cast<int>(type_);
    const ByteBuffer block(data_, static_cast<int>(size));
    out << block;
}

// The caller owns the copy. Null means the object itself could not be allocated; if only its
// pixels could not, the copy exists but is not loaded.
QORObject* QORPixmap::copy() const { return new (std::nothrow) QORPixmap(*this); }

// 10-bit samples are held in the 16-bit types, and 4-bit ones exist only for three or four
// samples. Anything else returns GREY8 with ok set to false, so the return value alone does not
// reveal a failure.
uint32_t QORPixmap::type_for(uint32_t samples_per_pixel, int bits_per_sample, bool* ok) {
    static const uint32_t eight[4] = {GREY8, GREY_ALPHA8, RGB8, RGBA8};
    static const uint32_t sixteen[4] = {GREY16, GREY_ALPHA16, RGB16, RGBA16};
    bool found = false;
    uint32_t type = GREY8;
    if (samples_per_pixel >= 1 && samples_per_pixel <= 4) {
        if (bits_per_sample == 8) {
            type = eight[samples_per_pixel - 1];
            found = true;
        } else if (bits_per_sample == 16 || bits_per_sample == 10) {
            type = sixteen[samples_per_pixel - 1];
            found = true;
        } else if (bits_per_sample == 4 && samples_per_pixel >= 3) {
            type = samples_per_pixel == 3 ? RGB4 : RGBA4;
            found = true;
        }
    }
    if (ok) *ok = found;
    return type;
}

bool QORPixmap::layout_of(uint32_t type, uint32_t* samples_per_pixel, int* bits_per_sample) {
    // Indexed by type code. Codes 4 and 5 have zero samples and are refused like those above 13,
    // with the outputs left untouched. Type 6 gives 3 samples of 4 bits.
    static const uint32_t samples[14] = {4, 3, 1, 2, 0, 0, 3, 4, 4, 3, 1, 2, 4, 4};
    static const int bits[14] = {8, 8, 8, 8, 0, 0, 4, 4, 16, 16, 16, 16, 8, 16};
    if (type > 13 || samples[type] == 0) return false;
    if (samples_per_pixel) *samples_per_pixel = samples[type];
    if (bits_per_sample) *bits_per_sample = bits[type];
    return true;
}

size_t QORPixmap::data_size() const {
    if (height_ <= 0) return 0;
    // Widened before multiplying, so large images do not overflow 32 bits. Row padding is
    // included.
    return static_cast<size_t>(height_) * bytes_per_row_;
}

QORRectangle QORPixmap::extent() const {
    // Sizes are in sixtieths of an inch: 300 pixels at 150 dpi are 120 wide. The aspect ratio
    // scales only the vertical resolution.
    return QORRectangle(origin_, width_ / dpi_ * 60.0, height_ / (dpi_ * pixel_aspect_ratio_) * 60.0);
}

// y is not range checked here; callers have to do that before using the address.
unsigned char* QORPixmap::row(int y) const {
    if (!data_) return nullptr;
    return data_ + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(bytes_per_row_);
}

unsigned char* QORPixmap::pixel_address(int x, int y) const {
    if (!data_) return nullptr;
    // For 4-bit layouts this is the byte in which the pixel starts, possibly halfway: at 12 bits a
    // pixel, x = 1 begins at bit 12, inside byte 1.
    const int64_t bit_offset = static_cast<int64_t>(bits_per_sample_) * samples_per_pixel_ * x;
    return row(y) + bit_offset / 8;
}

void QORPixmap::set_dpi_and_aspect(double dpi, double aspect) {
    dpi_ = dpi;
    pixel_aspect_ratio_ = aspect;
}

void QORPixmap::set_origin(const Vector2& p) { origin_ = p; }

void QORPixmap::centre_origin() {
    // Minus half the extent, which puts the image's centre at (0, 0). It uses the present size and
    // resolution, so a later change of either needs another call.
    origin_ = Vector2(-(width_ / dpi_ * 60.0) / 2.0, -(height_ / (dpi_ * pixel_aspect_ratio_) * 60.0) / 2.0);
}

// Copies placement and resolution only; pixel size and buffer stay as they are.
void QORPixmap::copy_geometry(const QORPixmap& other) {
    dpi_ = other.dpi_;
    pixel_aspect_ratio_ = other.pixel_aspect_ratio_;
    origin_ = other.origin_;
}

void QORPixmap::account(int64_t bytes) {
    if (!cache_entry_) return;
    while (bytes != 0) {
        // add_bytes takes an int, so large amounts go in parts: 3,000,000,000 is passed as
        // 2,147,483,647 and then 852,516,353. The lower bound is -INT_MAX, so both signs split
        // alike.
        const int64_t part = bytes > INT_MAX ? INT_MAX : (bytes < -INT_MAX ? -INT_MAX : bytes);
        cache_entry_->add_bytes(static_cast<int>(part));
        bytes -= part;
    }
}

// Size and layout must be set before this. An existing buffer is kept whatever its size, and a new
// one is not cleared, so the caller has to write every byte it will read.
bool QORPixmap::allocate_data() {
    if (data_) return true;
    const uint64_t size = height_ > 0 ? static_cast<uint64_t>(height_) * bytes_per_row_ : 0;
    unsigned char* block = nullptr;
    if (size <= kMaxBufferBytes) {
        PixelBlockCache& held = PixelBlockCache::frames();
        // A block held from an earlier pixmap comes first; new memory is requested only when there
        // is none.
        block = held.take(size);
        if (block == nullptr) {
            block = new (std::nothrow) unsigned char[size];
            // What the cache holds must not be what runs memory out.
            if (block == nullptr) {
                held.clear();
                block = new (std::nothrow) unsigned char[size];
            }
            // A held block was advised when it was made.
            if (block != nullptr && size >= kHugePageAdviceBytes) advise_huge_pages(block, size);
        }
    }
    // An image of zero bytes still gets a non-null block from new, so null here means refused or
    // out of memory.
    if (!block) {
        report_out_of_memory(size);
        return false;
    }
    data_ = block;
    owns_data_ = true;
    loaded_ = true;
    account(static_cast<int64_t>(size));
    return true;
}

// Must run before height_ or bytes_per_row_ change, because the size handed to the cache and taken
// off the total is computed from them. The loaded flag is not touched.
void QORPixmap::free_data() {
    // After release_data the flag stays set without a buffer: nothing to free or
    // take off the cache's total then.
    if (owns_data_ && data_ != nullptr) {
        account(-static_cast<int64_t>(data_size()));
        PixelBlockCache::frames().give(data_, data_size());
        owns_data_ = false;
    }
    data_ = nullptr;
}

// The block becomes the caller's to dispose of. A borrowed buffer is not given out: the result is
// null and it stays in place. With a loader still attached, the next ensure_loaded loads the
// pixels again.
unsigned char* QORPixmap::release_data() {
    if (!owns_data_) return nullptr;
    unsigned char* block = data_;
    data_ = nullptr;
    return block;
}

// Sets a new size and layout but no buffer, so allocate_data has to follow. Unlike init it keeps
// the loader, resolution, origin and loaded flag.
void QORPixmap::reset(int width, int height, uint32_t samples_per_pixel, int bits_per_sample,
                      uint32_t bytes_per_row) {
    free_data();
    if (width < 0 || height < 0) {
        program_error_stream(kSource, __LINE__) << "Program error, negative pixmap size.\n";
        width = 0;
        height = 0;
    }
    width_ = width;
    height_ = height;
    samples_per_pixel_ = samples_per_pixel;
    bits_per_sample_ = bits_per_sample;
    // A nonzero value is taken as given, which allows padded rows. Zero asks for packed rows: 10
    // one-bit samples take (10 + 7) / 8 = 2 bytes. A row too long for 32 bits leaves 0.
    if (bytes_per_row == 0) {
        const uint64_t n = (static_cast<uint64_t>(width) * samples_per_pixel *
                                static_cast<uint64_t>(bits_per_sample > 0 ? bits_per_sample : 0) + 7) / 8;
        bytes_per_row = n <= UINT32_MAX ? static_cast<uint32_t>(n) : 0;
    }
    bytes_per_row_ = bytes_per_row;
    bool ok = false;
    // For an unsupported combination type_ becomes GREY8 while sample count and depth keep the
    // requested values.
    type_ = type_for(samples_per_pixel, bits_per_sample, &ok);
    if (!ok) program_error_stream(kSource, __LINE__) << "Invalid pixmap type.\n";
}

void QORPixmap::drop_loader() {
    // init may be called by the loader from within its own load; deleting it there would destroy
    // an object whose method is still running.
    if (loading_) return;  // the loader that is running describes the pixmap; it stays
    delete loader_;
    loader_ = nullptr;
}

void QORPixmap::init(int width, int height, uint32_t type, unsigned char* data, bool owns) {
    // Comes first, while the members still describe the old buffer.
    free_data();
    drop_loader();
    bool usable = true;
    if (width < 0 || height < 0) {
        program_error_stream(kSource, __LINE__) << "Program error, negative pixmap size.\n";
        width = 0;
        height = 0;
        usable = false;
    }
    width_ = width;
    height_ = height;
    type_ = type;
    loaded_ = true;
    dim_on_load_ = false;
    strip_white_on_load_ = false;
    no_noise_ = false;
    dpi_ = 60.0;
    pixel_aspect_ratio_ = 1.0;
    origin_ = Vector2(-width / 60.0, -height / 60.0);
    if (!layout_of(type, &samples_per_pixel_, &bits_per_sample_)) {
        program_error_stream(kSource, __LINE__) << "Unknown QORPixmap type.\n";
        // Row arithmetic stays defined this way, and type_ keeps the unknown code, so per-pixel
        // access still refuses the image.
        samples_per_pixel_ = 1;
        bits_per_sample_ = 8;
    }
    bool fits = true;
    bytes_per_row_ = row_bytes_for(width_, samples_per_pixel_, bits_per_sample_, &fits);
    if (data) {
        // The buffer is taken over even when the size was bad, so an owned one is still disposed
        // of; only the loaded flag tells that it is not usable.
        data_ = data;
        owns_data_ = owns;
        loaded_ = usable && fits;
        return;
    }
    if (!fits) {
        // A row of 4 GB or more cannot be described: as if memory ran out.
        report_out_of_memory(static_cast<uint64_t>(height_) * UINT32_MAX);
        return;
    }
    if (!usable) {
        loaded_ = false;
        return;
    }
    allocate_data();
}

void QORPixmap::report_out_of_memory(uint64_t bytes) {
    // The largest 64-bit byte count divided by 1024 has 17 digits, which leaves room for the
    // terminator.
    char kb[24];
    const auto end = std::to_chars(kb, kb + sizeof kb - 1, bytes / 1024).ptr;
    *end = '\0';
    alert(QORMessage("image/OutOfMemory", MessageText(kb)));
    loaded_ = false;
}

// Takes ownership of the loader and describes a one-pixel grey placeholder without a buffer, which
// stands until the loader sets the real size and layout.
void QORPixmap::init_lazy(QORPixmapLoader* loader, bool header_only, ProviderEntry* cache_entry, int bit_depth,
                          bool dim, bool strip_white) {
    free_data();
    // Passing the loader already held must not delete it, since it is stored again below.
    if (loader_ != loader) drop_loader();
    width_ = 1;
    height_ = 1;
    samples_per_pixel_ = 1;
    bits_per_sample_ = 8;
    dpi_ = 72.0;
    pixel_aspect_ratio_ = 1.0;
    origin_ = Vector2(0.0, 0.0);
    bytes_per_row_ = 0;
    type_ = GREY8;
    data_ = nullptr;
    owns_data_ = false;
    loaded_ = false;
    no_noise_ = false;
    loader_ = loader;
    cache_entry_ = cache_entry;
    // Both flags have to be in place before run_loader, which passes them on.
    dim_on_load_ = dim;
    strip_white_on_load_ = strip_white;
    if (loader_) {
        // 1 asks for 8-bit samples and 2 for 16-bit ones; every other value passes 0.
        const int bits = bit_depth == 1 ? 8 : (bit_depth == 2 ? 16 : 0);
        run_loader(header_only, bits);
    }
}

void QORPixmap::run_loader(bool header_only, int bits) {
    if (loading_) return;  // a loader asking for its own pixmap's pixels
    // While set, nested loads return at once and drop_loader leaves the loader alone.
    loading_ = true;
    const bool ok = loader_->load(this, header_only, bits, dim_on_load_, strip_white_on_load_);
    loading_ = false;
    // Assigned last, so the loader's verdict overrides the flag that allocate_data or init set
    // during the load.
    loaded_ = ok;
}

bool QORPixmap::ensure_loaded() {
    // Runs whenever there is no buffer, so a load that failed is tried again on the next call. The
    // loader is asked for the depth the pixmap has now.
    if (!data_ && loader_) run_loader(false, bits_per_sample_);
    return loaded_ && data_ != nullptr;
}

// Moves the buffer over without copying pixels and deletes other, which must therefore come from
// new and not be used again. Null and the pixmap itself are ignored.
void QORPixmap::take_over(QORPixmap* other) {
    if (!other || other == this) return;
    // Done while cache_entry_ is still set, so the old buffer leaves that entry's total.
    free_data();
    // Before the fields are read, because loading may change size, layout and resolution.
    other->ensure_loaded();
    loaded_ = other->loaded_;
    width_ = other->width_;
    height_ = other->height_;
    samples_per_pixel_ = other->samples_per_pixel_;
    bits_per_sample_ = other->bits_per_sample_;
    dpi_ = other->dpi_;
    pixel_aspect_ratio_ = other->pixel_aspect_ratio_;
    origin_ = other->origin_;
    bytes_per_row_ = other->bytes_per_row_;
    type_ = other->type_;
    data_ = other->data_;
    owns_data_ = other->owns_data_;
    // Detached before the delete, or the destructor would give away the block this pixmap now
    // uses.
    other->data_ = nullptr;
    other->owns_data_ = false;
    delete other;
    drop_loader();
    cache_entry_ = nullptr;
}

void QORPixmap::copy_from(const QORPixmap& source) {
    if (&source == this) return;
    // The source may have to load its pixels first, which changes it.
    auto& other = const_cast<QORPixmap&>(source);
    free_data();
    const bool has_pixels = other.ensure_loaded();
    loaded_ = other.loaded_;
    width_ = other.width_;
    height_ = other.height_;
    samples_per_pixel_ = other.samples_per_pixel_;
    bits_per_sample_ = other.bits_per_sample_;
    dpi_ = other.dpi_;
    pixel_aspect_ratio_ = other.pixel_aspect_ratio_;
    origin_ = other.origin_;
    bytes_per_row_ = other.bytes_per_row_;
    type_ = other.type_;
    drop_loader();
    // Cleared before allocate_data, so the copy's buffer is not counted in the entry the old one
    // belonged to.
    cache_entry_ = nullptr;
    // Saved because allocate_data sets the flag to true.
    const bool was_loaded = loaded_;
    if (allocate_data()) {
        if (has_pixels)
            std::memcpy(data_, other.data_, data_size());
        else
            std::memset(data_, 0, data_size());  // transparent black in every layout
        // A copy of a pixmap that could not be loaded is not loaded either.
        loaded_ = was_loaded;
    }
    no_noise_ = other.no_noise_;
}

// 0 marks layouts whose pixels do not fill whole 8 or 16-bit samples, such as the 4-bit ones;
// callers take it as unsupported.
size_t QORPixmap::packed_pixel_size() const {
    if (bits_per_sample_ != 8 && bits_per_sample_ != 16) return 0;
    return static_cast<size_t>(bits_per_sample_ / 8) * samples_per_pixel_;
}

// Guards the code that steps through a row by pixel size, as reset accepts any row length. Three
// 8-bit samples at width 10 need at least 30 bytes; longer, padded rows pass.
bool QORPixmap::rows_hold_width() const {
    const size_t pixel = packed_pixel_size();
    return pixel != 0 && data_ && width_ >= 0 && bytes_per_row_ >= pixel * static_cast<size_t>(width_);
}

QORPixelRow* QORPixmap::new_pixel_row(int y) { return new_pixel_row(y, 0, width_); }

// Returns a row object that points into the buffer and is the caller's to delete, before the
// pixmap's buffer goes away. Null means no pixels, an unsupported depth or a span outside the
// image.
QORPixelRow* QORPixmap::new_pixel_row(int y, int x, int count) {
    if (!ensure_loaded()) return nullptr;
    if (bits_per_sample_ != 8 && bits_per_sample_ != 16) {
        program_error_stream(kSource, __LINE__) << "Program error, bps = " << bits_per_sample_ << ".\n";
        return nullptr;
    }
    // A view past the pixels would be written through.
    if (!rows_hold_width() || y < 0 || y >= height_ || x < 0 || count < 0 || x > width_ - count) return nullptr;
    return new_pixelrow(bits_per_sample_ / 8, static_cast<int>(samples_per_pixel_), static_cast<uint32_t>(count),
                        row(y) + packed_pixel_size() * static_cast<size_t>(x));
}

void QORPixmap::set_colour(const QORColour& colour) {
    const RGBAPixel16 value(colour);
    if (!ensure_loaded()) return;
    // All-zero samples are zero bytes in every layout, so this also serves the 4-bit ones that the
    // row objects below cannot handle.
    if (value == RGBAPixel16(0, 0, 0, 0)) {
        std::memset(data_, 0, data_size());
        return;
    }
    if (!rows_hold_width()) {
        program_error_stream(kSource, __LINE__) << "set_colour(): unsupported QORPixmap type.\n";
        return;
    }
    const int bytes = bits_per_sample_ / 8;
    const size_t pixel = packed_pixel_size();
    const uint64_t row_pixels = static_cast<uint64_t>(width_);
    if (bytes_per_row_ == pixel * row_pixels) {
        // Packed rows: the whole buffer is one long row, in pieces a row can count.
        uint64_t left = row_pixels * static_cast<uint64_t>(height_ > 0 ? height_ : 0);
        unsigned char* at = data_;
        while (left > 0) {
            // 5,000,000,000 pixels go as 4,294,967,295 and then 705,032,705.
            const uint32_t n = left > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(left);
            QORPixelRow* r = new_pixelrow(bytes, static_cast<int>(samples_per_pixel_), n, at);
            if (!r) return;
            r->fill(value);
            delete r;
            at += pixel * n;
            left -= n;
        }
        return;
    }
    // Padded rows are filled one at a time, which leaves the padding bytes untouched.
    for (int y = 0; y < height_; ++y) {
        QORPixelRow* r = new_pixelrow(bytes, static_cast<int>(samples_per_pixel_), static_cast<uint32_t>(width_), row(y));
        if (!r) return;
        r->fill(value);
        delete r;
    }
}

// Does not run the loader: a pixmap whose pixels are still pending reads as transparent black.
QORColour QORPixmap::get_pixel(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || !data_) return transparent_black;
    if (!per_pixel_type(type_) || !rows_hold_width()) {
        program_error_stream(kSource, __LINE__) << "Unsupported image type.\n";
        return transparent_black;
    }
    const unsigned char* p = row(y) + packed_pixel_size() * static_cast<size_t>(x);
    double s[4] = {0, 0, 0, 0};
    const bool wide = type_ >= 8;
    for (uint32_t i = 0; i < samples_per_pixel_; ++i) {
        if (wide) {
            uint16_t v;
            // Copied bytewise, since the buffer is a byte array with no alignment promised for
            // 16-bit samples.
            std::memcpy(&v, p + 2 * i, 2);
            s[i] = v / 65535.0;
        } else {
            s[i] = p[i] / 255.0;
        }
    }
    // Grey is returned as equal red, green and blue, and layouts without an alpha sample as
    // opaque.
    switch (type_ & 3) {
    case 0: return QORColour(s[0], s[1], s[2], s[3], true);
    case 1: return QORColour(s[0], s[1], s[2], 1.0, true);
    case 2: return QORColour(s[0], s[0], s[0], 1.0, true);
    default: return QORColour(s[0], s[0], s[0], s[1], true);
    }
}

void QORPixmap::put_pixel(int x, int y, const QORColour& colour) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || !data_) return;
    if (!per_pixel_type(type_) || !rows_hold_width()) {
        program_error_stream(kSource, __LINE__) << "Unsupported image type.\n";
        return;
    }
    const double r = colour.red(), g = colour.green(), b = colour.blue(), a = colour.alpha();
    const double luminance = 0.3 * r + 0.59 * g + 0.11 * b;
    double v[4] = {0, 0, 0, 0};
    switch (type_ & 3) {
    case 0: v[0] = r; v[1] = g; v[2] = b; v[3] = a; break;
    case 1: v[0] = r; v[1] = g; v[2] = b; break;
    // Grey without alpha stores the luminance scaled by alpha, as if laid over black: white at
    // alpha 0.4 becomes 102 in 8 bits. The three-sample layout drops alpha without scaling.
    case 2: v[0] = luminance * a; break;
    default: v[0] = luminance; v[1] = a; break;
    }
    unsigned char* p = row(y) + packed_pixel_size() * static_cast<size_t>(x);
    const bool wide = type_ >= 8;
    for (uint32_t i = 0; i < samples_per_pixel_; ++i) {
        if (wide) {
            const auto s = static_cast<uint16_t>(to_stored(v[i], 65535.0, 0xFFFF));
            std::memcpy(p + 2 * i, &s, 2);
        } else {
            p[i] = static_cast<unsigned char>(to_stored(v[i], 255.0, 0xFF));
        }
    }
}

QORColour QORPixmap::sample(const Vector2& point) const {
    // y counts upward while rows are stored downward: row r (from the top) is
    // met exactly at y = height - r + 0.5, column c at x = c + 0.5.
    const double u = point.x - 0.5;
    const double v = height_ - point.y + 0.5;
    // Rejects NaN as well, and keeps the conversions to int below in range.
    if (!(std::fabs(u) < 1e9 && std::fabs(v) < 1e9)) return transparent_black;
    const double fx = std::floor(u), fy = std::floor(v);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double s = u - fx, t = v - fy;
    // All four neighbours lie inside the image here, so the bytes can be read directly without a
    // check for each pixel.
    if (x0 >= 0 && y0 >= 0 && x0 < width_ - 1 && y0 < height_ - 1 && data_) {
        if (!per_pixel_type(type_) || !rows_hold_width()) {
            program_error_stream(kSource, __LINE__) << "Unsupported image type.\n";
            return transparent_black;
        }
        // Weights of the upper left, upper right, lower left and lower right pixel; they add up to
        // 1. With s = 0.5 and t = 0 the two upper pixels count half each.
        const double w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
        const unsigned char* p[4] = {row(y0), row(y0), row(y0 + 1), row(y0 + 1)};
        const size_t pixel = packed_pixel_size();
        const size_t xs[4] = {static_cast<size_t>(x0), static_cast<size_t>(x0) + 1, static_cast<size_t>(x0),
                              static_cast<size_t>(x0) + 1};
        const bool wide = type_ >= 8;
        double c[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const unsigned char* q = p[k] + pixel * xs[k];
            for (uint32_t i = 0; i < samples_per_pixel_; ++i) {
                double value;
                if (wide) {
                    uint16_t sv;
                    std::memcpy(&sv, q + 2 * i, 2);
                    value = sv;
                } else {
                    value = q[i];
                }
                c[i] += w[k] * value;
            }
        }
        const double scale = wide ? 1.0 / 65535.0 : 1.0 / 255.0;
        for (double& ci : c) ci *= scale;
        switch (type_ & 3) {
        case 0: return QORColour(c[0], c[1], c[2], c[3], true);
        case 1: return QORColour(c[0], c[1], c[2], 1.0, true);
        case 2: return QORColour(c[0], c[0], c[0], 1.0, true);
        default: return QORColour(c[0], c[0], c[0], c[1], true);
        }
    }
    // At the border some of the four neighbours are outside, and get_pixel returns transparent
    // black for them, so the image fades out over one pixel. At x0 = -1 and s = 0.25, column 0
    // contributes a quarter.
    if (x0 >= -1 && y0 >= -1 && x0 < width_ && y0 < height_) {
        auto blend = [](const QORColour& a, const QORColour& b, double f) {
            return QORColour(a.red() + f * (b.red() - a.red()), a.green() + f * (b.green() - a.green()),
                             a.blue() + f * (b.blue() - a.blue()), a.alpha() + f * (b.alpha() - a.alpha()), true);
        };
        const QORColour top = blend(get_pixel(x0, y0), get_pixel(x0 + 1, y0), s);
        const QORColour bottom = blend(get_pixel(x0, y0 + 1), get_pixel(x0 + 1, y0 + 1), s);
        return blend(top, bottom, t);
    }
    return transparent_black;
}
