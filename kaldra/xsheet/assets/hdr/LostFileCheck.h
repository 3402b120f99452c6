// The file locator of one scene load: finds lost files through the folder
// substitutions the user's earlier answers recorded, skips folders the user
// gave up, asks the user about the rest (in the application's subclass), and
// lets a plug-in's checker find or refuse files.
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
    // The user's answer for a lost file: the path chosen, or "" to give it up.
    // The application's subclass asks; the base has no one to ask.
    virtual QORString ask_user(const QORString& path, const QORString& prompt);

    // Records that files under the old folder are now under the new one, when
    // both paths name the same file.
    void add_substitution(const QORString& old_path, const QORString& new_path);
    // Gives up the folder of path: its lost files are not asked for again.
    void add_skipped_folder(const QORString& path);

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
    std::vector<FolderSubstitution> substitutions_;
    std::vector<QORString> skipped_folders_;
};
