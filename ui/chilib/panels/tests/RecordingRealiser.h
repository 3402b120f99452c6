// A realiser that writes one line per control it is asked for, and makes a
// plain peer, for tests of layouts and hosts.
#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PanelPeer.h"

// Each make function starts a line with the fields common to all controls and then streams its own
// extras onto the end. A line is therefore complete only after its make function returns, which is
// why it is held back instead of being logged at once.
class RecordingRealiser : public PanelRealiser {
public:
    // With a null log the controls are still accepted and their lines are dropped.
    explicit RecordingRealiser(std::vector<std::string>* log = nullptr, PanelHostWindow* host = nullptr)
        : log_(log), peer_(std::make_unique<PanelPeer>(host)) {}
    // Lets a test supply its own peer subclass in place of the plain one.
    RecordingRealiser(std::vector<std::string>* log, std::unique_ptr<PanelPeer> peer)
        : log_(log), peer_(std::move(peer)) {}

    // Ownership goes to the caller, and a second call returns null. A peer that is not taken is
    // destroyed with the realiser.
    PanelPeer* take_peer() override { return peer_.release(); }

    void make_button(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, bool bitmap) override {
        note("button", id, l, r, a, h, v) << " bitmap=" << bitmap;
    }
    void make_frame(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("frame", id, l, r, a, h, v);
    }
    void make_tickbox(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("tickbox", id, l, r, a, h, v);
    }
    void make_radiobutton(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, int group,
                          int size, int member) override {
        note("radio", id, l, r, a, h, v) << " group=" << group << " size=" << size << " member=" << member;
    }
    void make_static_text(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("static", id, l, r, a, h, v);
    }
    void make_edit_text(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, int kind) override {
        note("edit", id, l, r, a, h, v) << " kind=" << kind;
    }
    void make_list(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, bool single) override {
        note("list", id, l, r, a, h, v) << " single=" << single;
    }
    void make_combo(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, int count,
                    const QORString* values) override {
        // Taken by reference because a string stream cannot be copied, and the values must land in
        // the pending line.
        auto& out = note("combo", id, l, r, a, h, v);
        out << " count=" << count;
        // The count is logged as given even when values is null; only the values themselves are
        // skipped.
        for (int i = 0; values != nullptr && i < count; ++i) out << " " << values[i].c_str();
    }
    void make_h_slider(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("hslider", id, l, r, a, h, v);
    }
    void make_v_slider(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("vslider", id, l, r, a, h, v);
    }
    void make_color_well(int id, const QORString& l, const QORRectangle& r, int a, int h, int v) override {
        note("well", id, l, r, a, h, v);
    }
    void make_canvas(int id, const QORString& l, const QORRectangle& r, int a, int h, int v, bool graphic,
                     bool gl) override {
        note("canvas", id, l, r, a, h, v) << " graphic=" << graphic << " gl=" << gl;
    }

private:
    // The line is appended when the next one starts or the realiser goes.
    std::ostringstream& note(const char* kind, int id, const QORString& label, const QORRectangle& r, int anchor,
                             int h, int v) {
        // Finishes the previous control's line, so the stream is empty before this one is written.
        flush();
        // Streaming a null char pointer is undefined, so a null label is written as an empty one.
        // The two modes follow m= with nothing between them: 1 and 3 read as m=13.
        line_ << kind << " " << id << " '" << (label.c_str() ? label.c_str() : "") << "' " << r.min_x() << ","
              << r.min_y() << " " << r.width() << "x" << r.height() << " a=" << anchor << " m=" << h << v;
        return line_;
    }
    void flush() {
        // The empty check keeps the first control from logging a blank line before its own.
        if (log_ != nullptr && !line_.str().empty()) log_->push_back(line_.str());
        line_.str("");
    }

public:
    // Delivers the last control's line, so the log must outlive the realiser and is complete only
    // after the realiser has gone.
    ~RecordingRealiser() override { flush(); }

private:
    // Not owned, and may be null.
    std::vector<std::string>* log_;
    std::unique_ptr<PanelPeer> peer_;
    std::ostringstream line_;
};
