// Prints what a canvas shows onto one page of a printer: the canvas's device
// rectangle is scaled to fit the page's printable area, keeping its aspect,
// and the background and display graphics are drawn through the canvas's
// own painter.
#pragma once

class GraphicCanvas;
class QPrinter;

// False, with nothing printed, when the canvas has no area or the printer
// cannot be opened.
bool print_canvas(GraphicCanvas& canvas, QPrinter& printer);
