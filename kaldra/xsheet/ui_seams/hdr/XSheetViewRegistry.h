// The registry through which column types plug their views into the exposure
// sheet: sub-column views, key-cell views and node-column interfaces, each made
// by a factory found under the model object's class name, the nearest
// registered class on its chain of base classes winning.
#pragma once
#include <vector>

#include "QORObject.h"
#include "QORString.h"

class BaseCell;
class KeyCell;
class KeyCellView;
class QORStringQORObPtrDict;
class SubColumn;
class SubColumnView;
class XSNodeColumnUI;

// Makes the view of a sub-column under the view of its column (null for none).
class SubColumnViewFactory : public QORObject {
public:
    virtual SubColumnView* make(SubColumn* subcolumn, SubColumnView* parent) = 0;
};

// Makes the view of a cell held by a sub-column view at a frame.
class KeyCellViewFactory : public QORObject {
public:
    virtual KeyCellView* make(BaseCell* cell, SubColumnView* holder, int frame) = 0;
};

// Answers the column interface of a node type.
class NodeColumnUIFactory : public QORObject {
public:
    virtual XSNodeColumnUI* make() = 0;
};

// Factories that call a function, for registrants without a factory class of their own.
class SubColumnViewFunction : public SubColumnViewFactory {
public:
    using Function = SubColumnView* (*)(SubColumn*, SubColumnView*);
    explicit SubColumnViewFunction(Function f) : f_(f) {}
    SubColumnView* make(SubColumn* s, SubColumnView* parent) override { return f_ ? f_(s, parent) : nullptr; }

private:
    Function f_;
};

class KeyCellViewFunction : public KeyCellViewFactory {
public:
    using Function = KeyCellView* (*)(BaseCell*, SubColumnView*, int);
    explicit KeyCellViewFunction(Function f) : f_(f) {}
    KeyCellView* make(BaseCell* c, SubColumnView* holder, int frame) override {
        return f_ ? f_(c, holder, frame) : nullptr;
    }

private:
    Function f_;
};

class NodeColumnUIFunction : public NodeColumnUIFactory {
public:
    using Function = XSNodeColumnUI* (*)();
    explicit NodeColumnUIFunction(Function f) : f_(f) {}
    XSNodeColumnUI* make() override { return f_ ? f_() : nullptr; }

private:
    Function f_;
};

// Hooks the application installs so that building a node-column interface
// (which makes an inspector page) starts no pass of window updates.
struct PendingUpdatesFlag {
    bool (*read)() = nullptr;
    void (*write)(bool) = nullptr;
};
void install_pending_updates_flag(PendingUpdatesFlag flag);

class XSheetViewRegistry {
public:
    // Made on first use, never destroyed.
    static XSheetViewRegistry& instance();

    XSheetViewRegistry(const XSheetViewRegistry&) = delete;
    XSheetViewRegistry& operator=(const XSheetViewRegistry&) = delete;

    // The factory passes to the registry, which keeps it for the process,
    // also when a later registration under the name replaces it.
    void register_subcolumn_view(SubColumnViewFactory* factory, QORString class_name);
    void register_key_cell_view(KeyCellViewFactory* factory, QORString class_name);
    void register_node_column_ui(NodeColumnUIFactory* factory, QORString class_name);

    // Null when neither the class nor any base class known to the class
    // registry has a factory (or the factory answers null).
    SubColumnView* make_subcolumn_view(QORString class_name, SubColumn* subcolumn, SubColumnView* parent);
    KeyCellView* make_key_cell_view(const QORString& class_name, BaseCell* cell, SubColumnView* holder, int frame);
    // The same by a C string: a sheet makes one view per key, mostly of one
    // class, so the factory found last on this thread is used again while no
    // key-cell view was registered since.
    KeyCellView* make_key_cell_view(const char* class_name, BaseCell* cell, SubColumnView* holder, int frame);
    XSNodeColumnUI* make_node_column_ui(QORString class_name);

private:
    XSheetViewRegistry();
    // The factory of the nearest registered class on the name's base chain.
    static QORObject* find(const QORStringQORObPtrDict& dict, const QORString& class_name);

    // Stores the factory under the name; a factory it replaces stays allocated.
    void put(QORStringQORObPtrDict& dict, QORObject* factory, const QORString& class_name);

    QORStringQORObPtrDict* subcolumn_views_;
    QORStringQORObPtrDict* key_cell_views_;
    QORStringQORObPtrDict* node_column_uis_;
    std::vector<QORObject*> replaced_;  // kept for the life of the process, never deleted
};

// The registry's operations as free functions, in the order registrants call them.
void register_subcolumn_view(SubColumnViewFactory* factory, QORString class_name);
void register_key_cell_view(KeyCellViewFactory* factory, QORString class_name);
void register_node_column_ui(NodeColumnUIFactory* factory, QORString class_name);
SubColumnView* make_subcolumn_view(QORString class_name, SubColumn* subcolumn, SubColumnView* parent);
KeyCellView* make_key_cell_view(QORString class_name, BaseCell* cell, SubColumnView* holder, int frame);
KeyCellView* make_key_cell_view(const char* class_name, BaseCell* cell, SubColumnView* holder, int frame);
XSNodeColumnUI* make_node_column_ui(QORString class_name);
// By the object's own class name: the view of a sub-column under its column's
// view, and that of a key cell at its frame with no holding view.
SubColumnView* make_subcolumn_view(SubColumn* subcolumn, SubColumnView* parent = nullptr);
KeyCellView* make_key_cell_view(KeyCell* cell);
