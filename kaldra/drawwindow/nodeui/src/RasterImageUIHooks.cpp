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

bool accepted_extension(const std::filesystem::path& leaf, const QORStringSet& extensions) {
    const std::string ext = leaf.extension().string();
    return ext.size() > 1 && extensions.contains(ext.c_str() + 1);
}

}  // namespace

void RasterImageUIHooks::expand_sequence_folder(const std::filesystem::path& folder, const QORStringSet& extensions,
                                                std::vector<QORString>& out) {
    std::error_code ec;
    // A symbolic link is not followed, to a folder or anywhere else.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return;
    std::filesystem::directory_iterator it(folder, ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::filesystem::path leaf = entry.path().filename();
        if (!accepted_extension(leaf, extensions)) continue;
        std::error_code type_error;
        const std::filesystem::file_status status = entry.symlink_status(type_error);
        const QORString path((folder / leaf).string().c_str());
        if (type_error) {
            report_invalid(path);
            continue;
        }
        if (std::filesystem::is_regular_file(status)) out.push_back(path);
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
    const bool one = image_count == 1;
    const QORMessage count = one ? QORMessage("kalimage/OneImageIs")
                                 : QORMessage("kalimage/ImagesAre", std::to_string(image_count).c_str());
    return QORMessage("kalimage/LongDope", count.text, std::to_string(needed_length).c_str(),
                      QORMessage(one ? "kalimage/NoPlural" : "kalimage/Plural").text);
}

void RasterImageUIHooks::offer_lengthen(XSheet& sheet, int needed_length, int image_count) {
    const int answer = alert_choice3(lengthen_question(needed_length, image_count), QORMessage("kalimage/LoadImages"),
                                     QORMessage("kalimage/Lengthen"), QORMessage("kalimage/DopeOnes"));
    if (answer != 1 || sheet.read_only() || needed_length <= sheet.frame_count()) return;
    auto* scene = dynamic_cast<QORScene*>(sheet.scene());
    auto* change = new SceneLengthUndo(&sheet, scene != nullptr ? scene->cover_sheet() : nullptr, needed_length);
    change->toggle();
    sheet.add_change(change);
}
