/*
 * Brings pencil test files into the open scene, starting from a file requester whose choice is
 * routed by file ending. Each importer reads and parses the whole file first, then gathers the
 * scene's parts, so an unreadable file or an incomplete scene leaves the scene as it was. Levels
 * become nodes beside the output node, and their drawing tracks are then adjusted: blanks and
 * colour for one format, keys with drawing names for the other. The changes are committed to the
 * window set once, at the end.
 */
#include "PencilTestImport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "AlertHandler.h"
#include "BaseSceneAsset.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "ColumnInsertChange.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "DrawingList.h"
#include "FileRequester.h"
#include "GraphicCanvas.h"
#include "LevelDialogHooks.h"
#include "LockedDrawing.h"
#include "ParseNameUtils.h"
#include "PencilTestFiles.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "SoundCommandWindow.h"
#include "SoundSubColumn.h"
#include "SoundTrack.h"
#include "XSheet.h"
#include "XSheetWindow.h"

namespace fs = std::filesystem;

namespace {

// The scene's parts an import works on; incomplete when any is missing.
struct ImportTarget {
    QORScene* scene = nullptr;
    CNodeGraph* graph = nullptr;
    XSheet* sheet = nullptr;
    SceneGraphWindow* graph_window = nullptr;
    Vector2 origin;

    // The scene is set in the initializer list because the body derives the graph and sheet from
    // it. The sheet window's selection is cleared here, before an import adds columns.
    explicit ImportTarget(SceneWindowSet& set) : scene(set.scene()) {
        graph = scene != nullptr ? scene->graph() : nullptr;
        sheet = scene != nullptr ? scene->xsheet() : nullptr;
        if (auto* view = dynamic_cast<SceneSetGraphWindow*>(set.graph_view())) graph_window = &view->window();
        if (graph != nullptr && graph->output_node() != nullptr) origin = graph->output_node()->position();
        if (auto* w = dynamic_cast<XSheetWindow*>(set.xsheet_seam()))
            clear_selection_of(w->canvas());
    }
    // The scene itself needs no test, since a graph or sheet is found only through a scene that
    // isn't null.
    bool complete() const { return graph != nullptr && sheet != nullptr && graph_window != nullptr; }
};

std::optional<std::string> read_file(const QORString& path) {
    std::error_code error;
    // The error-code form reports a missing path as false instead of throwing, and the test also
    // turns away directories.
    if (!fs::is_regular_file(fs::path(path.c_str()), error)) return std::nullopt;
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Passes a null node through as a null track, so callers can chain it onto make_level and test
// just the track.
DopingSubColumn* drawing_track(CNodeInkPaint* node) {
    return node != nullptr ? dynamic_cast<DopingSubColumn*>(node->get_sub_column(1)) : nullptr;
}

// A level node of the folder, placed k steps right of the output node.
CNodeInkPaint* make_level(ImportTarget& t, const QORString& path, int k) {
    QORAssetManager* assets = t.scene->assets();
    BaseSceneAsset* asset = assets != nullptr ? assets->add_reference(QORFileReference(path, 0, true), kLevelAssets) : nullptr;
    auto* node = new (std::nothrow) CNodeInkPaint(new QORFileReference(path, 0, true), asset, false, true);
    if (node == nullptr) return nullptr;
    node->create_channels();
    node->set_flag_bits(4);
    // Step 2 from an output node at (100, 50) lands at (250, 75).
    node->set_position(Vector2(t.origin.x + 75.0 * k, t.origin.y + 25.0));
    t.graph_window->add_node_to_graph(node);
    // Its column is in the sheet now: the track names itself and imports the level's drawings.
    if (DopingSubColumn* track = drawing_track(node); track != nullptr && track->keys().is_empty()) track->bind_to_level();
    return node;
}

// Each key whose drawing carries "PT_Blanks" = b leaves b frames before it blank.
void apply_blanks(DopingSubColumn& track) {
    // The blanks are made by shortening the key before: a previous key of length 10 and a value of
    // 3 leave a hold of 7, and a value of 12 stops at 0. The first key has nothing before it to
    // shorten, so its value has no effect.
    for (KeyCell* k = track.first_key_cell(); k != nullptr; k = k->next_key()) {
        DopingCellData* data = static_cast<DopingKeyCell*>(k)->doping_data();
        if (data == nullptr || data->drawing_id() < 0) continue;
        LockedDrawing d(data->drawing_id());
        if (!d) continue;
        const QORString text = drawing_reference(*d.get()).lookup_attribute("PT_Blanks");
        if (text.is_null() || text.is_empty()) continue;
        // Text that isn't a number gives 0 and is then ignored like a zero.
        const int blanks = std::atoi(text.c_str());
        if (KeyCell* previous = k->previous_key(); previous != nullptr && blanks > 0)
            previous->set_hold_length(std::max(0, previous->length() - blanks));
    }
}

void add_sound(ImportTarget& t, const fs::path& file, int start) {
    const QORString path(file.string().c_str());
    // The loaded track is thrown away at once: this only proves that the file can be read before a
    // column is made for it. The sub-column below gets the path, not the loaded data.
    if (std::unique_ptr<SoundTrack>(SoundTrack::load(path)) == nullptr) {
        alert(QORMessage("xsheet/SoundFailed"));
        return;
    }
    auto* column = new Column();
    column->make_header_cells();
    column->set_name(QORString("Sound"));
    // The last track tells add_column where to insert; an empty sheet passes null.
    const QORLinkOb* tail = t.sheet->tracks().tail();
    t.sheet->add_column(column, tail != nullptr ? dynamic_cast<Column*>(tail->object()) : nullptr);
    t.sheet->add_change(new ColumnInsertChange(column, t.sheet, false));
    auto* sound = new SoundSubColumn(path);
    column->add_sub_column(sound, nullptr);
    sound->set_offset(start);
}

void refuse_name(const std::string& name) { alert(QORMessage("kalinkpaint/PencilTestBadName", name.c_str())); }

}  // namespace

// Keeps the trailing separator, so "/a/b/x.comp" gives "/a/b/" and a bare file name gives an empty
// string. A backslash counts only when the path has no forward slash.
QORString pencil_test_folder(const QORString& path) {
    const std::string p = path.c_str();
    std::size_t at = p.rfind('/');
    if (at == std::string::npos) at = p.rfind('\\');
    return QORString(at == std::string::npos ? "" : p.substr(0, at + 1).c_str());
}

// Resolves a name read from an import file to an existing directory (level) or regular file
// (sound) under the folder. The name's form is checked before the disk is touched, then the
// resolved path is checked again. Failures all give an empty result, which the caller reports as a
// bad name.
std::optional<fs::path> pencil_test_member(const QORString& folder, const std::string& name, bool level) {
    // A null byte inside the name would end the path early wherever it is passed on as a C string.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const fs::path relative(name);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory() || name[0] == '\\')
        return std::nullopt;
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code error;
    // canonical resolves links and needs the path to exist. Base and member both go through it, as
    // otherwise a linked folder would not match its own members.
    const fs::path base = fs::canonical(fs::path(folder.is_empty() ? "." : folder.c_str()), error);
    if (error) return std::nullopt;
    const fs::path member = fs::canonical(base / relative, error);
    if (error) return std::nullopt;
    // A link inside the folder may still lead out of it.
    auto [end, unused] = std::mismatch(base.begin(), base.end(), member.begin(), member.end());
    // The comparison goes by path component, not by character: for base /a/b the member /a/b/c
    // passes, while /a/bc stops at the second name and is refused.
    if (end != base.end()) return std::nullopt;
    const bool kind_ok = level ? fs::is_directory(member, error) : fs::is_regular_file(member, error);
    if (!kind_ok || error) return std::nullopt;
    return member;
}

void import_pencil_test(const QORString& path, SceneWindowSet& set) {
    const std::optional<std::string> bytes = read_file(path);
    if (!bytes) return;
    const std::optional<PencilTestFile> file = read_pencil_test(*bytes);
    if (!file) return;
    ImportTarget t(set);
    if (!t.complete()) return;
    const QORString folder = pencil_test_folder(path);
    for (std::size_t k = 0; k < file->levels.size(); ++k) {
        const PencilTestLevel& level = file->levels[k];
        const std::optional<fs::path> member = pencil_test_member(folder, level.name, true);
        if (!member) {
            refuse_name(level.name);
            continue;
        }
        // The index k counts refused levels as well, so a skipped level leaves a gap in the row of
        // nodes.
        CNodeInkPaint* node = make_level(t, QORString(member->string().c_str()), static_cast<int>(k));
        DopingSubColumn* track = drawing_track(node);
        if (track == nullptr) continue;
        apply_blanks(*track);
        // File colours run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2. The reader
        // has already refused values outside that range.
        track->set_colour(QORColour(level.red / 255.0, level.green / 255.0, level.blue / 255.0, 1.0, false));
        track->refresh();
    }
    if (file->sound) {
        if (const std::optional<fs::path> sound = pencil_test_member(folder, file->sound->file, false))
            add_sound(t, *sound, file->sound->start);
        else
            refuse_name(file->sound->file);
    }
    set.commit_changes(QORMessage("xsheet/UndoImportPTFile"));
}

void import_names_file(const QORString& path, SceneWindowSet& set) {
    const std::optional<std::string> text = read_file(path);
    if (!text) return;
    const std::optional<NamesFile> file = read_names_file(*text);
    if (!file) return;
    ImportTarget t(set);
    if (!t.complete()) return;
    bool made = false;
    // Each row asks for a level of its own. A cancelled choice, an empty path or a lack of
    // installed hooks skips that row and goes on to the next.
    for (std::size_t k = 0; k < file->rows.size(); ++k) {
        LevelDialogHooks* hooks = LevelDialogHooks::installed();
        QORFileReference* folder = nullptr;
        QORString level_path;
        bool more = false;
        const bool chosen = hooks != nullptr && hooks->choose_level(folder, level_path, more, 1);
        // The folder reference belongs to this function once choose_level returns, so it is freed
        // on a refusal too; deleting null does nothing.
        delete folder;
        if (!chosen || level_path.is_empty()) continue;
        DopingSubColumn* track = drawing_track(make_level(t, level_path, static_cast<int>(k)));
        if (track == nullptr) continue;
        made = true;
        std::string previous;
        const auto& row = file->rows[k];
        // Column f of the row is frame f, counted from 1. A key is made where the name changes: "a
        // a b" gives keys at 1 and 3. In "a -1 a" the -1 makes no key but still ends the run, so
        // the second "a" gets its own key at 3.
        for (std::size_t f = 1; f <= row.size(); ++f) {
            const std::string& token = row[f - 1];
            const bool starts = f == 1 || token != previous;
            previous = token;
            // A name from the file becomes a drawing's file name: checked before any path is made.
            if (!starts || token == "-1" || !is_safe_drawing_name(QORString(token.c_str()))) continue;
            const int frame = static_cast<int>(f);
            if (!track->can_add_key(frame)) continue;
            KeyCell* key = track->make_key_at(frame);
            if (auto* data = key != nullptr ? static_cast<DopingKeyCell*>(key)->doping_data() : nullptr)
                data->set_drawing_name(QORString(token.c_str()));
        }
        track->refresh();
    }
    // If no row led to a level there is nothing to commit.
    if (made) set.commit_changes(QORMessage("xsheet/UndoImportPTFile"));
}

void import_pencil_test_command(SoundCommandWindow&) {
    auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = app != nullptr ? app->scene_window_set() : nullptr;
    if (set == nullptr) return;
    FileRequester requester(QORString("Load pencil test file"));
    static const char* const kKinds[] = {"comp", "names", nullptr};
    if (!requester.choose_type_list(kKinds) || !requester.next_path()) return;
    const QORString path = requester.current_path();
    const std::string p = path.c_str();
    // The length test keeps size() - 6 from wrapping round on short paths. The match is
    // case-sensitive, and other endings go to the pencil test reader, which gives up quietly when
    // the header doesn't match.
    if (p.size() >= 6 && p.compare(p.size() - 6, 6, ".names") == 0)
        import_names_file(path, *set);
    else
        import_pencil_test(path, *set);
}
