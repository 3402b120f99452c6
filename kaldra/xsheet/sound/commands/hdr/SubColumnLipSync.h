// Lip-sync's view of a real track of the sheet: the mapping text and the
// held keys that drawing tracks take by name, each edit recorded in the
// sheet as an undoable change.
#pragma once
#include "LipSyncColumn.h"

class SubColumn;

class SubColumnLipSync : public LipSyncColumn {
public:
    explicit SubColumnLipSync(SubColumn* track) : track_(track) {}

    QORString mapping_text() const override;
    int frame_count() const override;
    std::vector<int> key_frames() const override;
    void remove_key(int frame) override;
    void set_key_drawing(int frame, const QORString& drawing, int held) override;

private:
    SubColumn* track_;
};
