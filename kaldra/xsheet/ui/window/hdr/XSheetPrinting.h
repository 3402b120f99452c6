// The exposure-sheet window's print operation: the whole sheet, from its
// first frame and its left edge, cut into pages at row and column edges and
// printed one page per sheet of paper at one world unit to the point, each
// page labelled in the band at its bottom.
#pragma once
class QPrinter;
class XSheetView;

// Prints the sheet on the printer, then puts the view back as it was shown;
// false, with nothing printed, when the view is on no canvas, the canvas is
// printing already or the printer cannot be opened.
bool print_sheet(XSheetView& root, QPrinter& printer);
