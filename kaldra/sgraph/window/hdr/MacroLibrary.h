// The macro library: the macro scenes kept in the data folder's "Macros",
// offered in the repository window as macro nodes, and merged into a scene
// where such a node is dropped, its nodes becoming the macro's members.
#pragma once
#include <vector>

#include "QORLinkedList.h"
#include "QORString.h"
#include "QORStringList.h"
#include "Vector.h"

class CNode;
class CNodeUniversalMacro;
class QORScene;
class RepositoryWindow;
class SceneGraphWindow;

class MacroLibrary {
public:
    static constexpr int kMaxDepth = 20;

    // Null before it is built.
    static MacroLibrary* instance();
    // Makes the library once, scans "Macros" in the data folder and fills the
    // repository (which may be null); later calls return it as it is.
    static MacroLibrary& build(RepositoryWindow* repository, const QORString& data_folder);
    static MacroLibrary& build(RepositoryWindow* repository);
    // Scans again (a test's own data folder); the library's lists are replaced.
    void scan(RepositoryWindow* repository, const QORString& data_folder);

    int folder_count() const { return folder_names_.count(); }
    QORString folder_name(int index) const { return folder_names_.nth(index); }
    const QORStringList* macro_paths(int index) const;
    // Every path found, in folder order: the only macro paths a drop takes.
    std::vector<QORString> listed_paths() const;

    // Adds the path of every scene folder of the folder to the list; with
    // depth 0 or more it searches the other folders too, down to depth 20.
    // A link is followed only when it stays inside the folder searched first.
    static void find_macros(int depth, const QORString& folder, QORStringList& result);
    // Inserts the scene's sheet length, nodes and wires centred on the point
    // and makes the nodes members of the macro node; false when the user
    // declined a longer scene.
    static bool merge_macro_scene(QORScene& scene, CNodeUniversalMacro* macro, const Vector2& position,
                                  SceneGraphWindow& view);
    // Takes every member out of the node's macro; recorded as a change of the
    // node's graph when asked.
    static void dissolve_membership(CNode& node, bool record);
    // The dropped macro: the scene at the prototype's path read and merged
    // round the new macro node, one step. An unreadable scene is reported
    // and merges nothing, the node's own step still committed.
    static void add_macro(SceneGraphWindow& view, const CNode& prototype, CNode* macro, const Vector2& position);

private:
    MacroLibrary();
    static void search(int depth, const QORString& folder, const QORString& root, QORStringList& result);

    QORStringList folder_names_;
    QORLinkedList macro_lists_{true};
};
