// Everything brought up to date when updates are pending, in three lists
// walked in order: the model list (the scene controller), the window list
// (every toolkit window) and the late list (the canvas redraw queue).
#pragma once
#include <vector>

class QORObject;

class WindowRegistry {
public:
    enum List { kModel = 0, kWindows = 1, kLate = 2 };

    static WindowRegistry& instance();

    // Appends unless the object is in the list already.
    void insert(List list, QORObject* object);
    // Removes it from all three lists. During update_all it is not called
    // afterwards, even from the copy being walked.
    void remove(QORObject* object);
    bool contains(List list, const QORObject* object) const;
    int count(List list) const { return static_cast<int>(lists_[list].size()); }

    // Calls update on a copy of each list in turn; a call from inside an
    // update returns at once. It runs after every input event while updates
    // are pending, so empty lists cost only the test.
    void update_all() {
        if (!updating_ && !(lists_[kModel].empty() && lists_[kWindows].empty() && lists_[kLate].empty())) walk_all();
    }

    bool updates_pending() const { return updates_pending_; }
    void set_updates_pending(bool on) { updates_pending_ = on; }
    bool updating() const { return updating_; }

private:
    void walk_all();

    std::vector<QORObject*> lists_[3];
    std::vector<QORObject*> removed_;  // while updating: removed since the walk began
    std::vector<QORObject*> walk_;     // the copy being walked
    bool updates_pending_ = false;
    bool updating_ = false;
};
