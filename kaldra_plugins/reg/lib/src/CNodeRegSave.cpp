// Saving a registration into the drawings: the variants every drawing needs
// over the order track, the question, and the drawings and copies written.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "CNodeInkPaint.h"
#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeRegBase.h"
#include "CNodeRegMatte.h"
#include "CNodeGraph.h"
#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "LockedDrawing.h"
#include "PixOpEdgeBlend.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "RegImageNames.h"
#include "RegInfoUpdate.h"
#include "RegMatteFile.h"
#include "SubColumn.h"

namespace {

// Codes as input_types() gives them. A kInk input has its drawings written by save_registration();
// a kLines input can be a target, and its entries carry a true flag.
constexpr int kInk = 0, kLines = 1, kOverlay = 2, kEffect = 3;

bool is_raster_node(const CNode* n) { return n != nullptr && std::strcmp(n->class_name(), "CNodeRasterImage") == 0; }

// The drawing an ink-and-paint input shows at a frame.
struct Shown {
    // Position in the level's drawing list, -1 when nothing is shown. An overlay image uses 0 once
    // it has a path.
    int index = -1;
    QORString path;
    int width = 0, height = 0;
};

// Turns the frame's drawing id into its position in the level's list, because
// compute_registration_updates() indexes its result by position. A negative id, or an id the list
// lacks, leaves index at -1.
Shown shown_at(CNodeInkPaint& level, int frame) {
    Shown s;
    const int id = level.drawing_at(frame);
    if (id < 0) return s;
    for (int k = 0; k < level.drawing_count(); ++k)
        if (level.drawing_id_at(k) == id) {
            s.index = k;
            break;
        }
    if (s.index < 0) return s;
    // If the lock fails, the index stays set while the path is empty and the size zero; the link
    // loop then skips this drawing as a target.
    LockedDrawing d(id);
    if (d) {
        s.path = d->drawing_path();
        s.width = d->width();
        s.height = d->height();
    }
    return s;
}

// Names the file when n is 1; any other n gives the number and leaves the name unused.
MessageText count_of(int n, const QORString& first) {
    if (n == 1) return QORMessage("regnode/OneDrawing", MessageText(first));
    MessageText count;
    count.append_int(n);
    return QORMessage("regnode/ManyDrawings", count);
}

// The computed array written into the drawing held by the reference: its
// "RegTo" and "RegMatte" records registered with it.
bool write_into(Drawing& d, const RegInfoArray& computed) {
    // The entries are rebuilt on an array tied to this drawing's own file reference. Entries
    // without a target are dropped, and a failed add returns before set_reg_array(), so the
    // drawing keeps the array it had.
    auto array = std::make_unique<RegInfoArray>(&d.file_reference());
    for (int e = 0; e < computed.count(); ++e) {
        const RegInfoEntry& entry = computed.entry(e);
        if (entry.reg_to() == nullptr) continue;
        if (!array->add_entry(*entry.reg_to(), entry.flag(), entry.matrix(), entry.reg_matte(),
                              entry.reg_matte_index()))
            return false;
    }
    d.set_reg_array(std::move(array));
    // The side data is written once the drawing itself has saved; a result of 0 from
    // save_side_data() counts as success.
    return d.save() && d.file_reference().save_side_data() == 0;
}

}  // namespace

// Renders the matte at one frame into a grey raster of the drawing's size and returns the path
// written. An empty path tells the caller that no file was made, which makes it abandon the whole
// computation.
QORString CNodeRegBase::render_reg_matte(int frame, CNodeRegMatte* matte, const QORString& drawing_path,
                                         const Matrix44& transform, int width, int height) {
    if (matte == nullptr) return QORString();
    QORPixmap out(std::max(0, width), std::max(0, height), QORPixmap::GREY8);
    // With no area or no pixel memory there is nothing to render into, but the file is still
    // written so that the entry has a matte to refer to.
    if (width <= 0 || height <= 0 || out.data() == nullptr) return RegMatteFile::write(drawing_path, out);
    // The matte may cover just part of the drawing; pixels outside its region keep this zero.
    std::memset(out.data(), 0, out.data_size());
    CNodeEvaluation e(100, matte, 0);
    auto* op = dynamic_cast<CNodeRegMatteOp*>(e.root());
    auto* request = dynamic_cast<CDataImageBase*>(e.result_data());
    if (op == nullptr || request == nullptr) {
        // A matte that cannot be rendered is not written as an empty one.
        alert(QORMessage("regnode/CantWriteRegMatte", MessageText(RegMatteFile::path_for(drawing_path, 0))));
        return QORString();
    }
    // Full quality, 8 bits, mode word 0, over the drawing's own raster.
    request->set_transform(frame, true, false, 0, transform, BoundIntRect(IntRect(IntVector2(0, 0), width, height)));
    // The request and the matte mode are set before prepare() and generate(), and the matte is
    // taken after them. Keep this order, since the evaluation works from what was set beforehand.
    op->set_matte_mode(true);
    e.prepare();
    e.generate(nullptr);
    std::unique_ptr<QORPixmap> image = op->take_matte();
    const BoundIntRect region = op->matte_region();
    // The conversion runs before reset() frees the old image. If it yields null, the next test
    // skips the copy and the raster stays zero.
    if (image != nullptr && image->type() != QORPixmap::RGBA8) image.reset(image->converted_to(QORPixmap::RGBA8));
    if (image != nullptr && !region.is_empty()) {
        PixOpEdgeBlend().apply_in_place(image.get());
        std::unique_ptr<QORPixmap> grey(image->converted_to(QORPixmap::GREY8));
        // Rows from the top: the region's top edge lies height - max y down.
        const int x0 = region.rect().min_x(), y0 = height - region.rect().max_y();
        // With height 100 and a region whose max y is 80, y0 is 20, so matte row 0 lands in row
        // 20. With max y 110, y0 is -10 and the first ten matte rows are skipped. Columns are
        // clipped the same way, and a failed grey conversion ends the loop at once.
        for (int y = 0; grey != nullptr && y < grey->height(); ++y) {
            if (y0 + y < 0 || y0 + y >= height) continue;
            for (int x = 0; x < grey->width(); ++x)
                if (x0 + x >= 0 && x0 + x < width) out.row(y0 + y)[x0 + x] = grey->row(y)[x];
        }
    }
    return RegMatteFile::write(drawing_path, out);
}

// Flattens a 4x4 placement to 3x3 by taking rows and columns 0, 1 and 3, which leaves out the
// depth axis. What depth does to the scale is put back as a single factor below.
Matrix33 CNodeRegBase::entry_matrix(const Matrix44& placement) {
    Matrix44 m = placement;
    const int rc[3] = {0, 1, 3};
    Matrix33 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.elem(r, c) = m.elem(rc[r], rc[c]);
    // The corner is set to 1 whatever the placement held there; the other elements are not divided
    // by the old value.
    out.elem(2, 2) = 1.0;
    const double m32 = m.elem(3, 2);
    // Near zero there is no perspective to account for, and 1 / m32 would blow up. Otherwise, m32
    // = 0.5 and element (2, 3) = 2 give f = 2 / (2 + 2) = 0.5, which halves the scale.
    if (std::fabs(m32) >= 1e-6) {
        const double f = (1.0 / m32) / (1.0 / m32 + m.elem(2, 3));
        out = multiply(out, Matrix33(f, 0, 0, 0, f, 0, 0, 0, 1));
    }
    return out;
}

// Position of the drawing that an input shows at a frame. Frames count from 1 and rows from 0,
// hence the subtraction; a frame or input out of range, or one showing nothing, gives -1.
int CNodeRegBase::variant_index(int frame, int input) const {
    if (frame < 1 || frame > variant_count()) return -1;
    const auto& row = variant_index_[static_cast<size_t>(frame - 1)];
    return input >= 0 && input < static_cast<int>(row.size()) ? row[static_cast<size_t>(input)] : -1;
}

// Which variant of the shown drawing the frame uses: 0 is the drawing itself, higher numbers are
// its copies. Inputs that are not ink stay at -1. save_registration() empties this table when it
// ends, so answers last just from the computation until then.
int CNodeRegBase::variant_choice(int frame, int input) const {
    if (frame < 1 || frame > static_cast<int>(variant_choice_.size())) return -1;
    const auto& row = variant_choice_[static_cast<size_t>(frame - 1)];
    return input >= 0 && input < static_cast<int>(row.size()) ? row[static_cast<size_t>(input)] : -1;
}

// Fills out[input][drawing position] with the distinct registrations that drawing needs. Inputs
// are checked first, then each frame's links become one array per input, and each array is matched
// against the variants found so far. No drawing is written here, but matte files are. On failure
// the result and both tables are left empty.
bool CNodeRegBase::compute_registration_updates(std::vector<std::vector<RegInfoUpdates>>& out) {
    out.clear();
    variant_index_.clear();
    variant_choice_.clear();
    const int t = input_connection_count();
    const std::vector<int> types = input_types();
    // An input beyond the end of the type list counts as ink.
    auto type_of = [&](int i) { return i < static_cast<int>(types.size()) ? types[static_cast<size_t>(i)] : kInk; };
    std::vector<CNodeInkPaint*> levels(static_cast<size_t>(t), nullptr);
    std::vector<CNode*> overlays(static_cast<size_t>(t), nullptr);
    std::vector<CNodeRegMatte*> mattes(static_cast<size_t>(t), nullptr);
    // Levels without a drawing list are counted instead of ending the loop, so one alert covers
    // them all; the name is shown when just one is missing.
    int missing = 0;
    QORString missing_name;
    for (int i = 0; i < t; ++i) {
        QORString leaf_name;
        CNode* leaf = input_source(i, &leaf_name, &mattes[static_cast<size_t>(i)]);
        const int type = type_of(i);
        if ((type == kOverlay || type == kEffect) && !is_raster_node(leaf)) {
            alert(QORMessage("regnode/CantSaveBadBGNode", MessageText(name()), MessageText(leaf_name)));
            return false;
        }
        // An effect input passes the raster check but is not entered here. Its index therefore
        // stays -1, and links to or from it give no entry.
        if (type == kOverlay) overlays[static_cast<size_t>(i)] = leaf;
        if (type == kInk || type == kLines) {
            auto* level = dynamic_cast<CNodeInkPaint*>(leaf);
            if (level == nullptr) {
                alert(QORMessage("regnode/CantSaveBadIPNode", MessageText(name()), MessageText(leaf_name)));
                return false;
            }
            if (level->drawing_list() == nullptr) {
                ++missing;
                missing_name = leaf_name;
            }
            levels[static_cast<size_t>(i)] = level;
        }
    }
    if (missing > 0) {
        MessageText which = QORMessage("regnode/MissingLevel", MessageText(missing_name));
        if (missing > 1) {
            MessageText count;
            count.append_int(missing);
            which = QORMessage("regnode/ManyMissingLevels", count);
        }
        alert(QORMessage("regnode/CantSaveReg", MessageText(name()), which));
        return false;
    }

    // Each level input gets one slot per drawing in its list, matching the positions shown_at()
    // returns; other inputs keep an empty row.
    out.resize(static_cast<size_t>(t));
    for (int i = 0; i < t; ++i)
        if (CNodeInkPaint* level = levels[static_cast<size_t>(i)])
            out[static_cast<size_t>(i)].resize(static_cast<size_t>(std::max(0, level->drawing_count())));
    const SubColumn* order = get_sub_column(1);
    // Without an order track there are zero frames, and the call succeeds with no variants.
    const int frames = order != nullptr ? order->frame_count() : 0;
    variant_index_.assign(static_cast<size_t>(std::max(0, frames)), std::vector<int>(static_cast<size_t>(t), -1));
    variant_choice_ = variant_index_;
    for (int f = 1; f <= frames; ++f) {
        std::vector<Shown> shown(static_cast<size_t>(t));
        std::vector<Matrix44> chain(static_cast<size_t>(t)), inverse(static_cast<size_t>(t));
        for (int i = 0; i < t; ++i) {
            if (CNodeInkPaint* level = levels[static_cast<size_t>(i)]) {
                shown[static_cast<size_t>(i)] = shown_at(*level, f);
            } else if (CNode* image = overlays[static_cast<size_t>(i)]) {
                // An overlay target is registered to by its image file.
                Shown& s = shown[static_cast<size_t>(i)];
                s.path = reg_image_name_at(*image, f);
                s.index = s.path.is_empty() ? -1 : 0;
            }
            chain[static_cast<size_t>(i)] = chain_transform(i, f, false);
            inverse[static_cast<size_t>(i)] = chain_transform(i, f, true);
            variant_index_[static_cast<size_t>(f - 1)][static_cast<size_t>(i)] = shown[static_cast<size_t>(i)].index;
        }
        ReggingLinks links = links_at(f);
        prune_links(links, f);
        std::vector<RegInfoArray> arrays(static_cast<size_t>(t));
        for (int l = 0; l < links.count(); ++l) {
            const RegDescriptor& link = links.link_at(l);
            if (link.from < 0 || link.from >= t || link.to < 0 || link.to >= t) continue;
            const Shown& from = shown[static_cast<size_t>(link.from)];
            const Shown& to = shown[static_cast<size_t>(link.to)];
            // The source must show a drawing to hold the entry. The target also needs a path,
            // because the entry refers to it by file.
            if (from.index < 0 || to.index < 0 || to.path.is_empty()) continue;
            // The target's chain combined with the inverse of the source's chain places the target
            // relative to the source drawing.
            const Matrix33 m =
                entry_matrix(multiply(inverse[static_cast<size_t>(link.from)], chain[static_cast<size_t>(link.to)]));
            RegInfoArray& array = arrays[static_cast<size_t>(link.from)];
            if (array.count() >= RegInfoArray::kCapacity) {
                // A drawing stores no more: a registration cut short would be saved as if whole.
                MessageText most;
                most.append_int(RegInfoArray::kCapacity);
                alert(QORMessage("regnode/TooManyRegs", MessageText(name()), MessageText(from.path), most));
                // Variants from earlier frames are thrown away too, so a caller cannot save part
                // of a registration.
                out.clear();
                variant_index_.clear();
                variant_choice_.clear();
                return false;
            }
            // The matte comes from the target's chain, else from the drawing's.
            const int matte_input = mattes[static_cast<size_t>(link.to)] != nullptr     ? link.to
                                    : mattes[static_cast<size_t>(link.from)] != nullptr ? link.from
                                                                                        : -1;
            QORFileReference target(to.path, 0, false);
            // The entry has no matte file yet, just the number of the matte's input. The file is
            // filled in below if the array turns out to be a new variant.
            array.add_entry(target, type_of(link.to) == kLines, m, nullptr, matte_input);
        }
        for (int i = 0; i < t; ++i) {
            const Shown& s = shown[static_cast<size_t>(i)];
            if (type_of(i) != kInk || s.index < 0 || levels[static_cast<size_t>(i)] == nullptr) continue;
            RegInfoUpdates& variants = out[static_cast<size_t>(i)][static_cast<size_t>(s.index)];
            // A drawing shown at frames 1, 2 and 3 with arrays A, B and A gets two variants, and
            // its choices are 0, 1 and 0. An array without entries is compared like any other, so
            // an unlinked drawing also gets a variant.
            int v = 0;
            while (v < static_cast<int>(variants.size()) && !variants[static_cast<size_t>(v)]->matches(arrays[static_cast<size_t>(i)])) ++v;
            if (v == static_cast<int>(variants.size())) {
                // A new variant: each matte input's matte rendered once, for
                // every entry through it.
                RegInfoArray& array = arrays[static_cast<size_t>(i)];
                std::vector<bool> rendered(static_cast<size_t>(t), false);
                for (int e = 0; e < array.count(); ++e) {
                    const int m = array.entry(e).reg_matte_index();
                    if (m < 0 || m >= t || rendered[static_cast<size_t>(m)]) continue;
                    rendered[static_cast<size_t>(m)] = true;
                    // The source drawing's inverse chain and size are used, not the target's, so
                    // the matte lines up with the raster of the drawing that stores it. It is
                    // rendered at the first frame that needs this variant.
                    const QORString written = render_reg_matte(f, mattes[static_cast<size_t>(m)], s.path,
                                                               inverse[static_cast<size_t>(i)], s.width, s.height);
                    if (written.is_empty()) {
                        out.clear();
                        variant_index_.clear();
                        variant_choice_.clear();
                        return false;
                    }
                    const QORFileReference file(written, 0, false);
                    // Starting at e is enough: an earlier entry with the same matte input would
                    // already have marked it rendered.
                    for (int k = e; k < array.count(); ++k)
                        if (array.entry(k).reg_matte_index() == m) array.entry(k).set_reg_matte(&file);
                }
                auto* file = new QORFileReference(RegInfoUpdate::variant_path(s.path, v), 0, false);
                variants.push_back(std::make_unique<RegInfoUpdate>(file, arrays[static_cast<size_t>(i)], s.index));
            }
            // Recorded for matched variants as well as new ones, so each frame showing the drawing
            // knows its copy.
            variant_choice_[static_cast<size_t>(f - 1)][static_cast<size_t>(i)] = v;
        }
    }
    return true;
}

// Computes the variants, asks if wanted, then writes variant 0 into the drawing itself and the
// others into copies. Returns false when the computation fails, the user declines or a drawing
// cannot be written.
bool CNodeRegBase::save_registration(bool ask) {
    std::vector<std::vector<RegInfoUpdates>> updates;
    if (!compute_registration_updates(updates)) return false;
    // Set after the computation, whose early return would otherwise leave the node marked as
    // saving.
    set_saving(true);
    int changed = 0, copied = 0, copies = 0;
    QORString first_changed, first_copied;
    const std::vector<int> types = input_types();
    for (size_t i = 0; i < updates.size(); ++i) {
        if (i >= types.size() || types[i] != kInk) continue;
        for (const RegInfoUpdates& variants : updates[i]) {
            // Drawings with three and two variants give copied = 2 and copies = 3, as the first
            // variant of each needs no copy.
            if (variants.size() > 1) {
                if (copied++ == 0) first_copied = variants[0]->file().local_path();
                copies += static_cast<int>(variants.size()) - 1;
            }
            if (!variants.empty() && variants[0]->differs_and_present())
                if (changed++ == 0) first_changed = variants[0]->file().local_path();
        }
    }
    bool write = true;
    // With nothing to replace and nothing to copy there is no question, even when ask is true.
    if (ask && (changed > 0 || copied > 0)) {
        MessageText text = QORMessage("regnode/SavingWill", MessageText(name()));
        if (changed > 0) text += QORMessage("regnode/RemoveProc", count_of(changed, first_changed));
        if (changed > 0 && copied > 0) text += QORMessage("regnode/And");
        if (copied > 0) {
            MessageText n;
            n.append_int(copies);
            const MessageText dup = copies == 1 ? MessageText(QORMessage("regnode/DupCopy"))
                                                : MessageText(QORMessage("regnode/DupCopies", n));
            text += QORMessage("regnode/MakeCopies", dup, count_of(copied, first_copied));
        }
        text.append(".");
        QORMessage message(nullptr);
        message.text = text.text;
        write = alert_choice3(message, QORMessage("base/Alert"), QORMessage("base/OK"),
                              QORMessage("regnode/DontSaveReg")) == 1;
    }
    // Declining leaves this false, so the node keeps its not-saved mark.
    bool ok = write;
    for (size_t i = 0; write && i < updates.size(); ++i) {
        if (i >= types.size() || types[i] != kInk) continue;
        for (const RegInfoUpdates& variants : updates[i]) {
            for (size_t v = 0; v < variants.size(); ++v) {
                const RegInfoUpdate& u = *variants[v];
                const QORString own = variants[0]->file().local_path();
                bool written = false;
                if (v == 0) {
                    const int id = drawing_id_if_registered(own);
                    LockedDrawingAs<Drawing> d(id);
                    // A drawing whose registration is unchanged counts as written without being
                    // saved again.
                    written = d && (!u.differs() || write_into(*d.get(), u.computed()));
                } else {
                    // A copy: the drawing read afresh, every member moved to the copy's path.
                    Drawing copy(new QORFileReference(own, 0, false), nullptr);
                    // Everything is loaded while the reference still names the drawing's own file;
                    // relocating first would make it read from the copy's path. The registration
                    // it brings along is replaced in write_into().
                    copy.load_all();
                    copy.relocate(u.file().local_path());
                    written = write_into(copy, u.computed());
                }
                if (!written) {
                    alert(QORMessage("regnode/CantSaveDrawing", MessageText(u.file().local_path())));
                    // The loop goes on, so the remaining drawings are still written and each
                    // failure gets its own alert.
                    ok = false;
                }
            }
        }
    }
    // The cleanup from here on also runs after a refusal or a failed write, so the saving state
    // ends on each path that began it.
    variant_index_.clear();
    variant_choice_.clear();
    if (ok) set_not_saved(false);
    set_saving(false);
    if (graph() != nullptr) graph()->frames_changed(true);
    return ok;
}
