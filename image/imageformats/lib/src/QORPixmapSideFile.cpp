// The image side file (".ali"): keywords that override the image file's
// resolution, aspect ratio and origin and ask for extra processing.
#include <sys/stat.h>

#include "FileScanner.h"
#include "QORPixmapReader.h"
#include "Vector.h"

namespace {
// Reads "= number". On failure the error is reported and the line skipped.
bool read_assigned_value(FileScanner& in, double& value) {
    QORString word;
    in.read_word(word);
    if (word != "=") {
        in.report_error("Missing '='");
        in.skip_line();
        return false;
    }
    if (!in.read_double(value)) {
        in.report_error("Error reading value");
        in.skip_line();
        return false;
    }
    return true;
}

// A resolution or aspect ratio must be positive: 0 would make the extent infinite.
bool read_positive_value(FileScanner& in, double& value) {
    double v = 0.0;
    if (!read_assigned_value(in, v)) return false;
    if (!(v > 0.0)) {
        in.report_error("Error reading value");
        in.skip_line();
        return false;
    }
    value = v;
    return true;
}

// Only a regular file can be a side file: opening a FIFO of that name would
// block the reader.
bool is_regular_file(const QORString& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void QORPixmapReader::read_side_file(const QORString& image_file_name, QORPixmap* pixmap) {
    if (pixmap == nullptr) return;
    QORString name(image_file_name);
    name.replace_extension(".ali");
    if (!is_regular_file(name)) return;
    FileScanner in(name);
    if (!in.is_open()) return;

    double dpi = pixmap->dpi();
    double aspect = pixmap->pixel_aspect_ratio();
    bool geometry_given = false;
    double x = 0.0;
    double y = 0.0;
    bool origin_given = false;
    bool no_noise_given = false;

    for (;;) {
        QORString word;
        in.read_word(word);
        if (word.is_empty()) break;
        if (word.equals_ignore_case("DPI")) {
            if (read_positive_value(in, dpi)) geometry_given = true;
        } else if (word.equals_ignore_case("PAR")) {
            if (read_positive_value(in, aspect)) geometry_given = true;
        } else if (word.equals_ignore_case("Origin")) {
            double ox = 0.0;
            if (!read_assigned_value(in, ox)) continue;
            QORString comma;
            in.read_word(comma);
            if (comma != ",") {
                in.report_error("Missing ','");
                in.skip_line();
                continue;
            }
            double oy = 0.0;
            if (!in.read_double(oy)) {
                in.report_error("Failed to read value");
                in.skip_line();
                continue;
            }
            x = ox;
            y = oy;
            origin_given = true;
        } else if (word.equals_ignore_case("PremultiplyNeeded")) {
            premultiply_needed_ = true;
        } else if (word.equals_ignore_case("Gamma")) {
            double g = gamma_;
            gamma_given_ = read_assigned_value(in, g);
            if (gamma_given_) gamma_ = g;
        } else if (word.equals_ignore_case("NoNoise")) {
            no_noise_given = true;
        } else {
            const QORString message = QORString("Unknown keyword '") + word + "'";
            in.report_error(message.c_str());
            in.skip_line();
        }
    }

    if (geometry_given) pixmap->set_dpi_and_aspect(dpi, aspect);
    if (origin_given) pixmap->set_origin(Vector2(x, y));
    if (no_noise_given) pixmap->set_no_noise(true);
}
