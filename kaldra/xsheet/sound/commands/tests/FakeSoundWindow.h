// Fakes of the exposure-sheet window and the drawing column for the sound
// commands: a real sheet, key cells kept as frame -> (drawing, held), and a
// log of the edits and undo steps.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Column.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "LipSyncColumn.h"
#include "QORAssetManager.h"
#include "RasterSeqSubColumn.h"
#include "QORMessage.h"
#include "HeaderOStream.h"
#include "SoundCommandWindow.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "XSheet.h"

// Stand in for the window and the drawing column, so that the sound commands run without a
// display. The column keeps its keys in a map and counts edits; the window owns a real sheet,
// returns preset answers for the requester and the dialog, and logs commits and selections.
// FakeScenes links each window's sheet to its assets and cover sheet, which the sub-column classes
// find through lookups installed by the window's constructor. make_sound_folder writes a sound
// folder to disk for loading.
struct FakeLipSyncColumn : LipSyncColumn {
    // One drawing name for each phoneme group, in group order from 0: A for group 0, B for group 1
    // and so on.
    QORString text = QORString("A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^");
    int frames = 100;
    std::map<int, std::pair<std::string, int>> keys;
    int edits = 0;

    QORString mapping_text() const override { return text; }
    int frame_count() const override { return frames; }
    std::vector<int> key_frames() const override {
        // The map is sorted by frame, so the list is ascending, as the Keys range of the dope
        // command needs.
        std::vector<int> out;
        for (const auto& k : keys) out.push_back(k.first);
        return out;
    }
    void remove_key(int frame) override {
        keys.erase(frame);
        // Counts the call even when no key was on the frame.
        ++edits;
    }
    void set_key_drawing(int frame, const QORString& drawing, int held) override {
        // Replaces a key already on the frame, so a later write to the same frame wins.
        keys[frame] = {drawing.c_str(), held};
        ++edits;
    }
    // "frame:drawing" for each key, in order.
    std::string layout() const {
        // Keys A on 1 and B on 7 give "1:A 7:B"; the held flags are left out.
        std::string s;
        for (const auto& k : keys) s += (s.empty() ? "" : " ") + std::to_string(k.first) + ":" + k.second.first;
        return s;
    }
};

// The sound assets and cover sheet of each fake window's sheet.
struct FakeScenes {
    // Keyed by the sheet's address, so an entry must not outlive its window.
    std::map<const XSheet*, std::pair<QORAssetManager*, CoverSheet*>> of;
    static FakeScenes& get() {
        static FakeScenes s;
        return s;
    }
};

struct FakeSoundWindow : SoundCommandWindow {
    FakeSoundWindow() {
        // The lookups are shared by all windows and capture nothing; they find the right window's
        // objects through FakeScenes and give null for a sheet that is not entered.
        RasterSeqSubColumn::set_asset_manager_lookup([](const XSheet& s) -> QORAssetManager* {
            auto it = FakeScenes::get().of.find(&s);
            return it != FakeScenes::get().of.end() ? it->second.first : nullptr;
        });
        FrameNumberSubColumn::set_cover_sheet_lookup([](const XSheet& s) -> const CoverSheet* {
            auto it = FakeScenes::get().of.find(&s);
            return it != FakeScenes::get().of.end() ? it->second.second : nullptr;
        });
        // Matches the default of fps below. The two are separate: changing fps does not change the
        // cover sheet.
        cover.set_frame_rate(24);
        FakeScenes::get().of[&xsheet] = {&assets, &cover};
    }
    // Runs before the members are destroyed, so the lookups cannot reach dead assets or match a
    // new sheet at the same address.
    ~FakeSoundWindow() override { FakeScenes::get().of.erase(&xsheet); }

    XSheet xsheet;
    CoverSheet cover;
    QORAssetManager assets;
    double fps = 24;
    int head = 0, tail = 0;
    // Left null, the dope command refuses at its first check.
    FakeLipSyncColumn* selected = nullptr;
    std::vector<QORString> files;
    bool dialog_ok = true;
    int dialog_runs = 0;
    // The choice as the command prepared it, copied before the picks are put in.
    SoundtrackChoice seen;
    int pick_from = 0, pick_to = 0;  // trimmed; 0 keeps the dialog's
    std::vector<std::string> commits;
    std::vector<Column*> selected_columns;

    XSheet* sheet() override { return &xsheet; }
    double frames_per_second() override { return fps; }
    int trim_start() override { return head; }
    int trim_end() override { return tail; }
    LipSyncColumn* selected_column() override { return selected; }
    std::vector<QORString> choose_sound_files() override { return files; }
    // Finds nothing, which makes load_sound use the chosen path itself.
    QORString find_in_search_path(const QORString&) override { return QORString(""); }
    void add_column(Column* column) override { xsheet.add_column(column, nullptr); }
    void add_sub_column(Column* column, SubColumn* track) override { column->add_sub_column(track, nullptr); }
    // Empties the log too, so after loading several files only the last column is left in it.
    void clear_selection() override { selected_columns.clear(); }
    void select_column(Column* column) override { selected_columns.push_back(column); }
    bool choose_soundtrack(SoundtrackChoice& choice) override {
        ++dialog_runs;
        seen = choice;
        if (pick_from > 0) choice.from = pick_from;
        if (pick_to > 0) choice.to = pick_to;
        return dialog_ok;
    }
    bool commit_changes(const QORMessage& name) override {
        // Logged as text, so a test can compare the undo steps by name and order.
        commits.push_back(name.text.c_str());
        xsheet.commit_changes(name);  // a step of the sheet's recorder when it has one
        return true;
    }
};

// A ".sndtrk" folder holding a WAV of the length, the phoneme text and the offset.
inline std::string make_sound_folder(const std::string& dir, const std::string& leaf, double seconds,
                                     const std::string& phonemes, float offset = 0.0f) {
    const std::string folder = dir + "/" + leaf + ".sndtrk";
    std::filesystem::create_directory(folder);
    soundtest::WavShape w;
    w.channels = 1;
    w.rate = 8000;
    w.bits = 16;
    // One value per sample at 8000 a second: 0.5 s gives 4000 samples.
    w.data = soundtest::dc(static_cast<int>(seconds * 8000), 1, 16, 500);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // SoundTrack below is built on it.
    std::ofstream(folder + "/" + leaf + ".wav", std::ios::binary) << soundtest::wav(w);
    std::ofstream(folder + "/" + leaf + ".phn") << phonemes;
    SoundTrack t((folder + "/" + leaf + ".wav").c_str());
    t.set_offset(offset);
    // Only the leaf name is stored; apply_phoneme_breakdown puts the track's folder in front of
    // it.
    t.set_phoneme_file_name(QORString((leaf + ".phn").c_str()));
    QOROFileStream out((folder + "/SoundTrack.contents").c_str());
    out << static_cast<const QORObject*>(&t);
    // Closed before returning, so that a caller can load the folder at once.
    out.close();
    return folder;
}
