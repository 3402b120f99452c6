// A panel peer for tests, with the realiser that fills it from a layout: it
// knows each control's kind by id and keeps what is set on tick boxes and edit
// fields, answering as a platform peer does (nothing for other ids).
#pragma once
#include <map>
#include <set>
#include <memory>

#include "PanelPeer.h"

// Stands in for a platform panel in tests by keeping control state in containers keyed by control
// id. The realiser below creates the peer up front, registers one control for each make call it
// receives, and then hands the peer over through take_peer. The registered kind decides which
// writes are kept: a tick state or a text for an unknown id, or for a control of another kind, is
// dropped without an error. Controls therefore have to be added before values are set on them.
class FakePanelPeer : public PanelPeer {
public:
    enum class Kind { kTickBox, kEdit, kOther };

    using PanelPeer::PanelPeer;

    void add_control(int id, Kind kind) { kinds_[id] = kind; }
    bool has_control(int id) const { return kinds_.count(id) != 0; }
    // What resizer() answers; the test owns it.
    void set_resizer(ControlResizer* resizer) { resizer_ = resizer; }
    int redraws = 0;

    void set_tick_box_state(int id, TickState state) override {
        // kNone is the getter's answer for ids that are not tick boxes, so it is refused here and
        // cannot become the stored state of a real one.
        if (!is(id, Kind::kTickBox) || state == TickState::kNone) return;
        ticks_[id] = state;
        // An indeterminate box needs its third state, so storing this value turns a two-state box
        // back into a three-state one. Other states leave the mode alone.
        if (state == TickState::kIndeterminate) two_state_.erase(id);
    }
    TickState tick_box_state(int id) const override {
        if (!is(id, Kind::kTickBox)) return TickState::kNone;
        auto t = ticks_.find(id);
        // A box that was added but never set has no entry and reads as unticked, which keeps it
        // distinct from the kNone of an unknown id.
        return t == ticks_.end() ? TickState::kUnticked : t->second;
    }
    void set_tick_box_three_state(int id, bool three_state) override {
        if (!is(id, Kind::kTickBox)) return;
        if (three_state) two_state_.erase(id);
        else two_state_.insert(id);
    }
    // Tick boxes start three-state.
    bool three_state(int id) const { return is(id, Kind::kTickBox) && two_state_.count(id) == 0; }
    void set_edit_text(int id, const QORString& text) override {
        if (is(id, Kind::kEdit)) texts_[id] = text;
    }
    QORString edit_text(int id) const override {
        // The kind is not checked here because set_edit_text already did so before storing; an id
        // never written gives an empty string.
        auto t = texts_.find(id);
        return t == texts_.end() ? QORString("") : t->second;
    }
    ControlResizer* resizer() const override { return resizer_; }
    void redraw() override { ++redraws; }

protected:
    void destroy_controls() override {
        kinds_.clear();
        ticks_.clear();
        two_state_.clear();
        texts_.clear();
        // Only the pointer is dropped, since the test owns the resizer. The redraw count survives,
        // so a test can still read it afterwards.
        resizer_ = nullptr;
    }

private:
    bool is(int id, Kind kind) const {
        auto k = kinds_.find(id);
        return k != kinds_.end() && k->second == kind;
    }
    std::map<int, Kind> kinds_;
    std::map<int, TickState> ticks_;
    // Holds the exceptions, the boxes switched to two states; a new box needs no entry to be
    // three-state.
    std::set<int> two_state_;
    std::map<int, QORString> texts_;
    ControlResizer* resizer_ = nullptr;
};

// Realises a layout into a new fake peer: one control of the item's kind per item.
class FakePanelRealiser : public PanelRealiser {
public:
    explicit FakePanelRealiser(PanelHostWindow* host) : peer_(std::make_unique<FakePanelPeer>(host)) {}

    // Ownership passes to the caller, and peer() is null from then on. Every make call must come
    // before this one, because they all go through peer_.
    PanelPeer* take_peer() override { return peer_.release(); }
    FakePanelPeer* peer() const { return peer_.get(); }

    void make_button(int id, const QORString&, const QORRectangle&, int, int, int, bool) override { other(id); }
    void make_frame(int id, const QORString&, const QORRectangle&, int, int, int) override { other(id); }
    void make_tickbox(int id, const QORString&, const QORRectangle&, int, int, int) override {
        peer_->add_control(id, FakePanelPeer::Kind::kTickBox);
    }
    void make_radiobutton(int id, const QORString&, const QORRectangle&, int, int, int, int, int, int) override {
        other(id);
    }
    void make_static_text(int id, const QORString&, const QORRectangle&, int, int, int) override { other(id); }
    void make_edit_text(int id, const QORString&, const QORRectangle&, int, int, int, int) override {
        peer_->add_control(id, FakePanelPeer::Kind::kEdit);
    }
    void make_list(int id, const QORString&, const QORRectangle&, int, int, int, bool) override { other(id); }
    void make_combo(int id, const QORString&, const QORRectangle&, int, int, int, int, const QORString*) override {
        other(id);
    }
    void make_h_slider(int id, const QORString&, const QORRectangle&, int, int, int) override { other(id); }
    void make_v_slider(int id, const QORString&, const QORRectangle&, int, int, int) override { other(id); }
    void make_color_well(int id, const QORString&, const QORRectangle&, int, int, int) override { other(id); }
    void make_canvas(int id, const QORString&, const QORRectangle&, int, int, int, bool, bool) override {
        other(id);
    }

private:
    // Registers the id so that has_control finds it, while tick and text calls on it are still
    // ignored.
    void other(int id) { peer_->add_control(id, FakePanelPeer::Kind::kOther); }
    std::unique_ptr<FakePanelPeer> peer_;
};
