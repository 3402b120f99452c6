// The controllers between a palette window and the palette editor's parts:
// the editing base (canvas, attribute editor, the current controller), the
// view controller that sets the canvas's display, and the window controller
// of one palette with its lookup table and name.
#pragma once
#include <memory>
#include <vector>

#include "QORString.h"

class PalPalette;
class PalTemplate;
class PalTemplateTable;
class PaletteEditLink;
class PaletteLookupTable;
class PaletteSwatchCanvas;
class PaletteWindow;
class QLabel;

class PaletteEditController {
public:
    PaletteEditController();
    // Clears the current controller when it is this one.
    virtual ~PaletteEditController();
    PaletteEditController(const PaletteEditController&) = delete;
    PaletteEditController& operator=(const PaletteEditController&) = delete;

    // The editing context works on this controller; the attribute editor
    // shows the canvas's selected attribute.
    virtual void activate();
    virtual void deactivate() {}
    virtual void show_palette(PalPalette* palette);
    virtual void attach_canvas(int first, int second);
    virtual const PaletteLookupTable* lookup_table() const = 0;
    virtual void canvas_value_changed(int value) = 0;
    void set_canvas_value(int value);
    virtual QORString palette_name() const = 0;
    virtual QORString accept_name(const QORString& name) const = 0;
    virtual void set_name(const QORString& name) = 0;
    std::vector<int> selected_attributes() const;
    void select_attributes(const std::vector<int>& indices);
    void set_canvas_flag(int flag);
    void select_all();
    void clear_selection();
    PalPalette* shown_palette() const;
    PalTemplate* shown_template() const;
    int selected_attribute() const;
    virtual void refresh();
    void set_window(PaletteWindow* window) { window_ = window; }
    virtual void bind(PaletteWindow* window, PaletteSwatchCanvas* canvas) = 0;
    int canvas_columns() const;
    void set_canvas_columns(int n);

    PaletteSwatchCanvas* canvas() const { return canvas_; }
    PaletteWindow* window() const { return window_; }
    // The attribute editor's stand-in: the selected attribute's slot and colour.
    void set_attribute_view(QLabel* view) { attribute_view_ = view; }

    static PaletteEditController* current();
    static void make_current(PaletteEditController* controller);

protected:
    void refresh_attribute_view();
    int handle_;
    PaletteSwatchCanvas* canvas_ = nullptr;
    QLabel* attribute_view_ = nullptr;
    PaletteWindow* window_ = nullptr;
};

class PaletteViewController : public PaletteEditController {
public:
    void attach_canvas(int first, int second) override;
    void canvas_value_changed(int) override {}
    void bind(PaletteWindow* window, PaletteSwatchCanvas* canvas) override;
};

class PaletteWindowController : public PaletteViewController {
public:
    explicit PaletteWindowController(PalPalette* palette);
    ~PaletteWindowController() override;

    void attach_canvas(int first, int second) override;
    const PaletteLookupTable* lookup_table() const override { return lookup_.get(); }
    QORString palette_name() const override;
    QORString accept_name(const QORString& name) const override { return name; }
    void set_name(const QORString& name) override;
    void refresh() override;

    PalPalette* palette() const { return palette_; }
    PaletteEditLink* link() const { return link_; }
    void set_link(PaletteEditLink* link) { link_ = link; }
    bool closing() const { return closing_; }
    void set_closing(bool on) { closing_ = on; }

private:
    PalPalette* palette_;
    std::unique_ptr<PalTemplateTable> templates_;
    std::unique_ptr<PaletteLookupTable> lookup_;
    PaletteEditLink* link_ = nullptr;  // the palette's recorder owns it
    bool closing_ = false;
    bool first_refresh_ = true;
    bool renaming_ = false;
};
