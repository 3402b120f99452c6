/*
 * Holds the list of drawings and images that a layer refers to, each as a DrawRegInfoElem with a
 * path and a transform. update_transforms is the main path: it first lets check_references ask the
 * user for missing files, then recomputes the transform of each reference whose alignment can be
 * looked up. Edits made here mark the object dirty; the elements belong to the array.
 */
#include "DrawRegInfo.h"

#include "BitmapAlignment.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DrawingMemberPath.h"
#include "FileLocator.h"
#include "FileUtils.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(DrawRegInfo, "DirtyableOb", 55)

namespace {
constexpr int kWriteVersion = 115;
}

DrawRegInfo::DrawRegInfo() : elements_(std::make_unique<DrawRegInfoElemPtrDArray>()) {}

DrawRegInfo::DrawRegInfo(QORIStream& in) : DirtyableOb(in) {
    elements_ = std::make_unique<DrawRegInfoElemPtrDArray>(in);
    // Streams before version 115 hold a second array after the first. It is read and thrown away,
    // so that whatever follows is read from the right position.
    if (in.error() == 0 && in.version() < kWriteVersion) DrawRegInfoElemPtrDArray dropped(in);
}

DrawRegInfo::~DrawRegInfo() = default;

void DrawRegInfo::storer(QOROStream& out) const {
    out.note_version(kWriteVersion);
    DirtyableOb::storer(out);
    elements_->storer(out);
}

// Null comes back for an index out of range, and also for a slot that was stored empty, so callers
// must test the result.
DrawRegInfoElem* DrawRegInfo::element_at(int i) const {
    if (i < 0 || i >= count()) return nullptr;
    return elements_->elements[i];
}

QORString DrawRegInfo::path_at(int i) const {
    const DrawRegInfoElem* e = element_at(i);
    return e ? e->path() : QORString("");
}

void DrawRegInfo::set_path(int i, const QORString& path) {
    DrawRegInfoElem* e = element_at(i);
    if (!e) return;
    e->set_path(path);
    set_dirty(true);
}

// A level is a path with no extension, or with .gra or .drw; any other extension, such as .tif,
// makes it an image.
bool DrawRegInfo::is_image_reference(int i) const {
    const DrawRegInfoElem* e = element_at(i);
    if (!e) return false;
    const QORString ext = e->path().extension();
    return !ext.is_empty() && ext != ".gra" && ext != ".drw";
}

void DrawRegInfo::check_references() {
    for (int i = 0; i < count(); ++i) {
        DrawRegInfoElem* e = element_at(i);
        if (!e) continue;
        const QORString& path = e->path();
        const bool image = is_image_reference(i);
        // An image is tested at its own path, a level through its .gra member file.
        if (file_exists(image ? path : drawing_member_path(path, ".gra"))) continue;
        const QORString shown = image ? path : path.dir_name();
        const QORString prompt = QORString("Referenced regging ") + (image ? "image" : "level") + " is missing:";
        QORString chosen = current_file_locator()->locate(shown, prompt, nullptr);
        // An empty answer keeps the old path, so the next check asks again if the file is still
        // missing.
        if (chosen.is_empty()) continue;
        // The user picks the level's folder; the drawing keeps its name.
        if (!image) chosen.add_path_component(path.leaf_name());
        set_path(i, chosen);
    }
}

void DrawRegInfo::append(std::unique_ptr<DrawRegInfoElem> element) {
    elements_->append(element.release());
    set_dirty(true);
}

// The check comes first because it may change paths, and the lookup below goes by path.
void DrawRegInfo::update_transforms(const BitmapAlignment& own, const AlignmentLookup& alignment_of) {
    check_references();
    const Matrix33 a = own.matrix(true);
    for (int i = 0; i < count(); ++i) {
        DrawRegInfoElem* e = element_at(i);
        Matrix33 b;
        if (!e || !alignment_of || !alignment_of(e->path(), b)) continue;
        Matrix33 t = multiply(a, b);
        // Shifts the translation by half a unit on both axes: (10, 20) becomes (10.5, 20.5).
        t.elem(0, 2) += 0.5;
        t.elem(1, 2) += 0.5;
        e->set_transform(t);
        set_dirty(true);
    }
}
