// One registration variant of one drawing, as saving a registration into the
// drawings computes it: the file to write (the drawing's own for variant 0,
// a numbered copy for the others), the drawing's current registration and the
// computed one.
#pragma once
#include <memory>
#include <vector>

#include "QORFileReference.h"
#include "RegInfoArray.h"

class RegInfoUpdate {
public:
    // Takes the file; the computed array is copied with the file as its owner.
    // The current array is the drawing's (looked up through the provider id
    // registered for the file, none when there is no such id).
    RegInfoUpdate(QORFileReference* file, const RegInfoArray& computed, int drawing_index);
    RegInfoUpdate(const RegInfoUpdate&) = delete;
    RegInfoUpdate& operator=(const RegInfoUpdate&) = delete;
    ~RegInfoUpdate();

    // The path of variant v of the drawing at path: "+v" before its extension
    // (the path itself for v 0).
    static QORString variant_path(const QORString& path, int v);

    const QORFileReference& file() const { return *file_; }
    int drawing_id() const { return drawing_id_; }
    const RegInfoArray* current() const { return current_; }
    const RegInfoArray& computed() const { return *computed_; }
    int drawing_index() const { return drawing_index_; }

    bool differs() const;
    // Differs, and the drawing's fill member is on disk.
    bool differs_and_present() const;
    bool matches(const RegInfoArray& array) const;

private:
    std::unique_ptr<QORFileReference> file_;
    int drawing_id_ = -1;
    const RegInfoArray* current_ = nullptr;  // the drawing's
    std::unique_ptr<RegInfoArray> computed_;
    int drawing_index_;
};

using RegInfoUpdates = std::vector<std::unique_ptr<RegInfoUpdate>>;
