// The palette column's inspector pages: the column page (dialog 320) sets the
// colour interpolation method of the selected palette columns; the key-cell
// page (dialog 329) lists the key cell's models and their palettes, chooses
// the key's palette for a model, and edits, duplicates and deletes palettes.
// Each back-end is one per program and owns its page.
#pragma once
#include <QWidget>
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "QORString.h"
#include "SubColumnInspector.h"

// Declares two pairs of classes, each a Qt widget holding the controls and a back-end that derives
// from both an inspector base and InspectorPage. The back-end owns its widget, and the widget
// keeps a reference back to it. Items to show arrive through refresh_page(), and the back-end's
// chosen and clicked methods take the user's actions. For key cells the back-end also holds the
// current key, model and palette positions that those actions work on.
class ControlResizer;
class LevelModelList;
class PaletteColumnInspector;
class PaletteKeyCellInspector;
class PaletteKeyCell;
class PaletteSubColumn;
class QComboBox;
class QListWidget;
class QPushButton;
class QtControlGeometry;

class MFCPaletteColumnInspector : public QWidget {
public:
    enum : int { kMethod = 3304, kGroup = 3305, kReference = 1003 };
    explicit MFCPaletteColumnInspector(PaletteColumnInspector& owner);
    void update_data(bool save);
    QComboBox* method_list() const { return method_; }

    // Starts at -1, which QComboBox uses for no current item; 0 is RGB/CMYK.
    int method_index = -1;

private:
    PaletteColumnInspector& owner_;
    QComboBox* method_;
    // QComboBox emits currentIndexChanged for changes made by code as well as by the user, so the
    // signal alone cannot tell filling the list from a choice.
    bool filling_ = false;
};

class PaletteColumnInspector : public SubColumnInspector, public InspectorPage {
public:
    static PaletteColumnInspector& instance();
    PaletteColumnInspector();
    // Has to be defined where ControlResizer is a complete type, because resizer_ is a unique_ptr
    // to a class only declared here.
    ~PaletteColumnInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    // Gives the same object as page_resizer(); it stays owned by this back-end.
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    // RGB/CMYK (0) only when the first two selected palette columns use it.
    void refresh_page(const std::vector<SubColumn*>& items) override;
    // The list has the form that set_interpolation_method() takes; the pointers are not owned.
    std::vector<PaletteSubColumn*> inspected() const;
    void method_chosen(int index);
    MFCPaletteColumnInspector& page() { return *page_; }

private:
    std::unique_ptr<MFCPaletteColumnInspector> page_;
    // Declared after page_, so it is destroyed first, while the page and its controls still exist.
    std::unique_ptr<ControlResizer> resizer_;
};

class MFCPaletteKeyCellInspector : public QWidget {
public:
    // The enum is unscoped, so its ids pass to button() as plain int.
    enum : int {
        kModels = 1021, kPalettes = 1022, kEdit = 1023, kNew = 1024, kModelGroup = 1025, kPaletteGroup = 1026,
        kDelete = 1027, kReference = 1030
    };
    explicit MFCPaletteKeyCellInspector(PaletteKeyCellInspector& owner);
    ~MFCPaletteKeyCellInspector() override;
    QListWidget* model_list() const { return models_; }
    QListWidget* palette_list() const { return palettes_; }
    QPushButton* button(int id) const;
    // Hides QWidget::layout(): a call through a QWidget pointer gives Qt's QLayout instead of this
    // resizer.
    ControlResizer& layout() const { return *resizer_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    PaletteKeyCellInspector& owner_;
    std::unique_ptr<QtControlGeometry> geometry_;
    // Destroyed before geometry_, and both go before the QWidget base deletes its child controls.
    // Keep this order if members are added.
    std::unique_ptr<ControlResizer> resizer_;
    QListWidget* models_;
    QListWidget* palettes_;
    bool filling_ = false;
    // Gives the back-end access to filling_ and the other private members.
    friend class PaletteKeyCellInspector;
};

class PaletteKeyCellInspector : public KeyCellInspector, public InspectorPage {
public:
    static PaletteKeyCellInspector& instance();
    PaletteKeyCellInspector();
    ~PaletteKeyCellInspector() override;

    InspectorPage* inspector_page() override { return this; }
    // Here the resizer belongs to the page, not to the back-end as on the column page.
    ControlResizer* page_resizer() override;
    ControlResizer* resizer() const override;
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    void refresh_page(const std::vector<KeyCell*>& items) override;

    PaletteKeyCell* inspected_key() const { return key_; }
    const LevelModelList* models() const { return models_; }
    int model_position() const { return model_; }
    int palette_position() const { return palette_; }
    void model_chosen(int row);
    void palette_chosen(int row);
    void edit_clicked();
    void new_clicked();
    void delete_clicked();
    MFCPaletteKeyCellInspector& page() { return *page_; }

private:
    void fill_palettes();
    PaletteKeyCell* key_ = nullptr;
    const LevelModelList* models_ = nullptr;
    int model_ = -1;
    // The functions of PaletteEditing.h read palette position -1 as the default palette, so this
    // starting value is a meaningful position to them.
    int palette_ = -1;
    std::vector<QORString> model_texts_;
    std::vector<QORString> palette_names_;
    bool reset_model_ = true;
    bool choosing_ = false;
    std::unique_ptr<MFCPaletteKeyCellInspector> page_;
};
