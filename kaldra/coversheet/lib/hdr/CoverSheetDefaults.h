// The values a new cover sheet starts from, kept per user in "Default.covsht"
// in the "Kaldra" folder of the preferences folder.
#pragma once
#include <array>

#include "QORObject.h"
#include "QORString.h"

class QORIStream;

class CoverSheetDefaults : public QORObject {
    QOR_DECLARE_CLASS(CoverSheetDefaults)
public:
    static constexpr int kTextCount = 12;
    // The cover-sheet texts that the defaults carry, in their stored order.
    static constexpr std::array<int, kTextCount> kTextIndices = {0, 1, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};

    // The built-in defaults.
    CoverSheetDefaults() = default;
    CoverSheetDefaults(const CoverSheetDefaults&) = default;
    CoverSheetDefaults& operator=(const CoverSheetDefaults&) = default;
    explicit CoverSheetDefaults(QORIStream& in);
    void storer(QOROStream& out) const override;

    // The defaults loaded from the file on the first call, else the built-in ones.
    static CoverSheetDefaults& instance();
    // The root object of an opened defaults stream; null when the stream failed,
    // is too old or holds anything else.
    static CoverSheetDefaults* read_root(QORIStream& in);
    // Writes the file; false when it could not be written (the old file stays).
    bool save() const;
    // The defaults file; with create the folders are made first.
    static QORString file_path(bool create);

    std::array<QORString, kTextCount> texts;
    int frame_count = 50;
    int length_unit = 1;
    int frame_rate = 24;
    int camera_type = 2;
    double camera_ratio = 1.3333333333333333;
    int field_chart_type = 1;
    int chart_units = 0;
    double field_chart_ratio = 1.3714285714285714;
    int field_size = 12;
    double apeg_offset = 5000.0;
};
