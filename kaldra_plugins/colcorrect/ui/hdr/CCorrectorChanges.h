// The undo records of colour-corrector edits: a key's factor, its RGB, HSV and
// tint choices, its graph settings, and a track's correction mode. Each reads
// the old values when made; apply writes the new ones, revert the old, and
// both tell the key's data (or refresh the track) so views and renders follow.
#pragma once
#include <array>
#include <memory>

#include "CCorrectorCellData.h"
#include "Change.h"
#include "QORColour.h"
#include "QORString.h"

class CCorrectorSubColumn;
class ColourGraph;
class KeyCell;

// The settings of a colour-corrector key, or null for another cell.
CCorrectorCellData* ccorrector_data(KeyCell* key);

// The base of the key records: the key and the one write both ways share.
class CCorrectorKeyChange : public Change {
public:
    explicit CCorrectorKeyChange(KeyCell* key) : key_(key) {}
    void apply() override { write(true); }
    void revert() override { write(false); }
    KeyCell* key() const { return key_; }

protected:
    virtual void put(CCorrectorCellData& data, bool to_new) = 0;

private:
    void write(bool to_new);
    KeyCell* key_;
};

class UndoFactorChange : public CCorrectorKeyChange {
public:
    UndoFactorChange(KeyCell* key, double factor);

protected:
    void put(CCorrectorCellData& data, bool to_new) override;

private:
    double old_ = 0.0, new_;
};

// A selector and contrast flag pair of a key's settings: the RGB or the HSV one.
class CCorrectorChoiceChange : public CCorrectorKeyChange {
public:
    using Field = int CCorrectorCellData::*;
    CCorrectorChoiceChange(KeyCell* key, Field selector_field, Field contrast_field, int selector, int contrast);

protected:
    void put(CCorrectorCellData& data, bool to_new) override;

private:
    Field selector_field_, contrast_field_;
    int old_selector_ = 0, old_contrast_ = 0, new_selector_, new_contrast_;
};

class UndoRGBChange : public CCorrectorChoiceChange {
public:
    UndoRGBChange(KeyCell* key, int selector, int contrast);
};

class UndoHSVChange : public CCorrectorChoiceChange {
public:
    UndoHSVChange(KeyCell* key, int selector, int contrast);
};

class UndoTintChange : public CCorrectorKeyChange {
public:
    UndoTintChange(KeyCell* key, const QORColour& colour, bool preserve_contrast);

protected:
    void put(CCorrectorCellData& data, bool to_new) override;

private:
    QORColour old_colour_, new_colour_;
    bool old_preserve_ = true, new_preserve_;
};

class UndoGraphChange : public CCorrectorKeyChange {
public:
    // The curves are copied; null curves are left as they are.
    UndoGraphChange(KeyCell* key, double saturation_change, const std::array<const ColourGraph*, 5>& curves);
    ~UndoGraphChange() override;

protected:
    void put(CCorrectorCellData& data, bool to_new) override;

private:
    double old_saturation_ = 0.0, new_saturation_;
    std::array<std::unique_ptr<ColourGraph>, 5> old_curves_, new_curves_;
};

// Sets the track's mode and name, has its view lay the column out again,
// invalidates every frame of the node and refreshes the track.
class UndoModeChange : public Change {
public:
    UndoModeChange(CCorrectorSubColumn* track, int mode, const QORString& name);
    void apply() override { write(new_mode_, new_name_); }
    void revert() override { write(old_mode_, old_name_); }

private:
    void write(int mode, const QORString& name);
    CCorrectorSubColumn* track_;
    int old_mode_, new_mode_;
    QORString old_name_, new_name_;
};
