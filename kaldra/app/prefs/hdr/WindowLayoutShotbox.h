// The ten numbered window layouts of the colour preferences. The placements
// themselves live with the window-layout manager; the shotbox streams its
// numbered list and routes store and restore to the application's hooks.
#pragma once
#include <functional>
#include <memory>

#include "NumberedList.h"

class WindowLayoutShotbox : public QORObject {
    QOR_DECLARE_CLASS(WindowLayoutShotbox)
public:
    WindowLayoutShotbox();
    explicit WindowLayoutShotbox(QORIStream& in);
    ~WindowLayoutShotbox() override;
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

    NumberedList& list() { return *list_; }

private:
    std::unique_ptr<NumberedList> list_;
};
