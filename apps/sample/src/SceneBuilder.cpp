/*
 * Builds nodes straight into the graph of a scene it holds by reference, so the scene has to
 * outlive the builder. Levels come from the program's own node code, fed with given files or a
 * given folder where a person would choose them. Both level makers return null when no node came
 * of it, and connect passes over a null end, so a caller can build and join first and check
 * afterwards.
 */
#include "SceneBuilder.h"

#include <memory>

#include "BaseSceneAsset.h"
#include "CNodeInkPaint.h"
#include "CNodeRasterImage.h"
#include "DrawingList.h"
#include "LevelAttributes.h"
#include "MoveColumn.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"

namespace {

// Hands the raster image node the files of one level.
class FileList : public RasterImageChooser {
public:
    std::vector<QORString> choose_files(const QORStringSet&, bool) override { return files; }
    void offer_lengthen(XSheet&, int, int) override {}
    std::vector<QORString> files;
};

}  // namespace

// The scene must already have its graph, since the pointer is dereferenced here.
SceneBuilder::SceneBuilder(QORScene& scene) : scene_(scene), graph_(*scene.graph()) {}

CNodeRasterImage* SceneBuilder::raster_level(const std::vector<std::string>& files) {
    FileList chooser;
    for (const std::string& f : files) chooser.files.emplace_back(f.c_str());
    // The program's own chooser is back in place once the level is made.
    RasterImageChooser* const program_chooser = RasterImageChooser::installed();
    // The chooser lives on this function's stack, so it must not stay installed past the return.
    RasterImageChooser::install(&chooser);
    unsigned char result = 1;
    auto* n = static_cast<CNodeRasterImage*>(CNodeRasterImage::node_descriptor()->make_node(&graph_, &result));
    RasterImageChooser::install(program_chooser);
    if (n != nullptr) n->add_to_graph(&graph_);
    return n;
}

CNodeInkPaint* SceneBuilder::painted_level(const std::string& folder) {
    const QORString path(folder.c_str());
    const std::unique_ptr<QORFileReferenceList> listed(QORFileReference(path).referrers(drawings_key()));
    // Leaving here, before the asset is added, keeps a folder without drawings out of the scene's
    // assets.
    if (listed == nullptr || listed->count() == 0) return nullptr;
    // The asset names the level, as a level chosen in the application is named.
    QORAssetManager* assets = scene_.assets();
    BaseSceneAsset* asset =
        assets != nullptr ? assets->add_reference(QORFileReference(path, 0, true), kLevelAssets) : nullptr;
    auto* n = new CNodeInkPaint(new QORFileReference(path), asset, false);
    // The node is not in the graph yet, so deleting it is enough to undo it.
    if (n->drawing_list() == nullptr || n->drawing_list()->count() == 0) {
        delete n;
        return nullptr;
    }
    n->create_channels();
    n->add_to_graph(&graph_);
    return n;
}

void SceneBuilder::connect(CNode* from, CNode* to, int input) {
    if (from != nullptr && to != nullptr) graph_.connect(from->output_channel(0), to->input_channel(input), false);
}

void SceneBuilder::key(SubColumn* track, int frame, double x, double y) { key_position(track, frame, x, y); }
