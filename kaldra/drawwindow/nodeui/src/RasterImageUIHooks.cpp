/*
 * Lets the user choose images and decide whether the scene grows to hold them. Chosen names go
 * from the requester through expand_and_check, which opens up ".seq" folders and then tests the
 * resulting files, reporting those that cannot be read. Lengthening is a separate step that asks
 * first and then records an undoable change on the sheet.
 */
#include "RasterImageUIHooks.h"

#include <string>
#include <system_error>

#include "AlertHandler.h"
#include "Change.h"
#include "CoverSheet.h"
#include "FileRequester.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "RasterKeyCellInspector.h"
#include "SceneLengthUndo.h"
#include "XSheet.h"

namespace {

void report_invalid(const QORString& name) {
    // The name is a parameter, never part of the format.
    alert(QORMessage("kalimage/InvalidFile", name));
}

// The extension of the path's last component without its dot, as
// std::filesystem::path::extension has it ("" for ".name" alone); null for none.
const char* leaf_extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // The dot must lie inside the last component and have text after it: "/x/img.tga" gives "tga",
    // while "/x/.seq", "/x/img." and "a.b/c" give null.
    if (dot == std::string::npos || dot <= leaf || dot + 1 >= path.size()) return nullptr;
    // The result points into the caller's string and is valid while that string lives unchanged.
    return path.c_str() + dot + 1;
}

}  // namespace

void RasterImageUIHooks::expand_sequence_folder(const std::filesystem::path& folder, const QORStringSet& extensions,
                                                std::vector<QORString>& out) {
    std::error_code ec;
    // A symbolic link is not followed, to a folder or anywhere else.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return;
    std::filesystem::directory_iterator it(folder, ec);
    // A failed open or step sets ec and ends the loop without an exception; files already added
    // stay in out.
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // The iterator joins the folder and the entry's name as a path.
        const std::string& path = it->path().native();
        const char* ext = leaf_extension(path);
        // Names are filtered before the type is looked up, so an entry with another extension
        // raises no alert.
        if (ext == nullptr || !extensions.contains(ext)) continue;
        std::error_code type_error;
        // This describes a link itself and not its target, so a linked image is not a regular file
        // and is left out without an alert.
        const std::filesystem::file_status status = it->symlink_status(type_error);
        if (type_error) {
            report_invalid(QORString(path.c_str()));
            continue;
        }
        if (std::filesystem::is_regular_file(status)) out.emplace_back(path.c_str());
    }
}

std::vector<QORString> RasterImageUIHooks::expand_and_check(const std::vector<QORString>& chosen,
                                                            const QORStringSet& extensions) {
    std::vector<QORString> candidates;
    for (const QORString& name : chosen) {
        if (name.extension() == QORString(".seq"))
            expand_sequence_folder(std::filesystem::path(name.c_str()), extensions, candidates);
        else
            candidates.push_back(name);
    }
    std::vector<QORString> images;
    // Files from folders and files chosen directly take the same test, and the order of choice is
    // kept.
    for (const QORString& c : candidates) {
        if (image_file_readable(c))
            images.push_back(c);
        else
            report_invalid(c);
    }
    return images;
}

std::vector<QORString> RasterImageUIHooks::choose_images(const QORStringSet& extensions, bool /*flag*/) {
    FileRequester requester(QORString("Import Image"));
    const std::unique_ptr<QORStringSet> chosen = requester.selected_paths(extensions, true);
    if (chosen == nullptr || chosen->count() == 0) return {};
    std::vector<QORString> names;
    names.reserve(static_cast<std::size_t>(chosen->count()));
    for (int i = 0; i < chosen->count(); ++i) names.emplace_back(chosen->at(i));
    return expand_and_check(names, extensions);
}

QORMessage RasterImageUIHooks::lengthen_question(int needed_length, int image_count) {
    // One image takes the "OneImageIs" and "NoPlural" texts; three take "ImagesAre" with "3", and
    // "Plural".
    const bool one = image_count == 1;
    const QORMessage count = one ? QORMessage("kalimage/OneImageIs")
                                 : QORMessage("kalimage/ImagesAre", std::to_string(image_count).c_str());
    return QORMessage("kalimage/LongDope", count.text, std::to_string(needed_length).c_str(),
                      QORMessage(one ? "kalimage/NoPlural" : "kalimage/Plural").text);
}

void RasterImageUIHooks::offer_lengthen(XSheet& sheet, int needed_length, int image_count) {
    const int answer = alert_choice3(lengthen_question(needed_length, image_count), QORMessage("kalimage/LoadImages"),
                                     QORMessage("kalimage/Lengthen"), QORMessage("kalimage/DopeOnes"));
    // Answer 1 is "Lengthen". The sheet is never shortened here: with 100 frames, a needed length
    // of 100 or less changes nothing.
    if (answer != 1 || sheet.read_only() || needed_length <= sheet.frame_count()) return;
    auto* scene = dynamic_cast<QORScene*>(sheet.scene());
    // A sheet whose scene is not a QORScene is still lengthened, with a null cover sheet.
    auto* change = new SceneLengthUndo(&sheet, scene != nullptr ? scene->cover_sheet() : nullptr, needed_length);
    // The change is carried out first and then handed to the sheet for undo.
    change->toggle();
    sheet.add_change(change);
}
