// The repository window, the node panel: one prototype node of every
// registered node class and every macro as node glyphs in a grid, filtered
// by category, found by a typed first letter and dragged into a graph.
#pragma once
#include <QPointer>
#include <memory>
#include <vector>

#include "GraphicWindow.h"
#include "QORLinkedList.h"
#include "QORString.h"

class CanvasHostWidget;
class CNode;
class LayoutMemberWindow;
class MFCRepositoryWindowForm;
class NodeGlyph;
class NodePanelCanvas;
class NodePanelFrame;
class NodePanelTabCtrl;
class RepositoryToolkit;
class SceneGraphGlyphManager;
class StandInCNode;

class RepositoryWindow : public GraphicWindow {
public:
    static constexpr const char* kWindowName = "NodePanel";

    RepositoryWindow();
    ~RepositoryWindow() override;

    // Makes the controller, canvas and frame, the categories and the node
    // prototypes, fills and lays out; once.
    void set_up();
    QORString layout_name() const override { return QORString(kWindowName); }
    GraphicCanvas* canvas() const override;
    void update() override;

    virtual void refresh();
    virtual void install_key_handler();
    // A tab for a name that is not empty and not there yet, "&" shown as one.
    virtual void add_category(const QORString& name, void* data = nullptr);
    // -1 for a name that has no tab.
    virtual int category_index(const QORString& name) const;
    virtual void select_category(const QORString& name, bool flag);
    // The category shown; -1 shows them all.
    virtual int current_category() const;
    // Shows the category without a refresh; -1 for all.
    void select_index(int index);
    // The user picked the tab: its prototypes are shown.
    void tab_chosen(int index);
    // The grid for the canvas's present size.
    void layout();
    // Scrolls to the first prototype whose menu name starts with the key's
    // character, or the nearest following one; false for other keys.
    bool key_jump(int key);

    // The frame, made again (with the tabs) when it went with a main frame's area.
    NodePanelFrame* frame();
    LayoutMemberWindow* layout_window() const { return layout_window_.get(); }

    // Takes the prototype into the name-ordered list (after equal names),
    // with the category number.
    void insert_prototype(std::unique_ptr<StandInCNode> prototype, int category);
    // Drops the prototypes of a category (a rescan's macros replace them).
    void remove_prototypes(int category);
    // The order name: the class's menu name, or a macro's scene name.
    static QORString display_name(const CNode& prototype);

    // In name order (equal names in the order they were taken).
    const QORLinkedList& prototypes() const;
    // The prototype's category number; -1 for one not in the list.
    int category_of(const CNode& prototype) const;
    int shown_count() const { return shown_count_; }
    double cell_width() const { return cell_width_; }
    double cell_height() const { return cell_height_; }
    NodePanelCanvas& canvas_view() const { return *canvas_; }
    // The form's canvas control.
    CanvasHostWidget* canvas_widget() const;
    MFCRepositoryWindowForm* form() const;
    NodePanelTabCtrl* tabs() const;
    RepositoryToolkit& toolkit() const { return *controller_; }

private:
    void fill();
    void make_frame();
    // Sorts the prototypes taken since the last time.
    void order() const;

    std::unique_ptr<RepositoryToolkit> controller_;
    std::unique_ptr<NodePanelCanvas> canvas_;
    std::unique_ptr<SceneGraphGlyphManager> manager_;
    QPointer<NodePanelFrame> frame_;
    std::unique_ptr<LayoutMemberWindow> layout_window_;
    // The tabs' names, kept for a frame made again.
    std::vector<QORString> categories_;
    int selected_ = 0;
    struct Entry {
        StandInCNode* node;
        QORString name;
        int category;
        int letter;  // the upper-case first letter of the class's menu name, which the key jump looks for
    };
    // Taken unsorted and ordered once when next needed, so that filling the
    // window does not move the list for every prototype.
    mutable QORLinkedList prototype_list_{false};
    // The list's prototypes in its order, with their names and categories.
    mutable std::vector<Entry> entries_;
    mutable bool ordered_ = true;
    // Whether the list holds the entries' prototypes, in their order; it is
    // made again only when asked for.
    mutable bool listed_ = true;
    // The glyphs the last fill made, in the display list's order, with their letters.
    std::vector<std::pair<NodeGlyph*, int>> shown_letters_;
    std::vector<std::unique_ptr<StandInCNode>> owned_;
    double cell_width_ = 0;
    double cell_height_ = 0;
    int shown_count_ = 0;
    bool set_up_ = false;
};
