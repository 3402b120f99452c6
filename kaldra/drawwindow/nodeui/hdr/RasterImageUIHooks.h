// The raster image node's two interactive steps, installed as the node's
// chooser for the process: the "Import Image" requester (".seq" folders
// expanded, unreadable files reported and dropped) and the question whether
// to lengthen the scene for images numbered past its end.
#pragma once
#include <filesystem>
#include <vector>

#include "QORString.h"
#include "RasterImageChooser.h"

class QORStringSet;
class XSheet;

class RasterImageUIHooks : public RasterImageChooser {
public:
    // The readable images among the names chosen in "Import Image"; empty when
    // nothing was chosen, the requester was cancelled or none could be read.
    // The flag is the node's and is not read here.
    std::vector<QORString> choose_images(const QORStringSet& extensions, bool flag);
    std::vector<QORString> choose_files(const QORStringSet& extensions, bool several) override {
        return choose_images(extensions, several);
    }
    // Asks "kalimage/LongDope" whether to lengthen the sheet to needed_length
    // frames for image_count images past its end; "Lengthen" does so as a
    // change of the sheet's recorder, which the node's creator commits.
    void offer_lengthen(XSheet& sheet, int needed_length, int image_count) override;

    // The chosen names with each ".seq" folder replaced by its files of an
    // accepted extension, then kept only when they open as images; each one
    // that does not gives one "kalimage/InvalidFile" alert.
    static std::vector<QORString> expand_and_check(const std::vector<QORString>& chosen, const QORStringSet& extensions);
    // The regular files directly in the folder whose extension (without its
    // dot) is accepted, in the file system's order, added to out; a name that
    // is no folder, or a symbolic link, adds nothing. Entries whose type
    // cannot be read are reported as "kalimage/InvalidFile".
    static void expand_sequence_folder(const std::filesystem::path& folder, const QORStringSet& extensions,
                                       std::vector<QORString>& out);
    // "kalimage/LongDope" for the length and image count.
    static QORMessage lengthen_question(int needed_length, int image_count);
};
