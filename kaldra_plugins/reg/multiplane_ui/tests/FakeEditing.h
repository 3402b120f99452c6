// What the editing tests share: a key editor that applies each write to the
// track's value and files it as the exposure sheet would (filed writes pend
// until a named write or a commit closes them into one undo step), and a
// drawing-window host that records its frame, updates and commits.
#pragma once
#include <string>
#include <vector>

#include "DWEditorHost.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"
#include "SubColumn.h"

struct KeyWrite {
    SubColumn* track;
    int frame;
    double old_value, new_value;
    bool filed;
    std::string message;
};

struct UndoStep {
    std::string name;
    std::vector<KeyWrite> writes;
};

struct EditLog {
    std::vector<KeyWrite> writes;
    std::vector<KeyWrite> pending;
    std::vector<UndoStep> steps;

    static EditLog& instance() {
        static EditLog log;
        return log;
    }
    void close(const std::string& name) {
        if (pending.empty()) return;
        steps.push_back(UndoStep{name, pending});
        pending.clear();
    }
    void reset() { *this = EditLog(); }
    size_t filed() const {
        size_t n = 0;
        for (const KeyWrite& w : writes) n += w.filed ? 1 : 0;
        return n;
    }
};

inline bool fake_key_editor(SubColumn* track, int frame, double old_value, double new_value, bool file,
                            const char* message) {
    auto* numeric = dynamic_cast<NumericSubColumn*>(track);
    if (numeric == nullptr) return false;
    numeric->set_defaults(Vector(1, new_value));
    EditLog& log = EditLog::instance();
    const KeyWrite w{track, frame, old_value, new_value, file, message != nullptr ? message : ""};
    log.writes.push_back(w);
    if (file) {
        log.pending.push_back(w);
        if (!w.message.empty()) log.close(w.message);
    }
    return true;
}

// Installs the fake and starts an empty log.
inline EditLog& start_edit_log() {
    install_numeric_key_editor(&fake_key_editor);
    EditLog::instance().reset();
    return EditLog::instance();
}

class FakeHost : public DWEditorHost {
public:
    int frame() const override { return frame_number; }
    void begin_drawing_update(int serial) override { updates.push_back(serial); }
    void end_drawing_update() override { ++ended; }
    void commit(const char* message) override { EditLog::instance().close(message); }
    QORRectangle camera_rect() const override { return QORRectangle(Vector2(-360, -270), Vector2(360, 270)); }

    int frame_number = 1;
    std::vector<int> updates;
    int ended = 0;
};
