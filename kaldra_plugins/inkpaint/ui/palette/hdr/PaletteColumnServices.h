// What the palette column's model asks of the user interface, as the program
// gives it: palette windows opened, raised and closed for repository entries,
// a key cell's palette chosen as an undo step, the inspector refreshed, and
// the exposure sheet lengthened for new keys.
#pragma once
#include <vector>

#include "ColumnUIServices.h"

class QORMessage;

class PaletteColumnServices : public ColumnUIServices {
public:
    bool open_palette_window(KaldraPalette& entry, PalPalette* palette, const QORFileReference* model, KeyCell* context,
                             int index) override;
    void close_palette_window(KaldraPalette& entry) override;
    bool raise_palette_window(KaldraPalette& entry) override;
    // 0 Delete, 1 Promote, 2 Cancel.
    int ask_promote_or_delete(const QORMessage& message);
    void set_new_palette(KeyCell& key, int model, int index) override;
    void refresh_column_views(SubColumn& column) override;
    // Shows and brings up the program's Properties window.
    void show_panel();
    bool lengthen_sheet(SubColumn& column, int frames) override;
    // The value goes to the column's view, which redraws.
    void forward_column_request(QORObject* object, int value);

    // Closes every window still open (the interface goes before the scenes).
    void close_all();

    // Installed once for the process.
    static PaletteColumnServices& instance();

private:
    std::vector<KaldraPalette*> open_;  // the entries whose window is open
};
