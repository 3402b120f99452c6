// Prints a scene-graph window's graph page by page on its page grid: each
// page's world area fills the sheet inside the margins, with the page's
// caption in the band below it and crop marks at its corners.
#pragma once

class QPrinter;
class SceneGraphWindow;

// Sets the printer to A4 upright over the whole sheet and prints every page
// of the grid, one sheet each. False, nothing printed, without a graph or
// when the printer cannot be opened.
bool print_page_grid(SceneGraphWindow& window, QPrinter& printer);
