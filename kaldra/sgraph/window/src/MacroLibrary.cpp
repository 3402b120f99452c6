#include "MacroLibrary.h"

#include <filesystem>
#include <memory>

#include "AlertHandler.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "CNodeUniversalMacro.h"
#include "CoverSheet.h"
#include "Diagnostics.h"
#include "DirIterator.h"
#include "FileUtils.h"
#include "MacroMembershipChange.h"
#include "NodeDropPayload.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RepositoryWindow.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphWindow.h"
#include "SceneLengthUndo.h"
#include "SceneWindowSet.h"
#include "StandInCNode.h"
#include "XSheet.h"

namespace {

MacroLibrary*& library() {
    static MacroLibrary* l = nullptr;
    return l;
}

QORString join(const QORString& folder, const char* leaf) {
    QORString p = folder;
    const char* t = p.c_str() != nullptr ? p.c_str() : "";
    const std::size_t n = std::strlen(t);
    if (n == 0 || (t[n - 1] != '/' && t[n - 1] != '\\')) p += "/";
    p += leaf;
    return p;
}

// The canonical form of a path, empty when it does not resolve.
std::string canonical(const QORString& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(path.c_str() != nullptr ? path.c_str() : "", ec);
    return ec ? std::string() : p.string();
}

// Both paths must be canonical, with empty standing for unresolved. The character after the root
// has to be a slash: with root /data/Macros, /data/Macros/a.scene is inside, while
// /data/Macros2/a.scene and the root itself are not.
bool lies_inside(const std::string& path, const std::string& root) {
    return !path.empty() && !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// The name must be longer than the extension, so a folder called just .scene does not count;
// walk.scene has 10 characters and is compared from the fifth.
bool has_extension(const QORString& name, const std::string& ext) {
    const std::string n = name.c_str() != nullptr ? name.c_str() : "";
    return n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0;
}

// The clone of a macro node lists the clones of its members only.
void repoint_members(const CNode& source, CNode& clone, const std::function<CNode*(const CNode*)>& clone_of) {
    leave_macro(clone);
    const auto* from = dynamic_cast<const CNodeUniversalMacro*>(&source);
    auto* to = dynamic_cast<CNodeUniversalMacro*>(&clone);
    if (from == nullptr || to == nullptr) return;
    std::vector<CNode*> members;
    ListWalker w(to->members());
    while (w.next() != nullptr) members.push_back(static_cast<CNode*>(w.current()));
    // Removing while walking would change the list under the walker, hence the copy taken first.
    for (CNode* m : members) to->remove_member(m);
    ListWalker s(from->members());
    while (s.next() != nullptr)
        if (CNode* c = clone_of(static_cast<const CNode*>(s.current()))) to->add_member(c);
}

}  // namespace

MacroLibrary::MacroLibrary() = default;

MacroLibrary* MacroLibrary::instance() { return library(); }

MacroLibrary& MacroLibrary::build(RepositoryWindow* repository) { return build(repository, QORString(data_directory())); }

MacroLibrary& MacroLibrary::build(RepositoryWindow* repository, const QORString& data_folder) {
    // A later call returns the library as it stands: its arguments are ignored and nothing is
    // scanned again.
    if (library() != nullptr) return *library();
    // Never deleted: the drop target asks for its paths to the end.
    library() = new MacroLibrary;
    SceneGraphPasteboard::set_reference_mapper(&repoint_members);
    set_macro_path_lister([] { return library() != nullptr ? library()->listed_paths() : std::vector<QORString>(); });
    library()->scan(repository, data_folder);
    return *library();
}

void MacroLibrary::scan(RepositoryWindow* repository, const QORString& data_folder) {
    folder_names_.clear();
    macro_lists_.clear_and_delete();
    const QORString folder = join(data_folder, "Macros");
    folder_names_.add(QORString("Macros"));
    auto* paths = new QORStringList;
    // Lists and folder names are filled in step, so one index serves both; the list is deleted by
    // macro_lists_ at the next scan.
    macro_lists_.append(paths);
    // Depth -1 takes the .scene folders directly in Macros and does not go down into others.
    find_macros(-1, folder, *paths);
    if (repository == nullptr) return;
    for (int i = 0; i < folder_count(); ++i) repository->add_category(folder_name(i));
    CNodeDescriptor* d = CNodeUniversalMacro::node_descriptor();
    if (d == nullptr) return;
    for (int i = 0; i < folder_count(); ++i) {
        const int c = repository->category_index(folder_name(i));
        repository->remove_prototypes(c);
        repository->select_category(folder_name(i), true);
        const QORStringList* list = macro_paths(i);
        for (ListIterator it = list->begin(); list->more(it);) {
            auto n = std::make_unique<StandInMacroCNode>(d, list->current(it));
            n->create_channels();
            repository->insert_prototype(std::move(n), c);
        }
    }
    repository->refresh();
}

const QORStringList* MacroLibrary::macro_paths(int index) const {
    if (index < 0 || index >= macro_lists_.count()) return nullptr;
    return static_cast<const QORStringList*>(macro_lists_.at(index));
}

std::vector<QORString> MacroLibrary::listed_paths() const {
    std::vector<QORString> all;
    for (int i = 0; i < folder_count(); ++i) {
        const QORStringList* list = macro_paths(i);
        for (ListIterator it = list->begin(); list->more(it);) all.push_back(list->current(it));
    }
    return all;
}

void MacroLibrary::find_macros(int depth, const QORString& folder, QORStringList& result) {
    search(depth, folder, folder, result);
}

// Adds the .scene folders found in folder to result. root stays the same through the recursion, so
// links are judged against the starting folder, not the one being read.
void MacroLibrary::search(int depth, const QORString& folder, const QORString& root, QORStringList& result) {
    if (depth >= kMaxDepth) {
        // The folder's name is only ever an argument of the fixed text.
        log_event(1, "Depth exceed searching for macros (%s).\n", folder.c_str() != nullptr ? folder.c_str() : "");
        return;
    }
    const std::string ext = ".scene";
    const std::string inside = canonical(root);
    DirIterator dir(folder);
    while (dir.next()) {
        const QORString& name = dir.name();
        if (name == QORString(".") || name == QORString("..")) continue;
        const QORString path = dir.full_path();
        if (!is_directory(path)) continue;
        // A link is taken only when it leads to a place inside the searched folder.
        if (inq_file_is_symlink(path) && !lies_inside(canonical(path), inside)) continue;
        // A .scene folder is a macro as a whole and is not searched itself. Others are entered
        // when depth is 0 or more.
        if (has_extension(name, ext))
            result.add(path);
        else if (depth >= 0)
            search(depth + 1, path, root, result);
    }
}

bool MacroLibrary::merge_macro_scene(QORScene& scene, CNodeUniversalMacro* macro, const Vector2& position,
                                     SceneGraphWindow& view) {
    CNodeGraph* g = view.graph();
    SceneGraphHost* host = view.host();
    SceneWindowSet* set = host != nullptr ? host->window_set() : nullptr;
    QORScene* current = set != nullptr ? set->scene() : nullptr;
    if (g == nullptr || scene.graph() == nullptr) return false;
    int first = 1, last = 1;
    if (scene.xsheet() != nullptr) scene.xsheet()->widen_key_range(first, last);
    // Without a current scene the length equals last, so the branch below is skipped; inside it
    // current is therefore not null. With 24 frames and a macro running to 40, 24 < 40 asks the
    // user.
    const int length = current != nullptr ? current->frame_count() : last;
    if (length < last) {
        if (alert_choice3(QORMessage("scenegraph/LongMacro"), QORMessage("base/Alert"), QORMessage("base/OK"),
                          QORMessage("base/Cancel")) != 1)
            return false;
        XSheet* sheet = current->xsheet();
        if (sheet != nullptr && !sheet->read_only() && last > 0) {
            auto* change = new SceneLengthUndo(sheet, current->cover_sheet(), last);
            change->toggle();
            sheet->add_change(change);
        }
    }
    SceneGraphPasteboard& board = SceneGraphPasteboard::instance();
    board.copy_graph(view, *scene.graph());
    board.set_paste_position(position);
    board.paste_nodes(view, 1);
    std::vector<CNode*> pasted;
    ListWalker w(board.pasted_nodes());
    while (w.next() != nullptr) pasted.push_back(static_cast<CNode*>(w.current()));
    auto* join = new MacroMembershipChange(macro, std::move(pasted), true);
    join->toggle();
    g->add_change(join);
    return true;
}

// Empties the whole macro that owns the node, not just this node's membership, so later calls for
// its fellow members find no owner and return.
void MacroLibrary::dissolve_membership(CNode& node, bool record) {
    CNodeUniversalMacro* owner = macro_owner(node);
    if (owner == nullptr) return;
    std::vector<CNode*> members;
    ListWalker w(owner->members());
    while (w.next() != nullptr) members.push_back(static_cast<CNode*>(w.current()));
    auto* leave = new MacroMembershipChange(owner, std::move(members), false);
    leave->toggle();
    if (record && node.graph() != nullptr)
        node.graph()->add_change(leave);
    else
        delete leave;
}

void MacroLibrary::add_macro(SceneGraphWindow& view, const CNode& prototype, CNode* macro, const Vector2& position) {
    CNodeGraph* g = view.graph();
    if (g == nullptr) return;
    const QORString path = prototype.name();
    // The path was listed when the drop was taken; the scene may have gone since.
    // The loader has its own message for a folder that is not there: the
    // one message here is ours.
    const bool present = is_listed_macro_path(path, listed_macro_paths()) && is_directory(path);
    std::unique_ptr<QORScene> scene(present ? QORScene::load(true, path, nullptr, 1) : nullptr);
    if (scene == nullptr || scene->graph() == nullptr) {
        alert(QORMessage("kaldraapp/FailedToLoad", path.leaf_name()));
    } else {
        // Done before the copy, so the loaded scene's macros bring no member lists of their own.
        // Nothing is recorded because that scene is destroyed on return.
        ListWalker w(scene->graph()->nodes());
        while (w.next() != nullptr) dissolve_membership(*static_cast<CNode*>(w.current()), false);
        // macro may be null or of another class: the cast then gives null, and the membership
        // change does nothing, though the nodes are still pasted.
        merge_macro_scene(*scene, dynamic_cast<CNodeUniversalMacro*>(macro), position, view);
    }
    // Reached after a failed load or a refused merge too, so changes already recorded on the graph
    // are committed in those cases as well.
    g->commit_changes(QORMessage("xsheet/UndoAddMacro").text);
}
