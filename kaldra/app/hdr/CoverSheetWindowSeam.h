// The cover-sheet window of a scene window set as the application shell sees
// it, made by the library that has the window.
#pragma once

class QORWindow;
class SceneWindowSet;

class CoverSheetWindowSeam {
public:
    virtual ~CoverSheetWindowSeam() = default;
    // The toolkit window that joins the set's layouts; null for none.
    virtual QORWindow* layout_window() const { return nullptr; }
    // Shown and brought to the front of the main frame.
    virtual void to_front() {}
};
using CoverSheetWindowMaker = CoverSheetWindowSeam* (*)(SceneWindowSet& set);
void set_cover_sheet_window_maker(CoverSheetWindowMaker maker);
