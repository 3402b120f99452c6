// A panel described in code: its items in creation (and tab) order, its name in
// the layout registry, its initial size, the panels realised from it and the
// layout editor's undo history.
#pragma once
#include <memory>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "LayoutItem.h"
#include "QORObject.h"
#include "QORString.h"
#include "Vector.h"

class Change;
class LayoutRealiser;
class PanelPeer;

class PanelLayout : public QORObject {
public:
    explicit PanelLayout(const QORString& name);
    // A snapshot: name, initial size and copies of the items; no users, a
    // fresh history.
    PanelLayout(const PanelLayout& other);
    PanelLayout& operator=(const PanelLayout&) = delete;
    ~PanelLayout() override;
    QORObject* copy() const override { return new PanelLayout(*this); }

    const QORString& name() const { return name_; }
    const Vector2& initial_size() const { return initial_size_; }
    void set_initial_size(const Vector2& size) { initial_size_ = size; }

    // Asks every item in list order to make its control.
    void realise(LayoutRealiser& realiser) const;

    void add_user(PanelPeer* peer);
    void remove_user(PanelPeer* peer);
    const std::vector<PanelPeer*>& users() const { return users_; }

    // Takes ownership; null is ignored.
    void add_item(std::unique_ptr<LayoutItem> item);
    // Hands the item back to the caller; null when it is not in the layout.
    std::unique_ptr<LayoutItem> remove_item(const LayoutItem* item);
    int item_count() const { return static_cast<int>(items_.size()); }
    LayoutItem* item_at(int i) const;
    // The first item with that id, or null.
    LayoutItem* item_by_id(int id) const;
    // The id of the first item with that name, or -1.
    int id_of_name(const QORString& name) const;
    int count_of_kind(int kind) const;
    // One more than the largest id, but at least 1001.
    int next_free_id() const;
    // Gives a new item the name <KIND>_<n> not yet used (n from the number of
    // items of its kind) and the next free id.
    void give_unique_name(LayoutItem& item) const;
    // Takes the other's name, initial size and copies of its items; users and
    // history stay.
    void assign(const PanelLayout& other);

    // Adds the applied change to the history as one undo step.
    void record_change(Change* change);
    void undo() { history_.undo(); }
    void redo() { history_.redo(); }

private:
    QORString name_;
    std::vector<std::unique_ptr<LayoutItem>> items_;
    std::vector<PanelPeer*> users_;
    Vector2 initial_size_{200, 200};
    ChangeManager history_{50};
    ChangeRecorder recorder_{history_};
};
