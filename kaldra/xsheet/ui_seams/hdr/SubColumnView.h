// The exposure-sheet window's view of one track, and the registry of view
// factories by track class name.
#pragma once

class SubColumn;

class SubColumnView {
public:
    explicit SubColumnView(SubColumn* track) : track_(track) {}
    SubColumnView(const SubColumnView&) = delete;
    SubColumnView& operator=(const SubColumnView&) = delete;
    virtual ~SubColumnView() = default;

    virtual int width() const { return 40; }
    virtual int row_height() const { return 16; }
    // Called before the view's own cell edits (adding, removing, moving keys)
    // change the track.
    virtual void user_edit_hook() {}

    SubColumn* track() const { return track_; }

private:
    SubColumn* track_;
};

using SubColumnViewFactory = SubColumnView* (*)(SubColumn* track);

bool register_subcolumn_view(const char* subcolumn_class, SubColumnViewFactory factory);
// A new view from the factory registered under the track's class name; null for none.
SubColumnView* make_subcolumn_view(SubColumn* track);
