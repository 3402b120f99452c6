/*
 * Turns a PanelLayout into C++ source text: macros for the ids, builder calls on an object named
 * l, and the calls that set sizes and resizing. Each writer collects its text in a ClassicText,
 * which hands it to the caller's stream when the writer returns. write_item chooses the call by
 * the item's kind, open_call writes the beginning the calls share, and c_string_literal quotes
 * names, labels and values.
 */
#include "LayoutCodeWriter.h"

#include <charconv>
#include <locale>
#include <ostream>
#include <sstream>

#include "LayoutItem.h"
#include "PanelLayout.h"

// Works byte by byte up to the terminating zero; null gives the same empty literal as an empty
// text.
std::string c_string_literal(const char* text) {
    std::string out = "\"";
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Plain char may be signed; a UTF-8 byte would then be negative, pass the test for less
        // than 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Three octal digits always end the escape, whatever follows.
                    out += '\\';
                    // Two bits, then three, then three: byte 27 gives 0, 3, 3 and is written as
                    // \033; 0x7f gives \177.
                    out += static_cast<char>('0' + ((c >> 6) & 7));
                    out += static_cast<char>('0' + ((c >> 3) & 7));
                    out += static_cast<char>('0' + (c & 7));
                } else {
                    out += static_cast<char>(c);  // UTF-8 bytes pass through
                }
        }
    }
    out += '"';
    return out;
}

std::string general_number(double value) {
    // Six significant digits with sign, point and exponent, such as -1.23457e-308, take 13
    // characters, so 32 are enough and the error code is not needed.
    char buf[32];
    // to_chars does not look at the locale. 12.5 stays 12.5, and 1234567 becomes 1.23457e+06.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

namespace {

std::string quoted(const QORString& s) { return c_string_literal(s.c_str()); }

// "l.add_<call>( N, "N"" — the opening every call shares.
std::ostream& open_call(std::ostream& out, const char* call, const LayoutItem& item) {
    // The name appears bare, as the macro from write_layout_defines, and then as a string. The
    // call stays open: the caller adds further arguments and the closing bracket.
    return out << "l." << call << "( " << item.name().c_str() << ", " << quoted(item.name());
}

// An item named kOk with the label Go gives l.add_button( kOk, "kOk","Go");
void write_labelled(std::ostream& out, const char* call, const LayoutItem& item) {
    open_call(out, call, item) << "," << quoted(item.label()) << ");\n";
}

void write_combo(std::ostream& out, const ComboItem& combo) {
    // The braces give each combo its own scope, so the array can be called strings every time.
    out << "{\n";
    if (combo.count() > 0) {
        out << "QORString strings[" << combo.count() << "];\n";
        for (int i = 0; i < combo.count(); ++i) out << "strings[" << i << "]= " << quoted(combo.values()[i]) << ";\n";
        open_call(out, "add_combo", combo) << "," << combo.count() << ",strings);\n";
    } else {
        // C++ has no arrays of length zero, so an empty combo passes NULL and declares none.
        open_call(out, "add_combo", combo) << ",0,NULL);\n";
    }
    out << "}\n";
}

// Centred has its own constants; an unknown mode is written as its number so
// that the call stays complete.
std::string mode_word(const char* prefix, int mode) {
    // The first letter of the prefix picks the direction: mode 1 is HCT_RIGHT with HCT_ and
    // VCT_BOTTOM with VCT_, while mode 7 is just 7.
    switch (mode) {
        case 0: return std::string(prefix) + (prefix[0] == 'H' ? "LEFT" : "TOP");
        case 1: return std::string(prefix) + (prefix[0] == 'H' ? "RIGHT" : "BOTTOM");
        case 2: return std::string(prefix) + "CENTRE";
        case 3: return std::string(prefix) + "FILL";
        default: return std::to_string(mode);
    }
}

// The text is put together in the classic locale: a caller's stream may carry
// one that groups digits ("1,001") or has another decimal mark.
class ClassicText {
public:
    explicit ClassicText(std::ostream& target) : target_(target) { text_.imbue(std::locale::classic()); }
    // The finished text goes over as one string, so the target's locale has no number to format.
    // The target has to outlive this object, and nothing reaches it earlier.
    ~ClassicText() { target_ << text_.str(); }
    ClassicText(const ClassicText&) = delete;
    ClassicText& operator=(const ClassicText&) = delete;
    std::ostream& stream() { return text_; }

private:
    std::ostream& target_;
    std::ostringstream text_;
};

// Declared ahead for write_item_code, which has to stand outside the unnamed namespace; the block
// that reopens it below defines this same function.
void write_item(const LayoutItem& item, std::ostream& out);

}  // namespace

void write_item_code(const LayoutItem& item, std::ostream& target) {
    ClassicText text(target);
    write_item(item, text.stream());
}

namespace {
void write_item(const LayoutItem& item, std::ostream& out) {
    // The casts below are unchecked and rely on kind() matching the item's class.
    switch (item.kind()) {
        case kButtonKind:
            write_labelled(out, static_cast<const ButtonItem&>(item).bitmap ? "add_bitmap_button" : "add_button", item);
            break;
        case kRadioButtonKind: {
            const auto& radio = static_cast<const RadioButtonItem&>(item);
            open_call(out, "add_radiobutton", item) << "," << quoted(item.label()) << ",";
            // The leader carries the size of its group; the other buttons carry the leader's id,
            // as a number, and their place in the group.
            if (radio.is_leader())
                out << radio.group_size << ");\n";
            else
                out << radio.leader_id << "," << radio.member << ");\n";
            break;
        }
        case kTickBoxKind: write_labelled(out, "add_tickbox", item); break;
        case kFrameKind: write_labelled(out, "add_frame", item); break;
        case kStaticTextKind: write_labelled(out, "add_static_text", item); break;
        case kEditKind:
            open_call(out, "add_edit_text", item) << "," << static_cast<const EditItem&>(item).edit_kind << ");\n";
            break;
        case kListKind:
            open_call(out, "add_list", item) << "," << (static_cast<const ListItem&>(item).single_select ? 1 : 0)
                                             << ");\n";
            break;
        case kComboKind: write_combo(out, static_cast<const ComboItem&>(item)); break;
        case kHScrollKind: open_call(out, "add_h_slider", item) << ");\n"; break;
        case kVScrollKind: open_call(out, "add_v_slider", item) << ");\n"; break;
        case kColorWellKind: open_call(out, "add_color_well", item) << ");\n"; break;
        case kCanvasKind: {
            const auto& canvas = static_cast<const CanvasItem&>(item);
            // The graphic canvas call takes the OpenGL flag as 1 or 0; the glyph canvas call has
            // no further argument.
            if (canvas.graphic)
                open_call(out, "add_graphic_canvas", item) << "," << (canvas.opengl ? 1 : 0) << ");\n";
            else
                open_call(out, "add_glyph_canvas", item) << ");\n";
            break;
        }
        // A kind not listed writes no builder call, though the defines and the geometry still have
        // a line for the item.
        default: break;
    }
}
}  // namespace

void write_layout_defines(const PanelLayout& layout, std::ostream& target) {
    ClassicText text(target);
    std::ostream& out = text.stream();
    for (int i = 0; i < layout.item_count(); ++i) {
        const LayoutItem* item = layout.item_at(i);
        out << "#define " << item->name().c_str() << "\t\t\t" << item->id() << "\n";
    }
}

void write_layout_items(const PanelLayout& layout, std::ostream& target) {
    ClassicText text(target);
    // Calls write_item and not write_item_code, so that the whole layout gathers in one buffer.
    for (int i = 0; i < layout.item_count(); ++i) write_item(*layout.item_at(i), text.stream());
}

void write_layout_geometry(const PanelLayout& layout, std::ostream& target) {
    ClassicText text(target);
    std::ostream& out = text.stream();
    out << "l.define_initial_size(" << general_number(layout.initial_size().x) << ","
        << general_number(layout.initial_size().y) << ");\n";
    for (int i = 0; i < layout.item_count(); ++i) {
        const LayoutItem* item = layout.item_at(i);
        const QORRectangle& r = item->rect();
        // Written without quotes, as the anchor's macro name; an item with no anchor gets -1.
        const QORString& anchor = item->anchor_name();
        // Corners become position and size: kOk at (10, 20)-(110, 45), without an anchor and with
        // both modes 0, gives l.add_resizing( kOk,10,20,100,25,-1,HCT_LEFT,VCT_TOP);
        out << "l.add_resizing( " << item->name().c_str() << "," << general_number(r.min_x()) << ","
            << general_number(r.min_y()) << "," << general_number(r.max_x() - r.min_x()) << ","
            << general_number(r.max_y() - r.min_y()) << "," << (anchor.is_empty() ? "-1" : anchor.c_str()) << ","
            << mode_word("HCT_", item->h_mode()) << "," << mode_word("VCT_", item->v_mode()) << ");\n";
    }
}
