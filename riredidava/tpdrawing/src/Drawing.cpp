/*
 * Keeps one painted drawing whose parts live in separate member files, each loaded when first
 * needed and remembered as tried, missing or damaged. Loaded parts report their changes to the
 * drawing through depend_on, and save writes back what is dirty or marked unwritten. Grey layer 0
 * is the drawing's own; grey layer k follows registration entry k - 1, and grey layer k is
 * coloured by fill layer k + 1, while fill layer 0 holds the paint. The const methods for the
 * renderer load what they need and hand clipped runs to a span scaler.
 */
#include "Drawing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "AlignInfo.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ClampHolder.h"
#include "ClampedGreyLayer.h"
#include "ColModMap.h"
#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawBeautyFillRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawRegInfo.h"
#include "DrawSpanSink.h"
#include "DrawingInfo.h"
#include "DrawingLayerView.h"
#include "DrawingMemberPath.h"
#include "DrawingNotes.h"
#include "DrawingObjectProvider.h"
#include "FileUtils.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "GrayscalePyramid.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "Matrix.h"
#include "ObjectProvider.h"
#include "QORStreamErrManager.h"
#include "RegInfoArray.h"
#include "RegToGreyPath.h"
#include "RegionLyrContainer.h"
#include "ScanRecord.h"
#include "Settings.h"
#include "SpanScaler.h"
#include "UCharLookUpTable.h"

namespace {
constexpr int kNoRegion = DrawFillRLERunArray::kNoRegion;
// Two fill colours get special treatment: walk_matte leaves out registered lines lying on kRegOff,
// and render_grey draws tones on kRegUnder in its first pass and the others in its second.
constexpr int kRegOff = 4;
constexpr int kRegUnder = 6;
// The colour given to the whole own grey layer when the drawing has no fill to colour it.
constexpr int kOutsideColour = 511;

bool skip_load_checks() { return defaults_bool("SkipLoadChecks", false); }

// The one object of class T in an open member stream, or null; the stream's
// error is left for the caller to check.
template <class T>
std::unique_ptr<T> read_object_of(HeaderIStream& in) {
    QORObject* ob = in.read_object(T::descriptor());
    // A back reference points to an object that already has an owner, so it must not be wrapped in
    // a second one. It gives null, which callers treat as damage.
    if (!ob || in.last_read_was_back_reference()) return nullptr;
    // Holds the object while its class is checked, so that one of the wrong class is deleted on
    // the early return.
    std::unique_ptr<QORObject> owned(ob);
    T* typed = dynamic_cast<T*>(ob);
    if (!typed) return nullptr;
    owned.release();
    return std::unique_ptr<T>(typed);
}

// The members whose damage is remembered, one bit each.
unsigned member_bit(const char* extension) {
    // The place in the table gives the bit: ".lin" is 1, ".fil" is 2, ".tlc" is 4, up to ".vec"
    // with 128. An extension not listed, such as ".gra", gives 0, so its damage is not remembered
    // here; grey layers use grey_damage_reported_ instead.
    static const char* const kMembers[] = {".lin", ".fil", ".tlc", ".inf", ".reg", ".rgi", ".cmm", ".vec"};
    for (unsigned i = 0; i < sizeof kMembers / sizeof kMembers[0]; ++i)
        if (std::strcmp(kMembers[i], extension) == 0) return 1u << i;
    return 0;
}

// Whether the next field of a binary member starts with an integer's tag. Our
// earlier writer stored the header bytes of ".lin" and ".fil" as integers; a
// stored byte never starts that way (the binary codec writes a byte below 0x80
// as it is and any other behind the escape 0xFF), so the test cannot mistake
// one form for the other. Text members were never written in that form.
bool stored_as_integers(HeaderIStream& in) {
    if (in.mode() != HeaderIStream::kBinary || in.error() != 0) return false;
    ByteSource* source = in.source();
    const int at = source->tell();
    // Without a known position the byte could not be given back, so the field is taken as plain
    // bytes.
    if (at < 0) return false;
    char c = 0;
    source->get(c);
    if (in.error() != 0) return false;  // the field is missing: the read fails
    source->seek(at);
    // Compares the top three bits, so 0x80 to 0x9F match. For example 0x85 gives 0x80 and is an
    // integer's tag, while 0x45 gives 0x40 and the escape 0xFF gives 0xE0.
    return (static_cast<unsigned char>(c) & 0xE0) == 0x80;
}

// n header bytes of a member, read as the bytes they are.
void read_member_bytes(HeaderIStream& in, std::uint8_t* out, int n) {
    // Asked once, before the first byte is consumed; the answer holds for the whole run of n
    // bytes.
    const bool integers = stored_as_integers(in);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        if (integers) {
            int v = 0;
            in >> v;
            // A value outside a byte sets the stream error, which ends the loop and lets the
            // caller's read_failed see the damage.
            if (v < 0 || v > 255) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
            out[i] = static_cast<std::uint8_t>(v);
        } else {
            char c = 0;
            in.get(c);
            out[i] = static_cast<std::uint8_t>(c);
        }
    }
}

void write_member_bytes(QOROStream& out, const std::uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) out.put(static_cast<char>(bytes[i]));
}

// The header of a ".fil" member from version 100: the painted flag and the
// bitmap of the model slots used.
void read_fill_header(HeaderIStream& in, int& painted, std::uint8_t bits[32]) {
    painted = 0;
    in >> painted;
    read_member_bytes(in, bits, 32);
}

// Member files written in the newest form: the version is fixed so that the
// header fields that newer readers expect are read back.
bool write_member(const QORString& path, const std::function<void(QOROStream&)>& body) {
    BinaryOStream out(path.c_str(), 1, HeaderOStream::kDefaultVersion);
    body(out);
    // Closed before the error is asked, so that a failure during closing also counts as a failed
    // write.
    out.close();
    return out.error() == 0;
}

// The one-entry cache of the last ".fil" header read, shared by every drawing.
struct SlotCache {
    // Guards the three fields below together; bits mean something only for the path beside them
    // and while valid is set.
    std::mutex lock;
    QORString path;
    std::uint8_t bits[32] = {};
    bool valid = false;
};
SlotCache& slot_cache() {
    // Deliberately not deleted: drawings destroyed while the program ends can still reach it.
    static SlotCache* c = new SlotCache;
    return *c;
}

bool bit_set(const std::uint8_t* bits, int slot) {
    if (slot < 0 || slot > 255) return false;
    // Slots run from the highest bit down: slot 10 is byte 1, mask 128 >> 2 = 32.
    // rebuild_used_model_slots sets the bits in the same order, and the two must agree.
    return (bits[slot / 8] & (128 >> (slot % 8))) != 0;
}

// Clears, in the one-bit row, every pixel of the grey row equal to value.
void clear_value(const GrayscaleLayer& level, int y, DrawOneBitRLERunRow& row, unsigned char value) {
    const std::vector<unsigned char> grey = level.decoded_row(y);
    // The two rows may differ in length, so the walk stays within the shorter one.
    const int w = std::min<int>(static_cast<int>(grey.size()), row.width());
    for (int x = 0; x < w;) {
        if (grey[static_cast<std::size_t>(x)] != value) {
            ++x;
            continue;
        }
        int e = x;
        while (e + 1 < w && grey[static_cast<std::size_t>(e + 1)] == value) ++e;
        row.paint_span(x, e, 0, &rle_replace);
        x = e + 1;
    }
}

// Walks a scaler's rows over a row source; f(y, dest_row, x0, x1) gets the
// clip range of source x.
template <class F>
void each_row(SpanScaler& s, int height, F f) {
    const int first = s.first_source_x();
    const int limit = s.source_x_limit();
    for (std::uint16_t y = s.inq_row(); y != SpanScaler::kNoRow; y = s.next_row()) {
        // The scaler may ask for rows past the source; they are passed over while the walk goes on
        // to the next one.
        if (y >= height) continue;
        // The scaler's limit is exclusive and f takes an inclusive end, hence the - 1.
        f(static_cast<int>(y), static_cast<int>(s.dest_row()), first, limit - 1);
    }
}

// Segments [x0, x1] of a fill row within [a, b], with their region (-1: none).
template <class F>
void each_region_run(DrawFillRLERunRow& row, int a, int b, F f) {
    b = std::min(b, row.width() - 1);
    for (int x = std::max(a, 0); x <= b;) {
        const RLERunCursor& c = row.seek(x);
        // The run found may reach past the clip range; its end is cut to b, and the next run is
        // sought just behind it.
        const int end = std::min<int>(b, c.last_x);
        f(x, end, c.value == kNoRegion ? -1 : static_cast<int>(c.value));
        // A run that ends before x would not move x forward, and the loop would not end.
        if (end < x) break;
        x = end + 1;
    }
}
}  // namespace

// Takes over the reference; a null one is replaced by an empty one, so path_ can be used without a
// test everywhere below. annotations_ is built from path_, so path_ has to stay declared before it
// in the class.
Drawing::Drawing(QORFileReference* path, ChangeManager* manager, const AlignInfo* align,
                 const UCharLookUpTable* default_tone_table)
    : default_tone_table_(default_tone_table),
      stream_errors_(std::make_unique<QORStreamErrManager>()),
      align_info_(align),
      path_(path ? path : new QORFileReference),
      annotations_(path_->local_path(), this) {
    if (manager) {
        // Making, using and dropping a recorder all happen under this one lock, which the drawings
        // share.
        std::lock_guard<std::mutex> hold(drawing_recorder_lock());
        recorder_ = std::make_unique<ChangeRecorder>(*manager);
    }
}

// Builds a drawing from a scan and consumes it: the scan is deleted and the caller's pointer set
// to null. With a null scan the result is an empty drawing with nothing to save.
Drawing::Drawing(ScanRecord*& scan, QORFileReference* path, ChangeManager* manager,
                 const UCharLookUpTable* tone_table)
    : Drawing(path, manager) {
    if (!scan) return;
    UCharLookUpTable table = tone_table ? *tone_table : UCharLookUpTable();
    table.invert();
    // The handle comes before the info, because the info takes its width and height from the
    // finished image and not from the scan.
    grayscale_.push_back(std::make_unique<GrayscaleHandle>(*scan, provider_entry_, table));
    // The pyramid has taken the alignment's quarter turns into the image.
    info_ = std::make_unique<DrawingInfo>(&scan->alignment(), scan->byte_1(), scan->byte_2(), scan->orientation(),
                                          grayscale_[0]->inq_width(), grayscale_[0]->inq_height());
    depend_on(info_.get());
    // Set after depend_on, so that the change reaches the drawing as well.
    info_->set_dirty(true);
    delete scan;
    scan = nullptr;
    modified_ = true;
    // The grey layer has no dirty flag that write_members asks; this mark is what gets ".gra"
    // written.
    grey_unwritten_ = true;
}

std::mutex& drawing_recorder_lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

Drawing::~Drawing() {
    // Members are dirtyable objects that point back here; drop them first.
    grayscale_.clear();
    line_layer_.reset();
    fill_layers_.reset();
    reg_info_.reset();
    reg_array_.reset();
    colour_model_map_.reset();
    info_.reset();
    vector_.reset();
    if (models_owned_) delete models_;
    std::lock_guard<std::mutex> hold(drawing_recorder_lock());
    recorder_.reset();
}

ClassDescriptor* Drawing::class_descriptor() const { return DirtyableOb::descriptor(); }

QORString Drawing::member(const char* extension) const { return drawing_member_path(path_->local_path(), extension); }

// Lets the member pass its dirty changes on to this drawing. Null, or a member that is not a
// DirtyableOb, is skipped, so the member has to be registered again whenever it is replaced.
void Drawing::depend_on(VDirtyableOb* member) {
    if (auto* d = dynamic_cast<DirtyableOb*>(member)) d->add_dependant(this);
}

GrayscaleHandle* Drawing::grayscale(int index) const {
    // Loads nothing. Null is also normal inside the range: link_grey_layers leaves a gap for a
    // registration whose grey file is not found.
    if (index < 0 || index >= grayscale_count()) return nullptr;
    return grayscale_[static_cast<std::size_t>(index)].get();
}

// ---- loading ----

std::unique_ptr<HeaderIStream> Drawing::open_member(const char* extension) {
    // Null can mean remembered damage, a missing file, or one that failed to open and was reported
    // just now. Callers that must tell missing from damaged ask member_damaged afterwards.
    if (member_damaged(extension)) return nullptr;
    const QORString path = member(extension);
    if (!file_exists(path) || is_directory(path)) return nullptr;
    auto in = std::make_unique<HeaderIStream>(path.c_str());
    if (in->error() == 0) return in;
    report_damaged(extension, in.get());
    return nullptr;
}

bool Drawing::member_damaged(const char* extension) const { return (damaged_members_ & member_bit(extension)) != 0; }

bool Drawing::read_failed(HeaderIStream& in, const char* extension, bool object_read) {
    // A stream without an error that gave no usable object counts as damage too. Callers that read
    // header fields alone, or accept a null object, pass true.
    if (in.error() == 0 && object_read) return false;
    report_damaged(extension, &in);
    return true;
}

void Drawing::report_damaged(const char* extension, HeaderIStream* in) {
    // Recorded before the early return below, so that further damaged members are remembered even
    // after the one alert has been shown.
    damaged_members_ |= member_bit(extension);
    // The stream's own report of its error, then that of the drawing, once.
    if (in) in->check_error();
    if (damage_reported_) return;
    damage_reported_ = true;
    report_missing_drawing(inq_path());
}

void Drawing::check_grey_layers() {
    // The grey layers share one error manager, which tells that something failed but not which
    // layer; the loop below looks for it.
    if (grey_damage_reported_ || stream_errors_->error() == 0) return;
    for (std::size_t k = 0; k < grayscale_.size(); ++k) {
        ClampedGreyLayer* source = grayscale_[k] ? grayscale_[k]->source() : nullptr;
        // A layer whose file does not exist is not damaged; an unreadable pyramid counts only when
        // its file is there.
        if (!source || source->pyramid().readable() || !file_exists(source->pyramid().path())) continue;
        // Further grey layers are not read after an error: one report is all.
        grey_damage_reported_ = true;
        // Grey layer k belongs to entry k - 1, so a failure in layer 2 names the drawing of entry
        // 1. Layer 0, or a layer without a link, is reported as this drawing's own ".gra".
        const RegInfoEntry* link = k > 0 && reg_array_ && static_cast<int>(k) <= reg_array_->count()
                                       ? &reg_array_->entry(static_cast<int>(k) - 1)
                                       : nullptr;
        if (link && link->reg_to()) report_missing_drawing(link->reg_to()->local_path());
        else report_damaged(".gra", nullptr);
        return;
    }
}

bool Drawing::load_line_layer() {
    // Once ".fil" is known to be missing the drawing counts as not inked, and ".lin" is not looked
    // for. Before that is known, ".lin" is read on its own.
    if (fill_checked_ && !fill_exists_) return false;
    if (line_layer_) return true;
    auto in = open_member(".lin");
    if (!in) return false;
    // The header goes into a copy first, so that a failed read leaves line_header_ as it was.
    // Versions up to 99 carry no header, and the present bytes are kept.
    std::uint8_t header[2] = {line_header_[0], line_header_[1]};
    if (in->version() > 99) read_member_bytes(*in, header, 2);
    auto layer = read_object_of<DrawOneBitRLERunArray>(*in);
    if (read_failed(*in, ".lin", layer != nullptr)) return false;
    std::copy(header, header + 2, line_header_);
    line_layer_ = std::move(layer);
    return true;
}

bool Drawing::load_fill_layers() {
    if (fill_checked_ && !fill_exists_) return false;
    if (fill_layers_) return true;
    auto in = open_member(".fil");
    if (!in) {
        // The absence is remembered together with "not painted", so later questions are answered
        // without looking at the disk.
        fill_checked_ = painted_known_ = true;
        painted_ = false;
        // A damaged member is still there: the drawing was inked.
        fill_exists_ = member_damaged(".fil");
        return false;
    }
    fill_checked_ = fill_exists_ = true;
    // The version selects the layout: from 100 a header and region layers, from 72 region layers
    // without the header, before that a single old fill. Version 80, for example, skips the header
    // and reads the container at once.
    const int version = in->version();
    if (version > 99) {
        int painted = 0;
        read_fill_header(*in, painted, used_model_slots_);
    }
    if (version >= 72) {
        auto layers = read_object_of<RegionLyrContainer>(*in);
        if (read_failed(*in, ".fil", layers != nullptr)) return false;
        fill_layers_ = std::move(layers);
        depend_on(fill_layers_.get());
        return true;
    }
    // Fills older than region layers are converted with the old anti-aliased
    // fill and the grey layer's level 0.
    auto old_fill = read_object_of<DrawFillRLERunArray>(*in);
    if (read_failed(*in, ".fil", old_fill != nullptr)) return false;
    ClampedGreyLayer source(member(".gra"), provider_entry_, nullptr, align_info_, nullptr, 0, stream_errors_.get(),
                            255);
    // The conversion needs the tones. Without them it stops; a missing ".gra" raises no alert, a
    // present but unreadable one raises a single alert.
    if (stream_errors_->error() != 0) {
        if (!grey_damage_reported_ && file_exists(source.pyramid().path())) {
            grey_damage_reported_ = true;
            report_damaged(".gra", nullptr);
        }
        return false;
    }
    GrayscaleLayer* level = source.pyramid().level(0);
    if (!level) return false;
    bool tlc_read = false;
    std::unique_ptr<DrawBeautyFillRLERunArray> old_values;
    if (auto tlc = open_member(".tlc")) {
        old_values = read_object_of<DrawBeautyFillRLERunArray>(*tlc);
        tlc_read = !read_failed(*tlc, ".tlc", old_values != nullptr);
    }
    // Without usable old values the conversion goes on with an empty set of the same size.
    if (!old_values) old_values = std::make_unique<DrawBeautyFillRLERunArray>(level->width(), level->height());
    DrawOneBitRLERunArray mask(level->width(), level->height(), 1);
    // Takes each pixel of tone 255 out of the mask, so that blank paper is kept apart from drawn
    // tones in the conversion.
    for (int y = 0; y < level->height(); ++y)
        if (DrawOneBitRLERunRow* row = mask.line_row(y)) clear_value(*level, y, *row, 255);
    fill_layers_ = std::make_unique<RegionLyrContainer>(std::move(old_fill), *old_values, true, mask);
    depend_on(fill_layers_.get());
    return tlc_read;
}

// Looks for the size and alignment in three places: the ".inf" member, the alignment kept with the
// own grey layer, and last a default of 60 dpi. The middle way also serves when ".inf" could not
// be opened.
bool Drawing::load_info() {
    bool result = false;
    if (info_) {
        result = true;
    } else if (auto in = open_member(".inf")) {
        info_ = read_object_of<DrawingInfo>(*in);
        result = !read_failed(*in, ".inf", info_ != nullptr);
        if (!result) info_.reset();
        if (info_) depend_on(info_.get());
    } else {
        load_grayscale(-1, 0);
        GrayscaleHandle* own = grayscale(0);
        const AlignInfo* a = own ? own->align_info() : nullptr;
        if (a) {
            info_ = std::make_unique<DrawingInfo>(*a);
            depend_on(info_.get());
            // Info recovered from the grey layer is marked dirty, so that the next save writes it
            // as ".inf".
            info_->set_dirty(true);
            result = true;
        }
    }
    // Status -1 means neither fill nor grey layer was found. Such a path holds no drawing, so no
    // default is made up for it.
    if (load_status() == -1 || info_) return result;
    std::cerr << "Warning: Missing alignment information for drawing " << inq_path().c_str()
              << ". Default information used.\n";
    BitmapAlignment alignment;
    alignment.set_dpi(60.0);
    info_ = std::make_unique<DrawingInfo>(&alignment, 128, 128, 4, 0, 0);
    if (GrayscaleHandle* own = grayscale(0)) info_->set_size(own->inq_width(), own->inq_height());
    // A default is not a change: with the flag cleared, save does not write it out as if it were
    // real alignment.
    info_->set_flag(false);
    depend_on(info_.get());
    return true;
}

// Level -1 asks for the handle alone, without loading tones. An index above 0 needs the
// registration array first, because the linked layers are made from it.
bool Drawing::load_grayscale(int level, int index) {
    if (index > 0) load_reg_array(false);
    if (grayscale_.empty() || !grayscale_[0]) {
        const QORString gra = member(".gra");
        // With "SkipLoadChecks" the handle is made without looking for the file.
        if (skip_load_checks() || file_exists(gra)) {
            if (grayscale_.empty()) grayscale_.resize(1);
            grayscale_[0] = std::make_unique<GrayscaleHandle>(gra, provider_entry_, align_info_, default_tone_table_,
                                                              level, stream_errors_.get(), nullptr, 255);
        }
    }
    GrayscaleHandle* h = grayscale(index);
    // No further level is loaded once the shared error manager holds an error.
    if (h && level >= 0 && stream_errors_->error() == 0) h->load_level(level, stream_errors_.get());
    if (grayscale_.empty()) grayscale_.clear();
    check_grey_layers();
    // True means that the handle exists, not that the level could be loaded; callers that need
    // tones test level() for null as well.
    return grayscale(index) != nullptr;
}

void Drawing::drop_grey_links() {
    if (grayscale_.size() > 1) grayscale_.resize(1);
}

bool Drawing::load_reg_array(bool rebuild) {
    // After the first try the answer is true even when no array was found, so callers also test
    // reg_array_. The flag keeps a missing member from being looked for on each call.
    if (reg_array_tried_) return true;
    bool result = true;
    if (!reg_array_) {
        auto in = open_member(".rgi");
        std::unique_ptr<RegInfoArray> array;
        if (in) array = read_object_of<RegInfoArray>(*in);
        if (!in || read_failed(*in, ".rgi", array != nullptr)) {
            reg_array_tried_ = true;
            return false;
        }
        reg_array_ = std::move(array);
    }
    depend_on(reg_array_.get());
    if (rebuild) {
        reg_array_->bind_owner(path_.get());
        reg_array_->check_references();
    }
    link_grey_layers();
    reg_array_tried_ = true;
    return result;
}

void Drawing::link_grey_layers() {
    if (!reg_array_) return;
    reg_array_->bind_owner(path_.get());
    // Entries 1 and up follow the links; the own layer stays in place.
    std::unique_ptr<GrayscaleHandle> own = grayscale_.empty() ? nullptr : std::move(grayscale_[0]);
    grayscale_.clear();
    // One place for the own layer and one for each entry. Entries without a usable file leave a
    // null place, which keeps layer k matched to entry k - 1.
    grayscale_.resize(static_cast<std::size_t>(1 + reg_array_->count()));
    // Put back before the size is asked: inq_width may load the info, and that may look at grey
    // layer 0.
    grayscale_[0] = std::move(own);
    const int w = inq_width(), h = inq_height();
    for (int k = 0; k < reg_array_->count(); ++k) {
        const RegInfoEntry& e = reg_array_->entry(k);
        if (!e.reg_to()) continue;
        IntVector2 offset(0, 0);
        const int kind = reg_array_->is_image_reference(k) ? 2 : 0;
        const QORString grey = reg_to_grey_path(e.matrix(), e.reg_to()->local_path(), &offset, kind);
        if (grey.is_empty()) continue;
        if (!file_exists(grey)) {
            std::cerr << "Warning: The reg-to file '" << grey.c_str() << "' is referenced but could not be found.\n";
            continue;
        }
        // The window of this drawing's size in the other drawing's layer, given as bottom, top,
        // left, right. With offset (10, 20) and a size of 100 by 50 it is (70, 20, 10, 110).
        const IntRect region(offset.y + h, offset.y, offset.x, offset.x + w);
        grayscale_[static_cast<std::size_t>(k + 1)] = std::make_unique<GrayscaleHandle>(
            grey, provider_entry_, nullptr, nullptr, -1, stream_errors_.get(), &region, 255);
    }
    check_grey_layers();
}

bool Drawing::load_reg_info(bool rebuild) {
    // As with the registration array, true after the first try does not promise an object; callers
    // look at reg_info_.
    if ((reg_info_ && !rebuild) || reg_info_tried_) return true;
    if (!reg_info_) {
        auto in = open_member(".reg");
        std::unique_ptr<DrawRegInfo> info;
        if (in) info = read_object_of<DrawRegInfo>(*in);
        if (!in || read_failed(*in, ".reg", info != nullptr)) {
            reg_info_tried_ = true;
            return false;
        }
        reg_info_ = std::move(info);
        // Before the transforms change, so that the change reaches the drawing.
        depend_on(reg_info_.get());
        // Transforms from before version 115 are brought up to date with the alignments of both
        // drawings. Without an own alignment they stay as read.
        if (in->version() < 115) {
            if (const BitmapAlignment* a = inq_alignment()) {
                reg_info_->update_transforms(*a, [](const QORString& path, Matrix33& m) {
                    // Declared before the drawing that uses it, so that it outlives that drawing.
                    // The temporary drawing serves just to read the other alignment; without one,
                    // m is left alone and false is returned.
                    ChangeManager history(1);
                    Drawing other(new QORFileReference(path, 0, false), &history);
                    const BitmapAlignment* b = other.inq_alignment();
                    if (b) m = b->matrix(false);
                    return b != nullptr;
                });
            }
        }
    }
    depend_on(reg_info_.get());
    if (rebuild) reg_info_->check_references();
    reg_info_tried_ = true;
    return true;
}

ColModMap* Drawing::load_colour_model_map() {
    if (!colour_model_map_ && !cmm_tried_) {
        if (auto in = open_member(".cmm")) {
            auto map = read_object_of<ColModMap>(*in);
            if (!read_failed(*in, ".cmm", map != nullptr)) set_colour_model_map(std::move(map));
        }
        // Set even after a failure, so that a missing or damaged map is tried once until
        // unload_all.
        cmm_tried_ = true;
    }
    return colour_model_map_.get();
}

QORObject* Drawing::load_vector() {
    if (!vector_ && !vector_tried_) {
        if (auto in = open_member(".vec")) {
            QORObject* ob = in->read_object(nullptr);
            std::unique_ptr<QORObject> owned(ob && !in->last_read_was_back_reference() ? ob : nullptr);
            // Any object will do, and a stored null is no damage.
            if (!read_failed(*in, ".vec", true) && owned) set_vector(std::move(owned));
        }
        vector_tried_ = true;
        // set_vector marks the object as replaced. One that came from the file is not, and
        // clearing the mark lets unload_all drop it.
        vector_replaced_ = false;
    }
    return vector_.get();
}

bool Drawing::load_clamps() {
    if (!clamps_tried_) {
        clamps_known_ = read_grayscale_clamps(inq_path(), &clamp_low_, &clamp_high_);
        // A failed read is remembered too; clamps_known_ tells the two results apart.
        clamps_tried_ = true;
    }
    return clamps_known_;
}

void Drawing::load_all() {
    load_clamps();
    load_info();
    load_line_layer();
    load_fill_layers();
    // The registration array comes before the loop below, so that the layer count includes the
    // linked grey layers.
    load_reg_array(false);
    load_grayscale(-1, 0);
    for (int i = 0; i < grayscale_count(); ++i) load_grayscale(0, i);
}

// ---- status ----

int Drawing::load_status() {
    // Gives 2 for a painted drawing, 1 for one with a fill, 0 for a grey layer alone and -1 for
    // nothing. With "SkipLoadChecks" and no grey layer in memory it answers 1 without touching the
    // disk.
    if (skip_load_checks() && grayscale_.empty()) return 1;
    load_grayscale(-1, 0);
    if (inq_painted()) return 2;
    if (inq_fill_exists()) return 1;
    return grayscale(0) ? 0 : -1;
}

bool Drawing::inq_fill_exists() {
    if (fill_layers_) return true;
    if (fill_checked_) return fill_exists_;
    // With "SkipLoadChecks" the fill is assumed to be there; load_fill_layers corrects this when
    // it finds no file.
    fill_exists_ = skip_load_checks() || file_exists(member(".fil"));
    fill_checked_ = true;
    if (!fill_exists_) {
        painted_known_ = true;
        painted_ = false;
    }
    return fill_exists_;
}

bool Drawing::inq_painted() {
    // Loaded layers are counted, as they may have changed since the file was written. Otherwise
    // the flag in the header of ".fil" answers, without reading the runs behind it.
    if (fill_layers_) return inq_unpainted_count() == 0;
    if (painted_known_) return painted_;
    if (fill_checked_ && !fill_exists_) return false;
    auto in = open_member(".fil");
    fill_checked_ = true;
    if (!in) {
        fill_exists_ = member_damaged(".fil");
        painted_known_ = true;
        painted_ = false;
        return false;
    }
    fill_exists_ = true;
    painted_ = false;
    // Files up to version 99 hold no painted flag. They answer false, and painted_known_ is left
    // unset because the real state is not known.
    if (in->version() > 99) {
        int painted = 0;
        *in >> painted;
        painted_ = !read_failed(*in, ".fil", true) && painted != 0;
        painted_known_ = true;
    }
    return painted_;
}

int Drawing::inq_unpainted_count() {
    // A drawing without a fill gives 1, so that it does not pass for painted, which means a count
    // of 0.
    if (!load_fill_layers()) return 1;
    DrawFillRLERunArray* primary = fill_layers_->layer(0);
    return primary ? primary->unpainted_count() : 1;
}

bool Drawing::has_changes() const {
    // modified_ covers changes that no dirty flag shows, such as a new grey layer not yet written.
    return modified_ || is_dirty() || (fill_layers_ && fill_layers_->is_dirty());
}

bool Drawing::inq_unloadable() const {
    // These tests follow the ones in unload; a condition changed in one has to be changed in the
    // other, or the provider would be told of data that unload then keeps.
    if (line_layer_ && !is_dirty()) return true;
    if (fill_layers_ && !fill_layers_->is_dirty()) return true;
    if (grayscale_.empty() || modified_) return false;
    for (const auto& h : grayscale_)
        if (h && h->best_loaded_level(1 << 20) >= 0) return true;
    return false;
}

// ---- size and alignment ----

int Drawing::inq_width() { return load_info() && info_ ? info_->width() : 0; }
int Drawing::inq_height() { return load_info() && info_ ? info_->height() : 0; }

const BitmapAlignment* Drawing::inq_alignment() { return load_info() && info_ ? &info_->alignment() : nullptr; }

void Drawing::set_alignment(const BitmapAlignment& alignment) {
    if (!load_info() || !info_) return;
    info_->set_alignment(&alignment);
    set_dirty(true);
}

DrawingInfo* Drawing::inq_info() {
    load_info();
    return info_.get();
}

DrawingInfo* Drawing::inq_or_make_info() {
    if (!load_info() || !info_) {
        // A placeholder of size 0 without an alignment, so that the caller gets an object even
        // where there is no drawing.
        info_ = std::make_unique<DrawingInfo>(nullptr, 128, 128, 4, 0, 0);
        depend_on(info_.get());
    }
    return info_.get();
}

void Drawing::set_info(std::unique_ptr<DrawingInfo> info) {
    info_ = std::move(info);
    if (info_) depend_on(info_.get());
}

// The const questions go through self(), because answering them may load a member.
int Drawing::width() const { return self().inq_width(); }
int Drawing::height() const { return self().inq_height(); }

Vector2 Drawing::alignment_origin() const {
    const BitmapAlignment* a = self().inq_alignment();
    return a ? a->position() : Vector2(0, 0);
}

double Drawing::alignment_resolution() const {
    const BitmapAlignment* a = self().inq_alignment();
    // -1 stands for an unknown resolution; bounding_rect likewise refuses values of 0 and below.
    return a ? a->dpi() : -1;
}

// ---- registration ----

RegInfoArray* Drawing::inq_reg_array() {
    load_reg_array(false);
    return reg_array_.get();
}

DrawRegInfo* Drawing::inq_reg_info() {
    load_reg_info(false);
    return reg_info_.get();
}

// ---- colours ----

const PalTemplateTable* Drawing::set_models(const PalTemplateTable* table, bool owned) {
    const PalTemplateTable* previous = models_;
    // An owned table is deleted and null returned, while a table that was not owned goes back to
    // the caller. Setting the same table again changes just the ownership.
    if (models_owned_ && previous != table) {
        delete previous;
        previous = nullptr;
    }
    models_ = table;
    models_owned_ = owned;
    return previous;
}

bool Drawing::model_slot_used(int slot) {
    // With the layers in memory the slots are worked out afresh, since the fill may differ from
    // the header in the file.
    if (fill_layers_) {
        rebuild_used_model_slots();
        return bit_set(used_model_slots_, slot);
    }
    const QORString fil = member(".fil");
    SlotCache& cache = slot_cache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.valid && cache.path == fil) return bit_set(cache.bits, slot);
    }
    // Read outside the lock: a damaged member is reported.
    auto in = open_member(".fil");
    // Headers before version 100 have no slot bitmap; the answer is then false, and the cache
    // keeps what it had.
    if (!in || in->version() < 100) return false;
    int painted = 0;
    std::uint8_t bits[32] = {};
    read_fill_header(*in, painted, bits);
    if (read_failed(*in, ".fil", true)) return false;
    // Bits, path and mark change under one hold of the lock, so that a reader cannot pair the bits
    // of one drawing with the path of another.
    std::lock_guard<std::mutex> hold(cache.lock);
    std::copy(bits, bits + 32, cache.bits);
    cache.path = fil;
    cache.valid = true;
    return bit_set(bits, slot);
}

void Drawing::set_used_model_slots(const std::uint8_t bits[32]) {
    // The fill is loaded first because loading reads the stored slots into the same array and
    // would overwrite a value set before it.
    if (!load_fill_layers()) return;
    std::copy(bits, bits + 32, used_model_slots_);
}

void Drawing::rebuild_used_model_slots() {
    std::uint8_t bits[32] = {};
    const auto set = used_colour_set();
    for (ColourIndexSetIterator it(*set); it.valid(); it.next()) {
        // The second byte of a colour code is its model slot: code 0x0305 gives slot 3, which sets
        // 128 >> 3 = 16 in byte 0.
        const int slot = (it.inq_code() >> 8) & 0xff;
        bits[slot / 8] |= static_cast<std::uint8_t>(128 >> (slot % 8));
    }
    set_used_model_slots(bits);
}

std::unique_ptr<ColourIndexSet> Drawing::used_colour_set() {
    auto set = std::make_unique<ColourIndexSet>();
    if (!load_fill_layers()) return set;
    load_grayscale(-1, 0);
    // The end is inclusive because there is one fill layer more than grey layers: with two grey
    // layers, fill layers 0, 1 and 2 are looked at, as far as the container has them.
    for (int i = 0; i <= grayscale_count(); ++i) {
        if (i > 0 && i > fill_layers_->extra_count()) break;
        if (DrawFillRLERunArray* f = fill_layers_->layer(i)) {
            if (auto used = f->colours_used()) set->add_all(*used);
        }
        if (i == 0 && grayscale_count() == 0) break;
    }
    return set;
}

// ---- names ----

QORString Drawing::inq_name() { return path_->lookup_attribute(QORString("Name")); }
void Drawing::set_name(const QORString& name) { path_->set_attribute(QORString("Name"), name); }

// ---- layers ----

std::unique_ptr<FillLayerView> Drawing::layer_view(int index) {
    if (DrawFillRLERunArray* f = fill_layer(index)) return std::make_unique<DrawingLayerView>(index, *f, models_);
    // A layer that does not exist still gets a view of the drawing's size, so the caller need not
    // test for null.
    return std::make_unique<FillLayerView>(index, inq_width(), inq_height());
}

IntRect Drawing::bounding_rect(const ColourIndexSet& selection) {
    load_info();
    if (!load_fill_layers()) return IntRect();
    const BitmapAlignment* a = inq_alignment();
    const double f = a ? a->dpi() : -1;
    // Without a usable resolution the bounds cannot be scaled, and the result is empty.
    if (f <= 0) return IntRect();
    BoundIntRect b;
    const int last = std::min(grayscale_count(), fill_layers_->extra_count());
    for (int i = 0; i <= last; ++i) {
        DrawFillRLERunArray* layer = fill_layers_->layer(i);
        if (!layer) continue;
        const IntRect r = layer->bounds_of_selection(selection, f);
        if (!r.is_empty()) b.unite(BoundIntRect(r));
    }
    return b.is_empty() ? IntRect() : b.rect();
}

DrawFillRLERunArray* Drawing::fill_layer(int index) {
    // Fill layers are numbered 0 to 255; an index outside that is turned away before anything is
    // loaded.
    if (index < 0 || index > 255 || !load_fill_layers()) return nullptr;
    return fill_layers_->layer(index);
}

DrawRegionLColourMap* Drawing::fill_colour_map(int index) {
    DrawFillRLERunArray* f = fill_layer(index);
    return f ? &f->colour_map() : nullptr;
}

bool Drawing::has_fill_layer(int index) { return fill_layer(index) != nullptr; }

DrawOneBitRLERunArray* Drawing::line_layer() {
    load_line_layer();
    return line_layer_.get();
}

// Marks nothing as changed. The line layer has no flag of its own, so the caller has to make the
// drawing dirty for the new lines to be saved.
void Drawing::set_line_layer(std::unique_ptr<DrawOneBitRLERunArray> layer) { line_layer_ = std::move(layer); }

void Drawing::set_fill_layers(std::unique_ptr<RegionLyrContainer> layers) {
    fill_layers_ = std::move(layers);
    if (fill_layers_) {
        depend_on(fill_layers_.get());
        // Known to exist from here on; otherwise an earlier "no fill" would make load_line_layer
        // and load_fill_layers refuse.
        fill_checked_ = fill_exists_ = true;
    }
    // The painted state belonged to the old layers and is counted again on demand.
    painted_known_ = false;
}

void Drawing::set_reg_info(std::unique_ptr<DrawRegInfo> info) {
    reg_info_ = std::move(info);
    // Holds for null too: the registration that was taken away is not read back from ".reg".
    reg_info_tried_ = true;
    if (reg_info_) {
        depend_on(reg_info_.get());
        reg_info_->set_dirty(true);
    }
}

void Drawing::set_reg_array(std::unique_ptr<RegInfoArray> array) {
    reg_array_ = std::move(array);
    reg_array_tried_ = false;
    // The linked grey layers came from the old array and must not outlive it; link_grey_layers
    // below makes new ones.
    drop_grey_links();
    if (reg_array_) {
        depend_on(reg_array_.get());
        reg_array_->set_dirty(true);
        link_grey_layers();
    }
}

void Drawing::set_colour_model_map(std::unique_ptr<ColModMap> map) {
    colour_model_map_ = std::move(map);
    cmm_tried_ = true;
    if (colour_model_map_) depend_on(colour_model_map_.get());
}

void Drawing::set_vector(std::unique_ptr<QORObject> vector) {
    vector_ = std::move(vector);
    vector_tried_ = vector_replaced_ = true;
}

void Drawing::replace_colour(int old_colour, int colour0, int colour1, bool force, bool record) {
    // Unsaved changes stop the call without a message unless it is forced.
    if (has_changes() && !force) return;
    if (!load_fill_layers()) return;
    // Taken just when a recorder will be used, and held to the end of the method so that it covers
    // the whole recolouring.
    std::unique_lock<std::mutex> hold(drawing_recorder_lock(), std::defer_lock);
    if (record && recorder_) hold.lock();
    fill_layers_->recolour(old_colour, colour0, colour1, 0, record ? recorder_.get() : nullptr);
}

void Drawing::reset_colours(bool force) {
    if (has_changes() && !force) return;
    if (!load_fill_layers()) return;
    fill_layers_->reset_attributes();
    set_dirty(true);
}

// ---- grayscale ----

void Drawing::set_own_grayscale(std::unique_ptr<GrayscaleHandle> handle) {
    grayscale_.clear();
    if (handle) {
        grayscale_.push_back(std::move(handle));
        // The handle was made elsewhere and does not yet know the provider entry that this drawing
        // belongs to.
        grayscale_[0]->set_provider_entry(provider_entry_);
    }
    modified_ = true;
    grey_unwritten_ = true;
}

const UCharLookUpTable* Drawing::grayscale_clamps(int index) {
    load_grayscale(-1, index);
    GrayscaleHandle* h = grayscale(index);
    return h ? h->clamps() : nullptr;
}

int Drawing::best_level(int level, int index) {
    load_grayscale(-1, index);
    GrayscaleHandle* h = grayscale(index);
    return h ? h->best_loaded_level(level) : -1;
}

const GrayRowTable* Drawing::level_image(int level, int index) {
    if (!load_grayscale(level, index)) return nullptr;
    GrayscaleLayer* l = grayscale(index)->level(level);
    // The table is part of the loaded level, so the pointer must not be kept beyond an unload.
    return l ? &l->row_table() : nullptr;
}

int Drawing::level_memory(int level, int index) {
    if (!load_grayscale(level, index)) return 0;
    GrayscaleLayer* l = grayscale(index)->level(level);
    return l ? l->memory_size() : 0;
}

void Drawing::render_grayscale(DrawSpanSink& sink, int level, int index, const DrawOneBitRLERunArray* mask,
                               bool only_reg_under) {
    if (grayscale_.empty() && !load_grayscale(-1, 0)) return;
    if (sink.first_row() == DrawSpanSink::kNoRow) return;
    if (!load_grayscale(level, index)) return;
    load_fill_layers();
    DrawFillRLERunArray* fill = fill_layers_ ? fill_layers_->layer(index + 1) : nullptr;
    // This pass draws tones on kRegUnder alone, so a fill without that colour ends it before any
    // tone is rendered.
    if (only_reg_under) {
        if (!fill) return;
        const auto used = fill->colours_used();
        if (!used || !used->contains(kRegUnder)) return;
    }
    GrayscaleHandle* h = grayscale(index);
    // A linked layer is shown through its fill and is skipped without one. The own layer gets a
    // temporary fill of kOutsideColour instead.
    if (index > 0 && !fill) return;
    std::unique_ptr<DrawFillRLERunArray> temporary_fill;
    if (!fill) {
        temporary_fill = std::make_unique<DrawFillRLERunArray>(h->inq_width(), h->inq_height());
        temporary_fill->set_all_colours(kOutsideColour);
        fill = temporary_fill.get();
    }
    std::unique_ptr<DrawOneBitRLERunArray> temporary_mask;
    if (!mask) {
        // One pixel of a level covers 1 << level drawing pixels, so the mask is enlarged by that
        // much to take in a last, partly filled block. At level 3 a width of 101 becomes 109.
        const int grow = 1 << std::clamp(level, 0, 15);
        temporary_mask = std::make_unique<DrawOneBitRLERunArray>(h->inq_width() + grow, h->inq_height() + grow, 1);
        mask = temporary_mask.get();
    }
    h->render_tones(sink, *fill, level, *mask, only_reg_under);
}

// ---- notes ----

NoteContainer* Drawing::inq_notes() { return annotations_.notes(); }
NoteContainer* Drawing::inq_notes_creating() { return annotations_.notes_on_demand(); }
DrawRefs* Drawing::inq_draw_refs() { return annotations_.reference(); }

// ---- lifecycle ----

void Drawing::set_provider_entry(ProviderEntry* entry) {
    // Kept for the handles made later as well; the loop below brings the existing ones into line.
    provider_entry_ = entry;
    for (auto& h : grayscale_)
        if (h) h->set_provider_entry(entry);
}

void Drawing::relocate(const QORString& path) {
    // Moving to the present path is no change and marks nothing dirty.
    if (path == inq_path()) return;
    // Members are loaded while the old path still holds, since member() would look for them under
    // the new one afterwards. Marking them dirty makes the next save write them there.
    if (load_line_layer()) set_dirty(true);
    if (load_fill_layers()) fill_layers_->set_dirty(true);
    if (load_info() && info_) info_->set_dirty(true);
    if (load_reg_array(false) && reg_array_) reg_array_->set_dirty(true);
    if (load_grayscale(-1, 0)) {
        // Every stored level comes into memory before the path changes.
        grayscale(0)->relocate(path);
        grey_unwritten_ = true;
    }
    modified_ = true;
    // Read now for the same reason: the clamps are looked up by the old path.
    load_clamps();
    if (ColModMap* map = load_colour_model_map()) map->set_dirty(true);
    if (load_vector()) vector_replaced_ = true;
    annotations_.move_to(path);
    path_->set_path(path, false);
    set_dirty(true);
}

bool Drawing::commit_fill() {
    // Regions are renumbered before writing, and just for a changed fill; an unchanged one keeps
    // the numbers it has in its file.
    if (fill_layers_ && fill_layers_->is_dirty()) fill_layers_->renumber_regions();
    return save();
}

void Drawing::unload() {
    if (line_layer_ && !is_dirty()) line_layer_.reset();
    if (fill_layers_ && !fill_layers_->is_dirty()) {
        // Remembered before the layers go, so that inq_painted can answer later without opening
        // the file.
        painted_ = inq_unpainted_count() == 0;
        painted_known_ = true;
        fill_layers_.reset();
    }
    // Changed grey levels may exist in memory alone, so they stay until they have been saved.
    if (!modified_)
        for (auto& h : grayscale_)
            if (h) h->unload_levels();
}

// Goes further than unload: it also drops the unchanged info, registration array, colour model map
// and vector, and forgets what was learnt about the files, so that the next request reads them
// again.
void Drawing::unload_all() {
    unload();
    if (!modified_) grayscale_.clear();
    painted_known_ = fill_checked_ = false;
    if (info_ && !info_->is_dirty()) info_.reset();
    if (reg_array_ && !reg_array_->is_dirty()) reg_array_.reset();
    if (colour_model_map_ && !colour_model_map_->is_dirty()) colour_model_map_.reset();
    if (!vector_replaced_) vector_.reset();
    // A registration array kept because of its changes is linked again on the next load_reg_array,
    // which restores the grey links cleared above.
    reg_array_tried_ = cmm_tried_ = vector_tried_ = clamps_known_ = clamps_tried_ = false;
    // Read afresh: a damaged member is tried, and reported, again.
    damaged_members_ = 0;
    damage_reported_ = false;
}

bool Drawing::clear_line_and_fill() {
    bool ok = true;
    for (const char* ext : {".lin", ".fil"}) {
        const int r = remove_file(member(ext));
        // A file that is already absent counts as removed.
        if (r != 0 && r != ENOENT) ok = false;
    }
    line_layer_.reset();
    fill_layers_.reset();
    // Recorded as known, so that later requests for lines or fills do not go back to the disk.
    fill_checked_ = painted_known_ = true;
    fill_exists_ = painted_ = false;
    return ok;
}

bool Drawing::erase() {
    bool ok = clear_line_and_fill();
    for (const char* ext : {".gra", ".rgi", ".inf"}) {
        const int r = remove_file(member(ext));
        if (r != 0 && r != ENOENT) ok = false;
    }
    grayscale_.clear();
    reg_info_.reset();
    reg_array_.reset();
    info_.reset();
    return ok;
}

// ---- saving ----

bool Drawing::save() {
    const QORString dir = drawing_member_path(inq_path(), nullptr);
    const std::string stem = dir.c_str();
    const std::size_t sep = stem.find_last_of('/');
    // The folder is what precedes the last slash: "a/b/c" gives "a/b", and a name without a slash
    // gives the current folder.
    const QORString folder(sep == std::string::npos ? "." : stem.substr(0, sep).c_str());
    if (!is_directory(folder) && make_directory_path(folder, 0755) != 0) return false;
    const bool ok = write_members();
    if (ok) {
        set_flag(false);
        // Stays set while a grey layer is still unwritten, which keeps unload from dropping it.
        // After a failed save the marks are kept as well, so the save can be repeated.
        if (!grey_unwritten_) modified_ = false;
    }
    return ok;
}

bool Drawing::write_members() {
    bool ok = true;
    // Storing makes a member clean; a failed write leaves it dirty.
    auto put = [&](VDirtyableOb* ob, const char* ext, const std::function<void(QOROStream&)>& body) {
        // Clean members are left alone on disk. The others are each tried even after one has
        // failed, and the failures are gathered in ok.
        if (!ob || !ob->is_dirty()) return;
        if (!write_member(member(ext), body)) {
            ob->set_flag(true);
            ok = false;
        }
    };
    if (info_) put(info_.get(), ".inf", [&](QOROStream& o) { o << static_cast<const QORObject*>(info_.get()); });
    if (fill_layers_) {
        if (fill_layers_->is_dirty()) {
            // The slots and the painted state go into the header ahead of the layers, so they have
            // to be worked out before the member is written.
            rebuild_used_model_slots();
            painted_ = inq_unpainted_count() == 0;
        }
        put(fill_layers_.get(), ".fil", [&](QOROStream& o) {
            o << (painted_ ? 1 : 0);
            write_member_bytes(o, used_model_slots_, 32);
            o << static_cast<const QORObject*>(fill_layers_.get());
        });
        // A clean flag here means that the file matches the layers, so the painted state is now
        // known and a cached header of this file is out of date.
        if (!fill_layers_->is_dirty()) {
            painted_known_ = true;
            SlotCache& cache = slot_cache();
            std::lock_guard<std::mutex> hold(cache.lock);
            if (cache.path == member(".fil")) cache.valid = false;
        }
    }
    // The line layer has no flag of its own: it follows the drawing's.
    if (line_layer_ && (is_dirty() || modified_)) {
        if (!write_member(member(".lin"), [&](QOROStream& o) {
                write_member_bytes(o, line_header_, 2);
                o << static_cast<const QORObject*>(line_layer_.get());
            }))
            ok = false;
    }
    if (colour_model_map_)
        put(colour_model_map_.get(), ".cmm",
            [&](QOROStream& o) { o << static_cast<const QORObject*>(colour_model_map_.get()); });
    if (reg_array_)
        put(reg_array_.get(), ".rgi", [&](QOROStream& o) { o << static_cast<const QORObject*>(reg_array_.get()); });
    if (reg_info_)
        put(reg_info_.get(), ".reg", [&](QOROStream& o) { o << static_cast<const QORObject*>(reg_info_.get()); });
    if (grey_unwritten_ && grayscale(0)) {
        const QORString gra = member(".gra");
        // Zero means written. On failure the layer stays in memory and the mark stays set for the
        // next save.
        if (write_grayscale_member(gra, *grayscale(0)) == 0) {
            grey_unwritten_ = false;
            // The layer now lives in its file; levels are read from it again.
            grayscale_[0] = std::make_unique<GrayscaleHandle>(gra, provider_entry_, align_info_, default_tone_table_,
                                                              -1, stream_errors_.get(), nullptr, 255);
        } else {
            ok = false;
        }
    }
    if (!annotations_.save()) ok = false;
    return ok;
}

// ---- what the renderer asks ----

int Drawing::fill_layer_count() const {
    if (!self().load_fill_layers()) return 0;
    // Layer 0 plus the extra ones; a drawing without a fill has none.
    return 1 + fill_layers_->extra_count();
}

bool Drawing::has_line_layer() const { return self().load_line_layer(); }

int Drawing::grey_layer_count() const {
    self().load_grayscale(-1, 0);
    self().load_reg_array(false);
    // Counts the gaps of missing links too, so grayscale(k) can be null below this number.
    return grayscale_count();
}

int Drawing::grey_level(int layer, int halvings) const {
    if (!self().load_grayscale(-1, layer)) return -1;
    GrayscaleHandle* h = grayscale(layer);
    const int coarsest = GrayscalePyramid::levels_for(h->inq_width(), h->inq_height()) - 1;
    // Keeps the request within the pyramid: with four levels, 6 halvings give level 3 and -2 gives
    // level 0. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const int level = std::clamp(halvings, 0, std::max(coarsest, 0));
    if (!self().load_grayscale(level, layer)) return -1;
    // Reports the level that is really in memory, which need not be the one asked for.
    return h->best_loaded_level(level);
}

const std::uint8_t* Drawing::clamp_table(int layer) const {
    const UCharLookUpTable* t = self().grayscale_clamps(layer);
    // Points into the grey handle's own table and is valid no longer than that handle.
    return t ? t->table : nullptr;
}

std::unique_ptr<ColourIndexSet> Drawing::used_colours() const { return self().used_colour_set(); }

std::unique_ptr<ColourIndexSet> Drawing::used_colours(int fill_layer, const IntRect& r) const {
    DrawFillRLERunArray* f = self().fill_layer(fill_layer);
    return f ? f->colours_overlapping(r) : std::make_unique<ColourIndexSet>();
}

IntRect Drawing::bounds_of(const ColourIndexSet& codes) const {
    BoundIntRect b;
    // fill_layer_count loads the fill and gives 0 without one, so fill_layers_ is not null inside
    // the loop.
    for (int i = 0; i < fill_layer_count(); ++i) {
        const DrawFillRLERunArray* f = fill_layers_->layer(i);
        if (!f) continue;
        const IntRect r = f->bounds_of_selection(codes, 1.0);
        if (!r.is_empty()) b.unite(BoundIntRect(r));
    }
    return b.is_empty() ? IntRect() : b.rect();
}

void Drawing::walk_fill(int fill_layer, FlatSpanScaler& s) const {
    DrawFillRLERunArray* f = self().fill_layer(fill_layer);
    if (!f) return;
    each_row(s, f->inq_height(), [&](int y, int row, int a, int b) {
        each_region_run(*f->fill_row(y), a, b, [&](int x0, int x1, int region) {
            // Runs that belong to no region arrive as -1 and are left blank.
            if (region >= 0) s.run(s, x0, x1, row, f->colour_of(region));
        });
    });
}

void Drawing::walk_matte(int k, FlatSpanScaler& s) const {
    DrawOneBitRLERunArray* line = self().line_layer();
    if (!line) return;
    DrawFillRLERunArray* reg = k >= 1 ? self().fill_layer(k + 1) : nullptr;
    // The own lines (k of 0) need no fill; the lines of a registered layer are not drawn without
    // the fill that belongs to it.
    if (k >= 1 && !reg) return;
    each_row(s, line->inq_height(), [&](int y, int row, int a, int b) {
        for (const auto& [x0, x1] : line->line_row(y)->line_spans()) {
            // Line spans cover the whole row, so each is cut to the scaler's range first and
            // dropped if nothing is left.
            const int c0 = std::max(x0, a), c1 = std::min(x1, b);
            if (c0 > c1) continue;
            if (!reg) {
                s.run(s, c0, c1, row, 0);
                continue;
            }
            // Registered layers show through their lines except where marked off.
            DrawFillRLERunRow* fr = reg->fill_row(y);
            if (!fr) continue;
            each_region_run(*fr, c0, c1, [&](int r0, int r1, int region) {
                if (region < 0 || reg->colour_of(region) != kRegOff) s.run(s, r0, r1, row, 0);
            });
        }
    });
}

void Drawing::render_grey(int k, GreySpanScaler& s, int level, const DrawOneBitRLERunArray* mask,
                          bool first_pass) const {
    if (!self().load_grayscale(level, k)) return;
    GrayscaleHandle* h = grayscale(k);
    GrayscaleLayer* grey = h->level(level);
    if (!grey) return;
    DrawFillRLERunArray* fill = self().fill_layer(k + 1);
    // Past this line a missing fill means the own layer, which code_at then colours with
    // kOutsideColour.
    if (k > 0 && !fill) return;
    const int shift = std::clamp(level, 0, 15);
    std::vector<GreyRun> runs;
    each_row(s, grey->height(), [&](int y, int row, int a, int b) {
        const std::vector<unsigned char> tones = grey->decoded_row(y);
        // Fill and mask are in full-size pixels while the tones are halved level times: at level
        // 2, tone pixel 5 looks at fill pixel 5 << 2 = 20.
        const int fy = y << shift;
        // Rows below the end of the fill have no region; code_at then gives -1 and nothing is
        // drawn there.
        DrawFillRLERunRow* fr = fill && fy < fill->inq_height() ? fill->fill_row(fy) : nullptr;
        DrawOneBitRLERunRow* mr = mask ? mask->line_row(fy) : nullptr;
        if (mask && !mr) return;
        const int last = std::min<int>(b, static_cast<int>(tones.size()) - 1);
        auto code_at = [&](int x) {
            const int fx = x << shift;
            if (!fill) return kOutsideColour;
            if (!fr || fx >= fr->width()) return -1;
            const int region = fr->region_at(fx);
            return region < 0 || region == kNoRegion ? -1 : fill->colour_of(region);
        };
        auto shown = [&](int x) {
            // Tone 255 is blank paper and makes no run.
            if (tones[static_cast<std::size_t>(x)] == 255) return false;
            if (mr) {
                const int fx = x << shift;
                if (fx >= mr->width() || mr->pixel(fx) == 0) return false;
            }
            return true;
        };
        for (int x = std::max(a, 0); x <= last;) {
            const int code = code_at(x);
            const bool on = shown(x);
            // The run grows while both the colour and the shown state stay the same, so it has a
            // single colour throughout.
            int e = x;
            while (e + 1 <= last && code_at(e + 1) == code && shown(e + 1) == on) ++e;
            // Each shown run belongs to exactly one pass: kRegUnder to the first, any other colour
            // to the second.
            if (on && code >= 0 && (code == kRegUnder) == first_pass) {
                const unsigned char* t = tones.data() + x;
                bool constant = true;
                for (int i = x + 1; i <= e && constant; ++i) constant = tones[static_cast<std::size_t>(i)] == t[0];
                // A run of one tone carries that tone and a null pointer; a mixed one points to
                // its tones. Tones 40 40 40 give the tone 40 and null, while 40 41 40 give a
                // pointer to the first.
                runs.push_back({x, e, t[0], code, constant ? nullptr : t});
            }
            x = e + 1;
        }
        // The row's tones stay until its runs are handed over.
        s.hand_over(row, runs.data(), runs.size());
        runs.clear();
    });
}

void Drawing::walk_blend_paint(int code, const IntRect& area, double width, bool, FlatSpanScaler& s) const {
    DrawFillRLERunArray* paint = self().fill_layer(0);
    DrawFillRLERunArray* ink = self().fill_layer(1);
    if (!paint || !ink) return;
    // Numbers of the ink regions in fill layer 1 that have the wanted colour; without one there is
    // nothing to blend.
    RegionNumberSet inked;
    for (int n = 0; n < ink->colour_map().count(); ++n)
        if (ink->exists(n) && ink->colour_of(n) == code) inked.add(n);
    if (inked.count() == 0) return;
    // The links lead from these ink regions to region numbers of the paint layer, and paint
    // outside that set is not drawn.
    const auto linked = ink->union_links_of_set(inked);
    if (!linked || linked->count() == 0) return;
    const IntRect whole(ink->inq_height(), 0, 0, ink->inq_width());
    const auto ink_mask = ink->region_mask(inked, whole, false);
    if (!ink_mask) return;
    // The ink widened by the given width; a negative width counts as 0. Paint is taken just from
    // inside this reach.
    const DrawOneBitRLERunArray reach(*ink_mask, std::max(width, 0.0));
    each_row(s, paint->inq_height(), [&](int y, int row, int a, int b) {
        if (y < area.min_y() || y >= area.max_y()) return;
        a = std::max(a, area.min_x());
        // The area's upper bounds are exclusive while b is inclusive: an area from 10 to 20 covers
        // columns 10 to 19.
        b = std::min(b, area.max_x() - 1);
        DrawOneBitRLERunRow* near = reach.line_row(y);
        if (!near) return;
        for (const auto& [n0, n1] : near->line_spans()) {
            // Cuts the paint to both the reach and the area; where they do not meet, the start
            // lies beyond the end and no run comes out.
            each_region_run(*paint->fill_row(y), std::max(a, n0), std::min(b, n1), [&](int x0, int x1, int region) {
                if (region >= 0 && linked->contains(region)) s.run(s, x0, x1, row, paint->colour_of(region));
            });
        }
    });
}
