// The scene settings a track's windows show it with: the cover sheet of the
// scene whose sheet holds the track, and its trimmed frame numbering.
#pragma once

class CoverSheet;
class SubColumn;
class TrimmedXSheetConverter;

// Null when the track is in no scene's sheet or the scene has no cover sheet.
CoverSheet* cover_sheet_of(SubColumn* track);
TrimmedXSheetConverter* trims_of(SubColumn* track);
