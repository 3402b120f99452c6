// The undoable edits of one cell or one sub-column view's width: a cell's
// label, a key's hold length and a view's width, each set back and forth
// between the value before the edit and the one after it.
#pragma once
#include <optional>

#include "Change.h"
#include "QORString.h"

class BaseCell;
class KeyCell;
class SubColumnView;

// Made clear: apply puts the old label back, revert the new one, so the
// creator sets the new label itself and adds the record untoggled.
class CellTextUndo : public Change {
public:
    // An absent old label is put back as absent.
    CellTextUndo(SubColumnView* owner, BaseCell* cell, std::optional<QORString> old_text, QORString new_text);
    void apply() override { set(old_text_); }
    void revert() override { set(new_text_); }

private:
    void set(const std::optional<QORString>& text);
    SubColumnView* owner_;
    BaseCell* cell_;
    std::optional<QORString> old_text_;
    QORString new_text_;
};

// Made done; the creator's first toggle sets the new width.
class SubColumnViewWidthUndo : public Change {
public:
    SubColumnViewWidthUndo(SubColumnView* view, double old_width, double new_width)
        : Change(true), view_(view), old_(old_width), new_(new_width) {}
    void apply() override { set(old_); }
    void revert() override { set(new_); }

private:
    void set(double w);
    SubColumnView* view_;
    double old_, new_;
};

// Lengths are exposure lengths (the key's length()); made done, the
// creator's first toggle sets the new one.
// A length of 0 makes the key blank and -1 holds it to the next key; a key
// made blank or shown again gets its mode back with the length.
class HoldLengthUndo : public Change {
public:
    HoldLengthUndo(KeyCell* key, int old_length, int new_length);
    void apply() override { set(old_, old_mode_); }
    void revert() override { set(new_, new_mode_); }

private:
    void set(int n, int mode);
    KeyCell* key_;
    int old_, new_;
    int old_mode_, new_mode_;
};
