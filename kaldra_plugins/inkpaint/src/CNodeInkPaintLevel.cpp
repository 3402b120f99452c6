// The level node as its drawing and palette columns see it: the drawing list
// in order, each drawing locked while it is read.
#include <memory>

#include "CNodeInkPaint.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingList.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "UniqueDrawingPath.h"
#include "XSheet.h"

int CNodeInkPaint::drawing_count() const { return drawing_list_ != nullptr ? drawing_list_->count() : 0; }

int CNodeInkPaint::drawing_id_at(int i) const { return drawing_list_ != nullptr ? drawing_list_->id_at(i) : -1; }

QORString CNodeInkPaint::drawing_name_at(int i) const {
    return drawing_list_ != nullptr && i >= 0 && i < drawing_list_->count() ? drawing_list_->name_at(i) : QORString("");
}

bool CNodeInkPaint::drawing_orientation_at(int i, int& orientation) const {
    const int id = drawing_id_at(i);
    if (id < 0) return false;
    auto* drawing = dynamic_cast<Drawing*>(lock_drawing(id));
    DrawingInfo* info = drawing != nullptr ? drawing->inq_info() : nullptr;
    if (info != nullptr) orientation = info->scan_code();
    unlock_drawing(id);
    return info != nullptr;
}

bool CNodeInkPaint::create_drawing(int at, const QORString& name) {
    if (drawing_list_ == nullptr || level_folder_ == nullptr) return false;
    // A blank drawing, saved in the level folder under a path made from the
    // name; the list takes it (and deletes it when it cannot be added).
    const QORString path = unique_drawing_path(name, level_folder_->local_path());
    if (path.is_empty()) return false;
    auto reference = std::make_unique<QORFileReference>(path, 0, false);
    auto* blank = new (std::nothrow) Drawing(reference.get(), &level_history());
    if (blank == nullptr) return false;
    (void)reference.release();  // the drawing's now
    if (!drawing_list_->add_new_drawing(at, name, level_folder_->local_path(), blank)) return false;
    mark_drawings_changed();
    return true;
}

void CNodeInkPaint::unload_drawings() {
    for (int i = 0; i < drawing_count(); ++i) {
        const int id = drawing_id_at(i);
        if (id < 0) continue;
        if (auto* drawing = dynamic_cast<Drawing*>(lock_drawing(id))) drawing->unload_all();
        unlock_drawing(id);
    }
    DrawingProviderSection section("DopingSubColumn::flush_drawings");
    purge_unloaded(rendered_drawing_provider());
    purge_unloaded(rendered_drawing_provider_16());
}

QORAssetManager* CNodeInkPaint::scene_assets() const {
    XSheet* sheet = XSNode::sheet_of(graph());
    auto* scene = sheet != nullptr ? dynamic_cast<QORScene*>(sheet->scene()) : nullptr;
    return scene != nullptr ? scene->assets() : nullptr;
}
