// The modal "Text & Size" dialog (template 350): a text, a font chosen from a
// sorted list of PostScript names, and a whole-number size.
#pragma once
#include <memory>
#include <string>
#include <vector>

class RealisedDialog;
struct DialogTemplate;

class TextFontDialog {
public:
    static constexpr int kTemplate = 350, kText = 1001, kSize = 1002, kFonts = 1003;
    // The font kind: nonzero lists the TrueType names, 0 the Type 1 names.
    explicit TextFontDialog(int font_kind);
    ~TextFontDialog();
    TextFontDialog(const TextFontDialog&) = delete;
    TextFontDialog& operator=(const TextFontDialog&) = delete;

    // Fills the controls and runs the dialog; its result (1 for OK).
    int run_modal();
    // Loads the list from the font table of the kind, sorted, the first selected.
    void init_dialog();

    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();

    std::string text;
    std::string font_name = "Helvetica-Bold";
    int size = 24;
    int font_kind = 0;

private:
    // OK's check: the size must be a whole number; the controls are read back.
    void confirm();
    std::unique_ptr<RealisedDialog> dialog_;
    std::vector<std::string> fonts_;
};
