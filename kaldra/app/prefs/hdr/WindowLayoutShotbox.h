// The ten numbered window layouts of the colour preferences. The placements
// themselves live with the window-layout manager; the shotbox streams its
// numbered list and routes store and restore to the application's hooks.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "NumberedList.h"

class WindowLayoutShotbox : public QORObject {
    QOR_DECLARE_CLASS(WindowLayoutShotbox)
public:
    WindowLayoutShotbox();
    explicit WindowLayoutShotbox(QORIStream& in);
    // Deletes the entries it read.
    ~WindowLayoutShotbox() override;
    WindowLayoutShotbox(const WindowLayoutShotbox&) = delete;
    WindowLayoutShotbox& operator=(const WindowLayoutShotbox&) = delete;
    void storer(QOROStream& out) const override;

    // What the application does with layout n (0 to 9); the restore hook
    // applies the default arrangement itself when the manager has no layout.
    using Hook = std::function<bool(int n)>;
    static void set_hooks(Hook store, Hook restore, std::function<void()> save_all);
    // -1 counts as 0; false without a hook.
    bool store_layout(int n);
    bool restore(int n);
    // Written with the colour preferences: the manager saves its file too.
    static void save_all_layouts();

    // Entries filed here by a caller stay the caller's.
    NumberedList& list() { return *list_; }

private:
    // Keeps the entries read afresh as the shotbox's own; one the stream
    // reached by back reference belongs elsewhere: it is bad data and goes
    // from the list.
    void own_read_entries(QORIStream& in, const std::vector<QORObject*>& fresh);

    std::unique_ptr<NumberedList> list_;
    std::vector<std::unique_ptr<QORObject>> read_entries_;
};
