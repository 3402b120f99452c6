// A sheet with an undo history and sound columns of WAV files written for
// the test, each shown by a sound column view on a test canvas.
#pragma once
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "QORLinkedList.h"
#include "SoundSubColumn.h"
#include "SoundSubColumnView.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "TestCanvas.h"
#include "XSheet.h"

namespace soundtest {

inline std::map<const XSheet*, CoverSheet*>& covers() {
    static std::map<const XSheet*, CoverSheet*> m;
    return m;
}

// A sheet at a frame rate: none, or first one sound column (view: its view).
struct ViewScene {
    explicit ViewScene(int fps) {
        FrameNumberSubColumn::set_cover_sheet_lookup([](const XSheet& s) -> const CoverSheet* {
            auto it = covers().find(&s);
            return it != covers().end() ? it->second : nullptr;
        });
        cover.set_frame_rate(fps);
        covers()[&sheet] = &cover;
        sheet.set_recorder(&recorder);
    }
    ViewScene(const WavShape& shape, const std::string& phonemes = "", int fps = 24) : ViewScene(fps) {
        sound = add(shape, phonemes);
        view = views.back().get();
    }
    // A new column of the sound (with its phoneme file when given) and its view.
    SoundSubColumn* add(const WavShape& shape, const std::string& phonemes = "") {
        const std::string leaf = "voice" + std::to_string(views.size());
        auto* column = new Column();
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        auto* s = new SoundSubColumn(QORString(dir.write(leaf + ".wav", wav(shape)).c_str()));
        column->add_sub_column(s, nullptr);
        if (!phonemes.empty() && s->track() != nullptr) {
            dir.write(leaf + ".phn", phonemes);
            s->track()->set_phoneme_file_name(QORString((leaf + ".phn").c_str()));
        }
        views.push_back(std::make_unique<SoundSubColumnView>(s));
        views.back()->set_canvas(&canvas);
        return s;
    }
    std::vector<SoundSubColumnView*> view_list() const {
        std::vector<SoundSubColumnView*> out;
        for (const auto& v : views) out.push_back(v.get());
        return out;
    }
    ~ViewScene() {
        views.clear();
        sheet.set_recorder(nullptr);
        covers().erase(&sheet);
    }
    SoundTrack& track() { return *sound->track(); }
    std::vector<std::string> mark_list() {
        std::vector<std::string> out;
        for (QORLinkOb* l = track().phonemes()->head(); l != nullptr; l = l->next()) {
            auto* m = static_cast<PhonemeMark*>(l->object());
            out.push_back(std::string(m->name().c_str()) + "@" + std::to_string(int(std::lround(m->start() * 1000))));
        }
        return out;
    }

    TempFolder dir;
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    XSheet sheet;
    CoverSheet cover;
    SoundSubColumn* sound = nullptr;
    TestCanvas canvas{400, 2000};
    SoundSubColumnView* view = nullptr;
    std::vector<std::unique_ptr<SoundSubColumnView>> views;
};

}  // namespace soundtest
