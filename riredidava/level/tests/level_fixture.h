// What the level tests share: drawings made by the provider for paths whose
// folder exists, alerts recorded instead of shown, a resolver that answers
// from a script, and a folder of their own.
#pragma once
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AlertHandler.h"
#include "DrawingObjectProvider.h"
#include "FileReferenceCollections.h"
#include "FileReplacementResolver.h"
#include "FileUtils.h"
#include "ObjectProvider.h"
#include "PalTemplateTable.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "TempFolder.h"
#include "RecordingAlerts.h"

inline void PrintTo(const QORString& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }

namespace level_test {

class Drawing : public ProvidedDrawing {
public:
    explicit Drawing(const QORString& path) : path_(path) {}
    ClassDescriptor* class_descriptor() const override { return QORObject::descriptor(); }
    void unload_layers() override {}
    bool can_unload_layers() const override { return false; }
    void set_provider_entry(ProviderEntry*) override {}
    QORString drawing_path() const override { return path_; }
    void add_reference_flags(int flags) override { flags_ |= flags; }
    const PalTemplateTable* model_table() const override { return models; }
    int width() const override { return 8; }
    int height() const override { return 8; }
    Vector2 alignment_origin() const override { return Vector2(0, 0); }
    double alignment_resolution() const override { return 60; }

    const PalTemplateTable* models = nullptr;
    int flags_ = 0;

private:
    QORString path_;
};

// A drawing for every path whose ".drw" folder exists.
inline ProvidedDrawing* make(const QORFileReference& ref, ChangeManager*) {
    const QORString key(drawing_key_for_path(ref.local_path()).bytes());
    if (!is_directory(key)) return nullptr;
    return new Drawing(key);
}

using ::RecordingAlerts;

// Answers each question with the next scripted path; "" with cancel for the
// end of the script or a null entry.
class ScriptedResolver : public FileReplacementResolver {
public:
    ScriptedResolver(std::deque<const char*> answers, std::vector<std::pair<std::string, std::string>>* asked)
        : answers_(std::move(answers)), asked_(asked) {}
    QORString replacement_for(const QORString& missing, const QORString& title, bool* cancelled) override {
        asked_->emplace_back(missing.c_str(), title.c_str());
        const char* a = answers_.empty() ? nullptr : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        *cancelled = a == nullptr;
        return QORString(a ? a : "");
    }

private:
    std::deque<const char*> answers_;
    std::vector<std::pair<std::string, std::string>>* asked_;
};

inline std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_drawing_maker(&make);
        current_alert_handler() = &alerts;
    }
    void TearDown() override {
        current_alert_handler() = nullptr;
        install_file_replacement_resolver(nullptr);
    }
    // A drawing folder in the test's folder; its path.
    QORString drawing(const std::string& leaf) const {
        std::filesystem::create_directories(folder.file(leaf + ".drw"));
        return QORString(folder.file(leaf + ".drw").c_str());
    }
    QORString path(const std::string& leaf) const { return QORString(folder.file(leaf).c_str()); }
    // A list attribute of references to the paths, walked in that order, saved on the owner.
    static void set_list(const QORString& owner, const QORString& key, const std::vector<QORString>& paths) {
        QORFileReference ref(owner, 0, false);
        QORFileReferenceList list;
        // Records are added at the head: the last added is the first walked.
        for (auto p = paths.rbegin(); p != paths.rend(); ++p)
            list.add(FileReferenceRecord(ref, QORFileReference(*p, 0, false), key));
        ref.set_referrers(key, &list);
        ASSERT_EQ(ref.save_side_data(), 0) << owner.c_str();
    }
    // As saved: the side data is read again from the owner's side file.
    static std::vector<std::string> list_paths(const QORString& owner, const QORString& key) {
        QORFileReference ref(owner, 0, false);
        ref.revert();
        std::unique_ptr<QORFileReferenceList> list(ref.referrers(key));
        std::vector<std::string> out;
        for (FileRefDictIter it(list.get()); it.more(); it.next()) out.push_back(it.value()->local_path().c_str());
        return out;
    }
    TempFolder folder;
    RecordingAlerts alerts;
};

}  // namespace level_test
