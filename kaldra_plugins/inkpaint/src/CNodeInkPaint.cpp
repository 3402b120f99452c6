#include "CNodeInkPaint.h"

#include "BaseSceneAsset.h"
#include "BitmapAlignment.h"
#include "CNodeGraph.h"
#include "CNodeInkPaintOp.h"
#include "ChangeManager.h"
#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "InkPaintPlugin.h"
#include "LevelDialogHooks.h"
#include "ProvidedDrawing.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORScene.h"
#include "XSheet.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeInkPaint, ink_paint_plugin_start_up)

namespace {

// Streams older than these carry a text, and before that an integer, after the node.
constexpr int kTextDroppedVersion = 135;
constexpr int kIntDroppedVersion = 95;

LevelDialogHooks*& hooks_slot() {
    static LevelDialogHooks* hooks = nullptr;
    return hooks;
}

// The drawing locked for the object's life; null when it does not load.
class LockedDrawing {
public:
    explicit LockedDrawing(int id) : id_(id), drawing_(id >= 0 ? lock_drawing(id) : nullptr) {}
    LockedDrawing(const LockedDrawing&) = delete;
    LockedDrawing& operator=(const LockedDrawing&) = delete;
    ~LockedDrawing() {
        if (id_ >= 0) unlock_drawing(id_);
    }
    ProvidedDrawing* get() const { return drawing_; }

private:
    int id_;
    ProvidedDrawing* drawing_;
};

}  // namespace

LevelDialogHooks* LevelDialogHooks::installed() { return hooks_slot(); }
void LevelDialogHooks::install(LevelDialogHooks* hooks) { hooks_slot() = hooks; }

CNodeInkPaint::CNodeInkPaint() = default;

CNodeInkPaint::CNodeInkPaint(QORFileReference* folder, BaseSceneAsset*, bool key_naming_pending)
    : level_folder_(folder), key_naming_pending_(key_naming_pending ? 1 : 0) {}

CNodeInkPaint::CNodeInkPaint(const CNodeInkPaint& other)
    : DWNode(other),
      level_folder_(other.level_folder_ != nullptr ? new (std::nothrow) QORFileReference(*other.level_folder_)
                                                   : nullptr),
      drawings_changed_(other.drawings_changed_),
      rebind_pending_(other.rebind_pending_) {}

CNodeInkPaint::CNodeInkPaint(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v < kTextDroppedVersion) {
        QORString dropped;
        read_string(in, dropped);
        if (v < kIntDroppedVersion && in.error() == 0) {
            int unused = 0;
            in >> unused;
        }
    }
}

CNodeInkPaint::~CNodeInkPaint() = default;

void CNodeInkPaint::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
}

CNodeOp* CNodeInkPaint::make_op(int) { return new (std::nothrow) CNodeInkPaintOp(this); }

QORString CNodeInkPaint::source_description() const {
    return level_folder_ != nullptr ? level_folder_->local_path() : QORString("");
}

// No frame names a drawing while the level has no drawing column.
int CNodeInkPaint::drawing_at(int) const { return -1; }

// Nor a palette column or loaded palettes yet.
const PaletteSelectionList* CNodeInkPaint::palettes_at(int) const { return nullptr; }
const PalTemplatePtrPaletteListPtrDict* CNodeInkPaint::palette_lists() const { return nullptr; }
QORColour CNodeInkPaint::colour_at() const { return QORColour(); }

BoundRect CNodeInkPaint::bounds_at(int frame) const { return drawing_bounds(drawing_at(frame)); }

BoundRect CNodeInkPaint::drawing_bounds(int drawing_id) {
    LockedDrawing d(drawing_id);
    if (d.get() == nullptr) return BoundRect();
    return BoundRect(QORRectangle(Vector2(0, 0), Vector2(d.get()->width(), d.get()->height())));
}

Matrix44 CNodeInkPaint::transform_at(int frame) { return drawing_matrix(drawing_at(frame)); }

Matrix44 CNodeInkPaint::drawing_matrix(int drawing_id) {
    LockedDrawing d(drawing_id);
    auto* drawing = dynamic_cast<Drawing*>(d.get());
    const BitmapAlignment* alignment = drawing != nullptr ? drawing->inq_alignment() : nullptr;
    return alignment != nullptr ? Matrix44(alignment->matrix(false)) : Matrix44();
}

QORString CNodeInkPaint::level_name() const {
    if (level_folder_ == nullptr) return QORString("");
    QORString name = level_folder_->lookup_attribute("Name");
    return name.is_null() ? QORString("") : name;
}

void CNodeInkPaint::invalidate() {
    drawings_changed_ = 0;
    if (graph() != nullptr) graph()->invalidate_downstream(this);
}

CNode* CNodeInkPaint::make_from_dialog(CNodeGraph* graph, unsigned char* more) {
    return make_chosen_level(graph, more, 0, [](QORFileReference* folder, BaseSceneAsset* asset) {
        return new (std::nothrow) CNodeInkPaint(folder, asset, false);
    });
}

CNode* CNodeInkPaint::make_chosen_level(CNodeGraph* graph, unsigned char* more, int mode, LevelMaker make) {
    const bool asked_more = more != nullptr;
    if (more != nullptr) *more = 0;
    LevelDialogHooks* hooks = LevelDialogHooks::installed();
    if (hooks == nullptr) return nullptr;
    hooks->begin();
    QORFileReference* folder = nullptr;
    QORString path;
    bool further = false;
    CNode* node = nullptr;
    if (hooks->choose_level(folder, path, further, mode)) {
        XSheet* sheet = XSNode::sheet_of(graph);
        auto* scene = sheet != nullptr ? dynamic_cast<QORScene*>(sheet->scene()) : nullptr;
        QORAssetManager* assets = scene != nullptr ? scene->assets() : nullptr;
        BaseSceneAsset* asset =
            assets != nullptr ? assets->add_reference(QORFileReference(path, 0, true), kLevelAssets) : nullptr;
        node = make(folder, asset);
        if (node == nullptr) delete folder;
    } else {
        delete folder;
    }
    if (more != nullptr) *more = further ? 1 : 0;
    // Further levels of the same choice keep the interactive handler.
    if (!(asked_more && further)) hooks->end();
    return node;
}

ChangeManager& CNodeInkPaint::level_history() {
    static ChangeManager history(50);
    return history;
}
