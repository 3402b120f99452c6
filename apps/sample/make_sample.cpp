// kaldra-make-sample: writes the sample scene the README renders: three raster
// levels (a background and two characters, as TIFF files beside the scene)
// under a move and a rotation, seen through a moving camera over 24 frames,
// stored in the text codec.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeRasterImage.h"
#include "MoveColumn.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"
#include "RenderCommand.h"
#include "XSheet.h"

namespace {

constexpr int kFrames = 24;

// Hands the raster image node the files of one level.
class FileList : public RasterImageChooser {
public:
    // Both arguments are ignored: the node gets whatever files holds at that moment, so the list
    // must be set before a node is made.
    std::vector<QORString> choose_files(const QORStringSet&, bool) override { return files; }
    // Does nothing, so the sheet keeps the frame count that main gives it.
    void offer_lengthen(XSheet&, int, int) override {}
    std::vector<QORString> files;
};

// Sets one key. A null track is skipped silently, which lets key_move pass on a sub-column that
// was not found or is of another type. The cell gets its data before it is inserted, and the
// values are written through that data afterwards.
void key(NumericSubColumn* track, int frame, double x, double y = 0.0) {
    if (track == nullptr) return;
    auto* k = static_cast<NumericKeyCell*>(track->new_key());
    k->set_data(k->make_data());
    track->insert_key_cell(k, frame);
    auto* d = static_cast<BaseNumericCellData*>(k->data());
    d->set_component(0, x);
    // On a one-component track, such as the angle, y is dropped.
    if (track->components() > 1) d->set_component(1, y);
}

// Keys a position in whichever layout the column uses: in separate mode x and y go to two tracks
// as one component each, otherwise both go to a single track. Keying the tracks of the other mode
// would miss the ones in use.
void key_move(MoveColumn* move, int frame, double x, double y) {
    if (move == nullptr) return;
    if (move->mode() == MoveColumn::kSeparate) {
        key(dynamic_cast<NumericSubColumn*>(move->find_sub_column(MoveColumn::kXId)), frame, x);
        key(dynamic_cast<NumericSubColumn*>(move->find_sub_column(MoveColumn::kYId)), frame, y);
    } else {
        key(dynamic_cast<NumericSubColumn*>(move->find_sub_column(MoveColumn::kXYId)), frame, x, y);
    }
}

// A w x h RGBA picture: a vertical gradient, or a disc or a square of colour on
// transparency.
bool write_level(const std::string& path, int w, int h, int kind) {
    QORPixmap p(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = p.pixel_address(x, y);
            // Offsets of the pixel's centre from the picture's centre, as fractions of its size:
            // at w = 160, u runs from -0.496875 at x = 0 to 0.496875 at x = 159, so the shapes are
            // symmetric.
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            if (kind == 0) {
                // Integer arithmetic, multiplied before dividing so that the ramp survives: at h =
                // 720 red goes from 40 in row 0 to 159 in row 719, as 120 * 719 / 720 is 119.
                q[0] = static_cast<unsigned char>(40 + 120 * y / h);
                q[1] = static_cast<unsigned char>(90 + 100 * y / h);
                q[2] = static_cast<unsigned char>(200 - 60 * y / h);
                q[3] = 255;
            } else {
                // The disc's radius is 0.45 of the picture, 72 pixels of 160. The square covers
                // 0.8 of it: of 120 pixels, 12 to 107 are inside. Both leave a transparent margin,
                // and their edges are hard, with alpha either 0 or 255.
                const bool in = kind == 1 ? std::hypot(u, v) < 0.45 : std::fabs(u) < 0.4 && std::fabs(v) < 0.4;
                q[0] = in ? (kind == 1 ? 230 : 250) : 0;
                q[1] = in ? (kind == 1 ? 80 : 200) : 0;
                q[2] = in ? (kind == 1 ? 60 : 40) : 0;
                q[3] = in ? 255 : 0;
            }
        }
    return p.write_file(path.c_str(), 0, 0.0, 0);
}

// Makes a node of class T from the class's own descriptor and enters it in the graph. Null comes
// back when the descriptor is of another type or makes no node, and the caller has to test for it.
template <class T>
T* make(CNodeGraph& graph) {
    unsigned char result = 1;
    auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
    auto* n = d != nullptr ? static_cast<T*>(d->make_node(&graph, &result)) : nullptr;
    if (n != nullptr) n->add_to_graph(&graph);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kaldra-make-sample SCENE_FOLDER\n";
        return 2;
    }
    // Absolute: saving enters the scene folder, and the levels' paths are stored.
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    // The level pictures go next to the scene, not into it: /tmp/shot gets /tmp/shot.levels. The
    // result of mkdir is not looked at, since the folder may exist already; a folder that is
    // really missing shows up when the first picture cannot be written.
    const std::string levels = folder + ".levels";
    ::mkdir(levels.c_str(), 0755);
    const std::string bg = levels + "/bg.tif", ball = levels + "/ball.tif", box = levels + "/box.tif";
    if (!write_level(bg, 960, 720, 0) || !write_level(ball, 160, 160, 1) || !write_level(box, 120, 120, 2)) {
        std::cerr << "kaldra-make-sample: cannot write the levels in " << levels << "\n";
        return 1;
    }

    render_command_start_up();
    FileList chooser;
    // Installed just for the three raster nodes and taken out again below, so that no pointer to
    // this local object stays behind.
    RasterImageChooser::install(&chooser);
    QORScene scene;
    CNodeGraph& graph = *scene.graph();
    scene.xsheet()->adopt_frame_count(kFrames);

    // The file reaches the node through the chooser, as make_node takes no path; files is
    // therefore replaced before each node is made.
    auto level = [&](const std::string& file) {
        chooser.files = {QORString(file.c_str())};
        unsigned char result = 1;
        auto* n = static_cast<CNodeRasterImage*>(CNodeRasterImage::node_descriptor()->make_node(&graph, &result));
        if (n != nullptr) n->add_to_graph(&graph);
        return n;
    };
    CNodeRasterImage* back = level(bg);
    CNodeRasterImage* disc = level(ball);
    CNodeRasterImage* square = level(box);
    RasterImageChooser::install(nullptr);
    auto* move = make<CNodeTranslate>(graph);
    auto* turn = make<CNodeRotate>(graph);
    auto* camera = make<CNodeCamera>(graph);
    // Tested together before the first track is asked for, because the keys and connections below
    // use these pointers unchecked.
    if (back == nullptr || disc == nullptr || square == nullptr || move == nullptr || turn == nullptr ||
        camera == nullptr) {
        std::cerr << "kaldra-make-sample: the nodes could not be made\n";
        return 1;
    }
    key_move(move->move_track(), 1, -240, -60);
    key_move(move->move_track(), kFrames, 240, 60);
    key(turn->angle_track(), 1, 0);
    // A full turn, so the last frame shows the square at the same angle as the first.
    key(turn->angle_track(), kFrames, 360);
    key(camera->size_track(), 1, 720);
    key_move(camera->move_track(), 1, 0, 0);
    key_move(camera->move_track(), kFrames, 60, 30);

    graph.connect(disc->output_channel(0), move->input_channel(0), false);
    graph.connect(square->output_channel(0), turn->input_channel(0), false);
    // Layers meet at the camera's input, each connection over the ones before.
    graph.connect(back->output_channel(0), camera->input_channel(0), false);
    // With the background connected first, the square lies over it and the disc over both;
    // changing the order of these calls changes the layering.
    graph.connect(turn->output_channel(0), camera->input_channel(0), false);
    graph.connect(move->output_channel(0), camera->input_channel(0), false);
    graph.set_output_node(camera);

    if (!scene.store(QORString(folder.c_str()), QORScene::kText)) {
        std::cerr << "kaldra-make-sample: cannot write the scene " << folder << "\n";
        return 1;
    }
    std::cout << "sample scene written to " << folder << "\n";
    return 0;
}
