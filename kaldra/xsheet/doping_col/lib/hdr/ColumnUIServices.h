// How the column model reaches the user interface it has none of: one object
// that the plug-in's interface half installs for the process (tests install
// their own). Without it the column model skips these calls.
#pragma once

class KaldraPalette;
class KeyCell;
class PalPalette;
class QORFileReference;
class QORObject;

class ColumnUIServices {
public:
    virtual ~ColumnUIServices() = default;
    // Opens a window editing the entry's palette and records it in the entry;
    // answers the window's raise.
    virtual bool open_palette_window(KaldraPalette& entry, PalPalette* palette, const QORFileReference* model,
                                     KeyCell* context, int index) = 0;
    // Closes the entry's window and clears it in the entry.
    virtual void close_palette_window(KaldraPalette& entry) = 0;
    virtual bool raise_palette_window(KaldraPalette& entry) = 0;

    // The installed services (not owned), or null.
    static ColumnUIServices* installed();
    static void install(ColumnUIServices* services);
};
