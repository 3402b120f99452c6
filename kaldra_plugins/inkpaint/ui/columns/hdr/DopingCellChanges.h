// The undoable edits of drawing cells typed in the sheet: a new drawing name
// and a new pegging. Each is made done, after its edit: the first undo of the
// history puts the old value back.
#pragma once
#include "Change.h"
#include "QORString.h"

class DopingKeyCell;

class DrawingNameChange : public Change {
public:
    // The old name is the data's when the record is made.
    DrawingNameChange(DopingKeyCell* key, const QORString& name);
    void apply() override { set(new_name_); }
    void revert() override { set(old_name_); }

private:
    void set(const QORString& name);
    DopingKeyCell* key_;
    QORString new_name_, old_name_;
};

class PeggingChange : public Change {
public:
    // The old pegging is the key's when the record is made.
    PeggingChange(DopingKeyCell* key, double pegging);
    void apply() override { set(new_); }
    void revert() override { set(old_); }

private:
    void set(double pegging);
    DopingKeyCell* key_;
    double old_, new_;
};
