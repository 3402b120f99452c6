#include "MotionDataImport.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "AlertHandler.h"
#include "EvaluationLock.h"
#include "Column.h"
#include "Fairing.h"
#include "FileRequester.h"
#include "KeyCell.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericKeyEditChange.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "QORMessage.h"
#include "RemoveKeyCellUndo.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow.h"

namespace {

constexpr std::size_t kLineBytes = 511;
// The largest motion file read.
constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool starts_with(const std::string& line, const char* keyword) {
    return line.compare(0, std::strlen(keyword), keyword) == 0;
}

QORString trimmed_rest(const std::string& line, const char* keyword) {
    std::size_t a = std::strlen(keyword), b = line.size();
    while (a < b && is_space(line[a])) ++a;
    while (b > a && is_space(line[b - 1])) --b;
    return QORString(line.substr(a, b - a).c_str());
}

QORMessage named(const char* key, const QORString& name) { return QORMessage(key, name); }

QORString name_of(SubColumn* s) {
    const QORString* n = s != nullptr ? s->name() : nullptr;
    return n != nullptr ? *n : QORString();
}

bool numeric_kind(int type) {
    return type == 3 || type == 11 || type == 12 || type == 13 || type == 21 || type == 22;
}

float converted(int type, float v) {
    switch (type) {
    case 12: return -v;
    case 11: return v;
    case 13: return v * 60.0f;
    default: return (v - 5000.0f) / (100.0f / 60.0f);
    }
}

// The track found by name (several or none reported); null when not one.
SubColumn* look_up(const Column& in, const QORString& name, bool recurse) {
    SubColumn* found = nullptr;
    const int n = in.find_by_name(name, found, recurse);
    if (n < 0) alert(named("xsheet/MotionMultipleColumns", name));
    else if (n == 0) alert(named("xsheet/MotionNoColumn", name));
    return n == 1 ? found : nullptr;
}

}  // namespace

void MotionText::skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

bool MotionText::next_line(std::string& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = pos_;
    while (end < text_.size() && end - pos_ < kLineBytes && text_[end] != '\n') ++end;
    if (end < text_.size() && text_[end] == '\n' && end - pos_ < kLineBytes) ++end;
    line.assign(text_.substr(pos_, end - pos_));
    pos_ = end;
    return true;
}

bool MotionText::read_record(int n, int& frame, float* values) {
    if (n < 1 || n > 4) return false;
    skip_space();
    const std::size_t start = pos_;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    auto field_end = [&](const char* p) { return p == last || is_space(*p); };
    auto [p, ec] = std::from_chars(first, last, frame);
    bool ok = ec == std::errc() && field_end(p);
    for (int i = 0; ok && i < n; ++i) {
        while (p < last && is_space(*p)) ++p;
        auto r = std::from_chars(p, last, values[i]);
        ok = r.ec == std::errc() && field_end(r.ptr) && std::isfinite(values[i]);
        p = r.ptr;
    }
    if (!ok) {
        pos_ = start;
        return false;
    }
    pos_ = static_cast<std::size_t>(p - text_.data());
    // One component's format takes the white space after the record too.
    if (n == 1) skip_space();
    return true;
}

int read_motion_block(MotionText& in, SubColumn* target) {
    if (target == nullptr) return 0;
    const QORString name = name_of(target);
    auto* track = dynamic_cast<NumericSubColumn*>(target);
    if (track == nullptr || !numeric_kind(target->type_code())) {
        alert(named("xsheet/MotionWrongType", name));
        return 0;
    }
    if (track->is_path(0)) {
        alert(named("xsheet/MotionPathMode", name));
        return 0;
    }
    XSheet* sheet = dynamic_cast<XSheet*>(target->xsheet());
    SubColumnView* view = SubColumnView::view_of(target);
    const int n = track->components();
    const int type = target->type_code();
    if (view != nullptr) view->refresh();
    int taken = 0;
    bool values_set = false;
    int frame = 0;
    float values[4] = {};
    // The track tells its watchers and the graph once, after the last record.
    struct Batch {
        explicit Batch(SubColumn* s) : track(s) { track->begin_batch(); }
        ~Batch() { track->end_batch(); }
        SubColumn* track;
    };
    std::optional<Batch> batch(std::in_place, target);
    // Without a view, one hold for the whole block (the lock nests for the
    // records' own holds), given up before any alert. With one, the views'
    // work runs outside the lock, as the window may wait there for a render
    // that waits for the lock: only the values are set under it.
    std::optional<EvaluationLockHold> hold;
    if (view == nullptr) hold.emplace();
    bool cannot_hold = false;
    while (in.read_record(n, frame, values)) {
        const int count = sheet != nullptr ? sheet->frame_count() : target->frame_count();
        KeyCell* key = frame >= 1 && frame <= count ? target->find_key(frame) : nullptr;
        const bool made = key == nullptr || key->frame() != frame;
        if (frame < 1 || frame > count || (made && !target->can_add_key(frame))) {
            cannot_hold = true;
            break;
        }
        NumericKeyCell* numeric = nullptr;
        // A key just made with no view has had its notices (in-betweens flushed,
        // frame noted in the batch) and nothing has read it since: its values
        // need the limits only, not the notices again.
        bool fresh = false;
        if (made) {
            // The key's view and its record, filed as the sheet window files a new key.
            if (view != nullptr) {
                view->ensure_key(frame);
                key = target->find_key(frame);
                if (KeyCell* previous = key != nullptr ? key->previous_key() : nullptr; previous != nullptr)
                    view->refresh();
                numeric = dynamic_cast<NumericKeyCell*>(key);
            } else {
                key = target->make_key_at(frame);
                if (key != nullptr && sheet != nullptr) sheet->add_change(new RemoveKeyCellUndo(key, nullptr));
                // Every key a numeric track makes is a numeric key.
                numeric = static_cast<NumericKeyCell*>(key);
                fresh = true;
            }
        } else {
            numeric = dynamic_cast<NumericKeyCell*>(key);
        }
        auto* data = numeric != nullptr ? dynamic_cast<BaseNumericCellData*>(numeric->data()) : nullptr;
        if (data == nullptr || key->frame() != frame) break;
        if (made) {
            // The key's own record takes it out and puts it back with its values,
            // so they need no records of their own.
            std::optional<EvaluationLockHold> value_hold;
            if (!hold) value_hold.emplace();
            for (int i = 0; i < n && i < data->count(); ++i) {
                double v = converted(type, values[i]);
                if (!fresh) {
                    data->set_component(i, v);
                    continue;
                }
                data->clamp(v, i);
                data->store_component(i, v);
            }
            values_set = true;
        } else {
            for (int i = 0; i < n && i < data->count(); ++i) {
                auto* change = new NumericKeyEditChange(numeric, data->component(i), converted(type, values[i]), i);
                change->toggle();
                if (sheet != nullptr) sheet->add_change(change);
                else delete change;
            }
        }
        ++taken;
    }
    hold.reset();
    if (cannot_hold) alert(named("xsheet/MotionCannotHold", name));
    batch.reset();
    if (values_set) {
        // What a value's record does when it is set, once for them all.
        {
            EvaluationLockHold hold;
            track->invalidate_all();
        }
        if (auto* numeric_view = dynamic_cast<NumericSubColumnView*>(view)) numeric_view->value_edited();
    }
    if (view != nullptr) view->refresh();
    return taken;
}

void import_motion_text(XSheet& sheet, XSheetWindow* window, std::string_view text) {
    MotionText in(text);
    std::string line;
    while (in.next_line(line)) {
        if (starts_with(line, "Un-named Data:")) {
            SubColumn* one = nullptr;
            bool several = false;
            XSheetView* root = window != nullptr ? window->root_view() : nullptr;
            if (root != nullptr) {
                for (QORLinkOb* l = root->inq_column_selection()->items().head(); l != nullptr; l = l->next()) {
                    auto* s = dynamic_cast<SubColumn*>(l->object());
                    if (s == nullptr || !numeric_kind(s->type_code()) || dynamic_cast<NumericSubColumn*>(s) == nullptr) continue;
                    if (one != nullptr) several = true;
                    one = s;
                }
            }
            if (one == nullptr || several) alert(QORMessage("xsheet/MotionUnnamedData"));
            else read_motion_block(in, one);
        } else if (starts_with(line, "Sub Column:")) {
            if (SubColumn* s = look_up(sheet, trimmed_rest(line, "Sub Column:"), true)) read_motion_block(in, s);
        } else if (starts_with(line, "Column:")) {
            SubColumn* c = look_up(sheet, trimmed_rest(line, "Column:"), false);
            if (c == nullptr || !c->is_column()) continue;
            // The next line must name a track inside the column; it is consumed either way.
            if (!in.next_line(line) || !starts_with(line, "Sub Column:")) continue;
            if (SubColumn* s = look_up(*static_cast<Column*>(c), trimmed_rest(line, "Sub Column:"), true))
                read_motion_block(in, s);
        }
    }
    sheet.commit_changes(QORMessage("xsheet/UndoImportMotionData"));
}

bool read_motion_file(const char* path, std::string& text) {
    text.clear();
    std::error_code ec;
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<std::size_t>(size) > kMaxFileBytes) return false;
    text.resize(static_cast<std::size_t>(size));
    file.read(text.data(), size);
    if (!file) text.clear();
    return static_cast<bool>(file);
}

namespace {

// The next path the requester gives, "" when none is left.
QORString next_selected_path(FileRequester& requester) {
    return requester.next_path() ? requester.current_path() : QORString();
}

}  // namespace

void import_motion_data(XSheet* sheet, XSheetWindow* window) {
    if (sheet == nullptr || sheet->read_only()) return;
    FileRequester requester(QORString("Open Motion Data"));
    const char* const types[] = {"motion", nullptr};
    if (!requester.choose_type_list(types)) return;
    const QORString path = next_selected_path(requester);
    if (path.is_empty()) return;
    std::string text;
    if (!read_motion_file(path.c_str(), text)) {
        alert(QORMessage("xsheet/MotionCantOpen"));
        return;
    }
    import_motion_text(*sheet, window, text);
}
