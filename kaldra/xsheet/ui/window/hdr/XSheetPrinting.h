// The exposure-sheet window's print operation: the whole sheet, from its
// first frame and its left edge, cut into pages at row and column edges and
// printed one page per sheet of paper at one world unit to the point, each
// page labelled in the band at its bottom.
#pragma once
#include "XSheetPageGrid.h"

class QPrinter;
class XSheetView;

// The pages of the root's laid-out sheet for pages of the size in world
// units: rows of pages down the sheet, each holding whole rows; pages across
// it, each holding whole columns (a column wider than a page is cut).
XSheetPageGrid make_page_grid(XSheetView& root, double page_width, double page_height);

// Prints the sheet on the printer, then puts the view back as it was shown;
// false, with nothing printed, when the view is on no canvas, the canvas is
// printing already or the printer cannot be opened.
bool print_sheet(XSheetView& root, QPrinter& printer);
