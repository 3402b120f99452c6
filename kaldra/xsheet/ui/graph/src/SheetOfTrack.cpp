/*
 * Finds a track's cover sheet and trim converter by walking from track to sheet to scene; a
 * missing step or another class on the way gives null.
 */
#include "SheetOfTrack.h"

#include "CoverSheet.h"
#include "QORScene.h"
#include "XSheet.h"

CoverSheet* cover_sheet_of(SubColumn* track) {
    auto* sheet = track != nullptr ? dynamic_cast<XSheet*>(track->xsheet()) : nullptr;
    auto* scene = sheet != nullptr ? dynamic_cast<QORScene*>(sheet->scene()) : nullptr;
    return scene != nullptr ? scene->cover_sheet() : nullptr;
}

TrimmedXSheetConverter* trims_of(SubColumn* track) {
    CoverSheet* cover = cover_sheet_of(track);
    return cover != nullptr ? cover->trimmed_sheet() : nullptr;
}
