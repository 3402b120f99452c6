// The knots of the line-profile editors: opacity and colour knots across a
// stroke's width, the graph that holds them, and the conversions between
// knots and profiles. The editor window is reached through ProfileEditor, so
// the knots work (and are tested) without one.
#pragma once
#include <memory>
#include <vector>

#include "LineProfiles.h"

class ProfileGraph;

// What the knots need of their editor.
class ProfileEditor {
public:
    virtual ~ProfileEditor() = default;
    virtual bool active() const { return true; }
    // The grid step positions snap to; 0 for none.
    virtual double snap_step() const { return 0; }
    // The width position of a pointer x and its distance in pixels from the graph.
    virtual double position_at(double x) const { return x; }
    virtual double distance_from_graph(double, double) const { return 0; }
    virtual void redraw() {}
    virtual void damage_knot(const class ProfileKnot&) {}
    virtual void flush_redraws() {}
    // The edited profiles, null when the editor shows the other kind or none.
    virtual OpacityLProfile* opacity_profile() { return nullptr; }
    virtual ColourLProfile* colour_profile() { return nullptr; }
    // The profile was replaced; the editor publishes it.
    virtual void profile_changed() {}
};

class ProfileKnot {
public:
    ProfileKnot(double position, ProfileGraph* graph, bool made_by_user)
        : position_(position), graph_(graph), made_by_user_(made_by_user) {}
    virtual ~ProfileKnot() = default;
    ProfileKnot(const ProfileKnot&) = delete;
    ProfileKnot& operator=(const ProfileKnot&) = delete;

    // Remembers the position; refused while the editor is inactive.
    virtual bool press();
    // The pointer at (x, y): moves the knot, snapped when the editor snaps;
    // 10 pixels off the graph marks it dragged off.
    virtual void drag(double x, double y);
    // Whether the release was handled.
    virtual bool release();
    virtual void layout() {}
    virtual void set_position(double p);
    virtual void sync_from_profile() = 0;

    double position() const { return position_; }
    bool at_end() const;
    bool dragged_off() const { return dragged_off_; }
    bool made_by_user() const { return made_by_user_; }
    ProfileGraph* graph() const { return graph_; }
    ProfileKnot* prev() const { return prev_; }
    ProfileKnot* next() const { return next_; }

protected:
    ProfileEditor* editor() const;

private:
    friend class ProfileGraph;
    double position_;
    double pressed_at_ = 0;
    ProfileGraph* graph_;
    bool made_by_user_;
    bool dragged_off_ = false;
    ProfileKnot* prev_ = nullptr;
    ProfileKnot* next_ = nullptr;
};

class OpacityKnot : public ProfileKnot {
public:
    using ProfileKnot::ProfileKnot;
    void set_value(double v);
    void set_values(double l, double r);
    void set_side_value(double v, bool right_side);
    void toggle_split(bool keep_right);
    void join(bool keep_right);
    double left() const { return left_; }
    double right() const { return right_; }
    bool split() const { return split_; }
    void drag(double x, double y) override;
    bool release() override;
    void sync_from_profile() override;

private:
    double left_ = 0, right_ = 0;
    bool split_ = false;
};

class ColourKnot : public ProfileKnot {
public:
    using ProfileKnot::ProfileKnot;
    void set_colour(const ColourValue& c);
    void set_colours(const ColourValue& l, const ColourValue& r);
    const ColourValue& left_colour() const { return left_; }
    const ColourValue& right_colour() const { return right_; }
    bool split() const { return split_; }
    bool press() override;
    void drag(double x, double y) override;
    bool release() override;
    void sync_from_profile() override;

private:
    ColourValue left_{0, 0, 0}, right_{0, 0, 0};
    bool split_ = false;
};

// The knot list of one editor, in position order; owns its knots.
class ProfileGraph {
public:
    explicit ProfileGraph(ProfileEditor* editor) : editor_(editor) {}
    ~ProfileGraph() { delete_all(); }
    ProfileGraph(const ProfileGraph&) = delete;
    ProfileGraph& operator=(const ProfileGraph&) = delete;

    ProfileKnot* first() const { return first_; }
    int count() const;
    void append(ProfileKnot* k);
    void unlink(ProfileKnot* k);
    void delete_all();
    // By position, keeping the order of equal ones.
    void sort();
    ProfileEditor* editor() const { return editor_; }
    OpacityKnot* make_opacity_knot() { return new OpacityKnot(0, this, true); }
    ColourKnot* make_colour_knot() { return new ColourKnot(0, this, true); }

    void load_colour_profile(const ColourLProfile& p);
    void load_opacity_profile(const OpacityLProfile& p);
    // The profile the knots describe, assigned to target; false without knots.
    bool build_colour_profile(ColourLProfile& target) const;
    bool build_opacity_profile(OpacityLProfile& target) const;

private:
    void add_colour_knot(int i, const ColourLProfile& p);
    void add_opacity_knot(int i, const OpacityLProfile& p);

    ProfileEditor* editor_;
    ProfileKnot* first_ = nullptr;
    ProfileKnot* last_ = nullptr;
};
