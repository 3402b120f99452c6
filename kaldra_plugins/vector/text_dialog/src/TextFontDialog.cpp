/*
 * Runs a modal form that collects a text, a font name and a size. The constructor builds the
 * controls and routes OK to confirm(). run_modal() then copies the text and size fields into the
 * controls, lists the fonts and runs the dialog. Answers come back through the same public fields,
 * which confirm() fills once the size has passed its check.
 */
#include "TextFontDialog.h"

#include <QString>
#include <algorithm>
#include <strings.h>

#include "DialogTemplate.h"
#include "PSFontFiles.h"

const DialogTemplate& TextFontDialog::dialog_template() {
    static const DialogTemplate t{kTemplate, "Text & Size", 186, 120,
                                  {{-1, DialogItemKind::kStatic, "Text:", 4, 6, 17, 8, 0},
                                   {kText, DialogItemKind::kEdit, "", 27, 5, 157, 13, 0},
                                   {-1, DialogItemKind::kStatic, "Font:", 4, 22, 17, 8, 0},
                                   {kFonts, DialogItemKind::kListBox, "", 27, 21, 157, 60, 0},
                                   {-1, DialogItemKind::kStatic, "Size:", 4, 85, 16, 8, 0},
                                   {kSize, DialogItemKind::kEdit, "", 27, 84, 40, 14, 0},
                                   {dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 75, 103, 50, 14, 0},
                                   {dialog_results::kCancel, DialogItemKind::kButton, "Cancel", 132, 103, 50, 14, 0}}};
    return t;
}

TextFontDialog::TextFontDialog(int kind) : font_kind(kind), dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    dialog_->setWindowTitle(QString::fromUtf8(dialog_template().title));
    dialog_->set_edit_integers(kSize);
    dialog_->set_item_action(dialog_results::kOK, [this] { confirm(); });
}

TextFontDialog::~TextFontDialog() = default;

void TextFontDialog::init_dialog() {
    dialog_->set_item_text(kText, text);
    dialog_->set_item_text(kSize, std::to_string(size));
    // The list is still empty when the controls are first read back, so the
    // preset font name gives way to the list's first entry.
    font_name.clear();
    QORStringQORStringDict& table = font_kind != 0 ? ps_truetype_font_table() : ps_type1_font_table();
    fonts_.clear();
    for (QORStringQORStringDict::Iterator it(table); it.more(); it.next()) fonts_.push_back(it.current()->key.c_str());
    // A sorted list box orders its entries without regard to case.
    std::sort(fonts_.begin(), fonts_.end(), [](const std::string& a, const std::string& b) {
        // Names that differ only in case fall back to byte order, which keeps the order definite.
        // "aaaFirst" comes before "AAB", though plain byte order would reverse them.
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    // Rows follow the order of fonts_, because confirm() uses the list's row as an index into it.
    for (const std::string& f : fonts_) dialog_->list_add(kFonts, f);
    dialog_->set_list_cursor(kFonts, 0);
    dialog_->focus_item(kText, true);
}

void TextFontDialog::confirm() {
    bool ok = false;
    const long long v = QString::fromStdString(dialog_->item_text(kSize)).toLongLong(&ok);
    // Parsing in 64 bits lets 3000000000 be read and then refused, not cut down to an int. Zero
    // and negative sizes pass. A refusal returns before any field is written and leaves the dialog
    // open.
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        dialog_->focus_item(kSize, true);
        return;
    }
    size = static_cast<int>(v);
    text = dialog_->item_text(kText);
    const int at = dialog_->list_cursor(kFonts);
    font_name = at >= 0 && at < static_cast<int>(fonts_.size()) ? fonts_[size_t(at)] : std::string();
    dialog_->done(dialog_results::kOK);
}

int TextFontDialog::run_modal() {
    init_dialog();
    return dialog_runner().run_modal(*dialog_);
}
