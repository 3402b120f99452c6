// Writes a panel layout as the builder calls that rebuild it: the id macros,
// one call per item and the geometry, for a developer to paste into the
// panel's describing routine. Numbers are written in the C locale; names,
// labels and values are quoted as C string literals.
#pragma once
#include <iosfwd>
#include <string>

class LayoutItem;
class PanelLayout;

// "#define NAME\t\t\tID" per item, in list order.
void write_layout_defines(const PanelLayout& layout, std::ostream& out);
// One builder call (a block for a combo) per item, in list order.
void write_layout_items(const PanelLayout& layout, std::ostream& out);
// The initial size, then one add_resizing call per item.
void write_layout_geometry(const PanelLayout& layout, std::ostream& out);
// The builder call of one item.
void write_item_code(const LayoutItem& item, std::ostream& out);

// The text as a C string literal, quotes included.
std::string c_string_literal(const char* text);
// The number as printf's "%g" writes it in the C locale.
std::string general_number(double value);
