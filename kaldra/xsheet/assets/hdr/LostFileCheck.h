// The file locator of one scene load: finds lost files through the folder
// substitutions and the files the user's earlier answers gave, skips folders
// the user gave up, asks the user about the rest (in the application's
// subclass), stops the load when the user asks, and lets a plug-in's checker
// find or refuse files.
#pragma once
#include <memory>
#include <vector>

#include "FileChecker.h"
#include "FileLocator.h"

class LostFileCheck : public FileLocator {
public:
    // The checker of the last registered FileCheckerDescriptor, else the default.
    LostFileCheck();
    ~LostFileCheck() override;
    LostFileCheck(const LostFileCheck&) = delete;
    LostFileCheck& operator=(const LostFileCheck&) = delete;

    QORString locate(const QORString& path, const QORString& prompt, bool* skipped) override;
    QORString check(const QORString& path, const QORString& prompt, bool* skipped) override;
    bool replaced_any() override { return replaced_; }
    bool stop_requested() override { return stopped_; }
    // The user's answer for a lost file: the path chosen, or "" to give it up.
    // The application's subclass asks; the base has no one to ask.
    virtual QORString ask_user(const QORString& path, const QORString& prompt);

    // Records that files under the old folder are now under the new one, when
    // both paths name the same file.
    void add_substitution(const QORString& old_path, const QORString& new_path);
    // Gives up the folder of path: its lost files are not asked for again.
    void add_skipped_folder(const QORString& path);
    // The user stopped the load: this and every later lost file is given up
    // without a question.
    void stop_load() { stopped_ = true; }

    struct FolderSubstitution {
        QORString old_prefix;
        QORString new_prefix;
    };
    const std::vector<FolderSubstitution>& substitutions() const { return substitutions_; }
    const std::vector<QORString>& skipped_folders() const { return skipped_folders_; }
    FileChecker* checker() const { return checker_.get(); }

private:
    std::unique_ptr<FileChecker> checker_;
    bool replaced_ = false;
    bool stopped_ = false;
    std::vector<FolderSubstitution> substitutions_;
    // Each lost path the user located and its answer; files under a located
    // folder follow it.
    std::vector<FolderSubstitution> located_;
    std::vector<QORString> skipped_folders_;
};
