// The Properties pages of the sheet's column kinds in the program: the
// frame-number and colour column pages, the colour and raster key pages,
// each edit an undo step of the window set, and the frame-number row filter
// seen in the sheet's pixels.
#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "CanvasHostWidget.h"
#include "CellData.h"
#include "ChangeManager.h"
#include "ColourChanges.h"
#include "ColourInspectors.h"
#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "Column.h"
#include "ColumnView.h"
#include "FrameNumberColumnInspector.h"
#include "FrameNumberSubColumn.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "PropertySheetWidget.h"
#include "KeyCell.h"
#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "ProgramSession.h"
#include "QORFileDialog.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RasterKeyCellInspector.h"
#include "RasterSeqSubColumn.h"
#include "SampleSubColumn.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "ScribbleLine.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// A 2 by 2 24-bit BMP file.
std::string bmp_bytes() {
    std::string b = "BM";
    auto u32 = [&b](unsigned v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&b](unsigned v) {
        b.push_back(static_cast<char>(v & 0xff));
        b.push_back(static_cast<char>(v >> 8));
    };
    u32(70), u32(0), u32(54);
    u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
    for (int row = 0; row < 2; ++row) b += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    return b;
}

// Answers each file dialog with the next list of files, all chosen at once.
struct ChooseFiles : FileDialogRunner {
    std::vector<QStringList> answers;
    int runs = 0;
    QString title;
    int run(QORFileDialog& d) override {
        title = d.windowTitle();
        if (runs >= static_cast<int>(answers.size())) {
            ++runs;
            return QDialog::Rejected;
        }
        QString typed;
        for (const QString& path : answers[static_cast<std::size_t>(runs)]) typed += "\"" + path + "\" ";
        ++runs;
        // Typed into the name field, as a person chooses several files.
        if (auto* name = d.findChild<QLineEdit*>("fileNameEdit")) name->setText(typed.trimmed());
        d.accept();
        return d.result();
    }
};

}  // namespace

class ColumnPages : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(show_properties());
    }
    XSheet& sheet() { return *app->scene_window_set()->scene()->xsheet(); }
    Column* last_column() { return static_cast<Column*>(sheet().tracks().tail()->object()); }
    // A new column holding the track, added through the window as the user's commands do.
    Column* add_track(SubColumn* track) {
        w->add_column();
        Column* column = last_column();
        track->make_header_cells();
        w->add_sub_column(track, dynamic_cast<ColumnView*>(SubColumnView::view_of(column)));
        track->adopt_frame_count(sheet().frame_count());
        w->root_view()->refresh();
        return column;
    }
    // The columns alone selected, as clicks on their headers select them.
    void select_columns(const std::vector<Column*>& columns) {
        select_sheet_columns(std::vector<SubColumn*>(columns.begin(), columns.end()));
        update();
    }
    void select_keys(const std::vector<KeyCell*>& keys) {
        w->root_view()->deselect_keys();
        for (KeyCell* k : keys) w->root_view()->select_key(k, true);
        update();
    }
    // The windows brought up to date, as the event pump does after a user's action.
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    // The page under the tab title, brought to the front as a click on its
    // tab does; null for none.
    InspectorPage* tab(const char* title) { return properties_tab(title); }
    template <class T>
    T* control(InspectorPage& page, int id) {
        return page.page_widget()->findChild<T*>(QString::number(id));
    }
    ChangeManager& history() { return SceneController::app_change_manager(); }
    // Whether the last undo step carries the name.
    bool undo_named(const char* key) {
        QORMessage m("");
        return history().can_undo(&m) && std::string(m.text.c_str()).find(QORMessage(key).text.c_str()) != std::string::npos;
    }

    XSheetWindow_WIN32* w = nullptr;
};

TEST_F(ColumnPages, FrameNumberPageSetsTheFormatOfEverySelectedColumnInOneStep) {
    w->add_frame_number_column();
    Column* first = last_column();
    w->add_frame_number_column();
    Column* second = last_column();
    auto track = [](Column* c) { return static_cast<FrameNumberSubColumn*>(c->tracks().head()->object()); };
    select_columns({first, second});
    InspectorPage* page = tab("Column");
    ASSERT_EQ(page, &FrameNumberColumnInspector::instance());
    QAbstractButton* frames = control<QAbstractButton>(*page, 3180);
    QAbstractButton* time_code = control<QAbstractButton>(*page, 3184);
    ASSERT_NE(time_code, nullptr);
    EXPECT_TRUE(frames->isChecked());
    EXPECT_EQ(time_code->text().toStdString(), "Min:Sec:Frame");
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->grab().save(KALDRA_TEST_OUTPUT "/frame_number_page.png");
#endif

    time_code->click();
    update();
    EXPECT_EQ(track(first)->number_format(), kTimeCode);
    EXPECT_EQ(track(second)->number_format(), kTimeCode);
    EXPECT_TRUE(undo_named("xsheet/UndoFormatChange"));
    EXPECT_TRUE(time_code->isChecked());
    history().undo();
    update();
    EXPECT_EQ(track(first)->number_format(), kFrameNumbers) << "one step restores both";
    EXPECT_EQ(track(second)->number_format(), kFrameNumbers);
    EXPECT_TRUE(frames->isChecked()) << "the page follows the undo";

    // Two columns of different formats show no choice.
    track(first)->set_number_format(kFeetAndFrames);
    select_columns({first, second});
    for (int id = 3180; id <= 3185; ++id) EXPECT_FALSE(control<QAbstractButton>(*page, id)->isChecked()) << id;
}

TEST_F(ColumnPages, ColourColumnPageSetsTheDisplayTypeAndTheSpaceUndoably) {
    auto* colours = new ColourSubColumn(true);
    Column* column = add_track(colours);
    colours->set_interpolation_space(kColourHSV);
    auto* view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(colours));
    ASSERT_NE(view, nullptr);
    select_columns({column});
    InspectorPage* page = tab("Column");
    ASSERT_EQ(page, &ColourColumnInspector::instance());
    QComboBox* space = control<QComboBox>(*page, 3170);
    QComboBox* display = control<QComboBox>(*page, 3172);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->currentText().toStdString(), "Colors & Keys");
    EXPECT_EQ(space->currentText().toStdString(), "HSV");
    EXPECT_DOUBLE_EQ(view->inq_width(), 50.0);
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->grab().save(KALDRA_TEST_OUTPUT "/colour_column_page.png");
#endif

    display->setFocus();
    QTest::keyClicks(display, "K");
    update();
    EXPECT_EQ(view->display_type(), ColourSubColumnView::kKeysOnly);
    EXPECT_DOUBLE_EQ(view->inq_width(), 20.0);
    EXPECT_TRUE(undo_named("xsheet/UndoDisplayChange"));
    history().undo();
    update();
    EXPECT_DOUBLE_EQ(view->inq_width(), 50.0);
    EXPECT_EQ(display->currentText().toStdString(), "Colors & Keys");

    space->setFocus();
    QTest::keyClick(space, Qt::Key_Up);
    update();
    EXPECT_EQ(colours->interpolation_space(), kColourRGB);
    EXPECT_TRUE(undo_named("xsheet/UndoMethodChange"));
    history().undo();
    EXPECT_EQ(colours->interpolation_space(), kColourHSV);
}

TEST_F(ColumnPages, ColourKeyPageSetsEachKeyInItsOwnStep) {
    // This sub-column allows no transparency.
    auto* colours = new ColourSubColumn(false);
    add_track(colours);
    KeyCell* keys[2];
    const QORColour red(1, 0, 0, 1, false), blue(0, 0, 1, 1, false);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SubColumnView::view_of(colours)->create_key(1 + 4 * i, Vector2()));
        keys[i] = colours->find_key(1 + 4 * i);
        dynamic_cast<ColourCellData*>(keys[i]->stored_data())->set_colour(i == 0 ? red : blue);
    }
    select_keys({keys[0], keys[1]});
    InspectorPage* page = tab("Key");
    ASSERT_EQ(page, &ColourKeyCellInspector::instance());
    auto* well = control<ColourWell>(*page, 1004);
    ASSERT_NE(well, nullptr);
    EXPECT_TRUE(well->colour() == QORColour(0, 0, 0, 0, false)) << "two colours show none";
    select_keys({keys[0]});
    EXPECT_TRUE(well->colour() == red);

    select_keys({keys[0], keys[1]});
    const bool had_undo = history().can_undo();
    // The well reports a user's choice to its page.
    well->set_colour(QORColour(0, 1, 0, 0.5, false));
    ColourKeyCellInspector::instance().page().colour_well_changed(well);
    update();
    for (KeyCell* k : keys) EXPECT_TRUE(key_colour(*k) == QORColour(0, 1, 0, 1, false)) << "stored opaque";
    EXPECT_TRUE(undo_named("xsheet/UndoChangeColor"));
    history().undo();
    EXPECT_TRUE(key_colour(*keys[1]) == blue) << "the last key's step";
    EXPECT_FALSE(key_colour(*keys[0]) == red);
    history().undo();
    EXPECT_TRUE(key_colour(*keys[0]) == red);
    EXPECT_EQ(history().can_undo(), had_undo);
}

TEST_F(ColumnPages, RasterKeyPageReplacesTheImagesOfTheSelectedKeys) {
    auto* images = new RasterSeqSubColumn;
    add_track(images);
    KeyCell* keys[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SubColumnView::view_of(images)->create_key(1 + i, Vector2()));
        keys[i] = images->find_key(1 + i);
        dynamic_cast<RasterSeqCellData*>(keys[i]->stored_data())
            ->set_file_name(QORString(home.write("old" + std::to_string(i) + ".bmp", bmp_bytes()).c_str()));
    }
    const std::string bmp = bmp_bytes();
    const QString a = QString::fromStdString(home.write("a.bmp", bmp));
    const QString b = QString::fromStdString(home.write("b.bmp", bmp));
    const QString c = QString::fromStdString(home.write("c.bmp", bmp));
    // Bad files made here: a header cut short, and no image at all under a
    // name that would be a format if it were used as one.
    const QString cut = QString::fromStdString(home.write("cut.bmp", bmp.substr(0, 20)));
    const QString junk = QString::fromStdString(home.write("junk %s %0.bmp", std::string(64, 'x')));
    auto file_of = [](KeyCell* k) {
        const QORString* f = dynamic_cast<RasterSeqCellData*>(k->stored_data())->file_name();
        return QString::fromUtf8(f->c_str());
    };

    select_keys({keys[0]});
    InspectorPage* page = tab("Key");
    ASSERT_EQ(page, &RasterKeyCellInspector::instance());
    EXPECT_EQ(control<QLabel>(*page, 3161)->text().toStdString(), file_of(keys[0]).toStdString());
    select_keys({keys[0], keys[1]});
    EXPECT_EQ(control<QLabel>(*page, 3161)->text().toStdString(), "(Multiple images)");
    auto* replace = control<QPushButton>(*page, 3160);
    ASSERT_TRUE(replace->isEnabled());

    struct Case {
        std::vector<QStringList> answers;
        int runs;
        QString first, second;  // the files after
        int invalid;            // "kalimage/InvalidFile" alerts
    };
    const Case cases[] = {
        {{{a, b, c}}, 1, a, b, 0},
        {{{c}, {a}}, 2, c, a, 0},
        {{{cut, junk}}, 1, c, a, 2},
        {{{cut, b}, {c}}, 2, b, c, 1},
        {{}, 1, b, c, 0},
    };
    // Each case starts from the files the one before left.
    for (const Case& k : cases) {
        ChooseFiles chooser;
        chooser.answers = k.answers;
        set_file_dialog_runner(&chooser);
        alerts.texts.clear();
        replace->click();
        update();
        set_file_dialog_runner(&dialogs);
        EXPECT_EQ(chooser.runs, k.runs) << k.answers.size();
        EXPECT_EQ(chooser.title.toStdString(), "Replace image(s)");
        EXPECT_EQ(file_of(keys[0]).toStdString(), k.first.toStdString());
        EXPECT_EQ(file_of(keys[1]).toStdString(), k.second.toStdString());
        int invalid = 0;
        for (const QString& bad : {cut, junk}) {
            const std::string text = QORMessage("kalimage/InvalidFile", QORString(bad.toUtf8().constData())).text.c_str();
            invalid += static_cast<int>(std::count(alerts.texts.begin(), alerts.texts.end(), text));
        }
        EXPECT_EQ(invalid, k.invalid);
        EXPECT_EQ(static_cast<int>(alerts.texts.size()), k.invalid) << "no other alert";
    }
}

TEST_F(ColumnPages, TheSheetShowsTheColumnKindsAndTheRowFilterInItsPixels) {
    w->frame()->frame()->resize(1300, 520);
    // A frame-number column moved to the front of the sheet, where the window
    // takes the column that filters its rows from.
    w->add_frame_number_column();
    sheet().move_column(last_column(), nullptr);
    w->attach_sheet(&sheet());
    auto* colours = new ColourSubColumn(true);
    add_track(colours);
    ASSERT_TRUE(SubColumnView::view_of(colours)->create_key(1, Vector2()));
    KeyCell* translucent = colours->find_key(1);
    translucent->set_interpolation_mode(kKeyHold);
    dynamic_cast<ColourCellData*>(translucent->stored_data())->set_colour(QORColour(0, 0, 1, 0.5, false));
    auto* samples = new SampleSubColumn;
    add_track(samples);
    ASSERT_TRUE(SubColumnView::view_of(samples)->create_key(2, Vector2()));
    auto* on_off = new OnOffSubColumn;
    add_track(on_off);
    ASSERT_TRUE(SubColumnView::view_of(on_off)->create_key(4, Vector2()));
    auto* images = new RasterSeqSubColumn;
    add_track(images);
    ASSERT_TRUE(SubColumnView::view_of(images)->create_key(1, Vector2()));
    // A note on frame 2 and a line sketched down frames 4 to 6.
    auto* notes = new NotesSubColumn;
    add_track(notes);
    auto* notes_view = dynamic_cast<NotesSubColumnView*>(SubColumnView::view_of(notes));
    ASSERT_NE(notes_view, nullptr);
    ASSERT_TRUE(notes_view->create_key(2, Vector2()));
    std::vector<Vector2> sketched;
    auto* line = new ScribbleLine;
    for (int f = 4; f <= 6; ++f) {
        QORRectangle r;
        notes_view->inq_row_rect(r, f);
        sketched.push_back(Vector2(r.min_x() + 6.0 + 3.0 * (f - 4), 0.5 * (r.min_y() + r.max_y())));
        line->add_point(sketched.back() - notes_view->line_origin());
    }
    notes->add_scribble(line);
    notes_view->show_line(line);
    w->root_view()->deselect_keys();
    // After the deselection, which commits the label the new note's editor holds.
    notes->find_key(2)->data()->set_label(QORString("Hi"));

    // The frame-number column that filters the rows: the pinned column's first.
    auto* pinned = dynamic_cast<ColumnView*>(w->root_view()->pinned_column());
    ASSERT_TRUE(pinned != nullptr && !pinned->children().empty());
    SubColumnView* numbers = pinned->children().front();
    ASSERT_NE(dynamic_cast<FrameNumberSubColumn*>(numbers->subcolumn()), nullptr);
    for (int f = 1; f <= 4; ++f) numbers->select_cell_view(numbers->find_cell_view(f), true);
    // "Keys only" over the sample column, whose one key starts on frame 2.
    SubColumnView* sample_view = SubColumnView::view_of(samples);
    w->root_view()->set_current(2, sample_view, false);
    w->set_display_mode(3);
    w->root_view()->refresh();
    update();

    const QImage shot = w->frame()->canvas_view()->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/column_pages.png");
#endif
    auto row = [](SubColumnView* v, int f) {
        QORRectangle r;
        v->inq_row_rect(r, f);
        return r;
    };
    auto pixel = [&](double x, double y) {
        const Vector2 d = w->xsheet_canvas()->world_to_canvas(Vector2(x, y));
        const int h = w->frame()->canvas_view()->height();
        return shot.pixelColor(QPoint(static_cast<int>(d.x), h - 1 - static_cast<int>(d.y)));
    };
    auto left_of = [&](SubColumnView* v, int f) {
        const QORRectangle r = row(v, f);
        return pixel(r.min_x() + 2.5, 0.5 * (r.min_y() + r.max_y()));
    };
    // Blues: the row the mode shows in (96, 186, 255), the hidden ones paler.
    const QColor shown = left_of(numbers, 2), hidden = left_of(numbers, 3);
    EXPECT_EQ(shown, QColor(96, 186, 255)) << shown.name().toStdString();
    EXPECT_EQ(hidden, QColor(161, 214, 255)) << hidden.name().toStdString();
    EXPECT_EQ(left_of(numbers, 6), QColor(255, 255, 255)) << "not selected";
    // The half-transparent swatch: dark blue below the diagonal, light above.
    const QORRectangle c1 = row(SubColumnView::view_of(colours), 1);
    const QColor dark = pixel(c1.min_x() + 5.0, c1.min_y() + 4.0), light = pixel(c1.min_x() + 25.0, c1.max_y() - 4.0);
    EXPECT_LT(dark.red(), 30) << dark.name().toStdString();
    EXPECT_NEAR(dark.blue(), 128, 20) << dark.name().toStdString();
    EXPECT_NEAR(light.red(), 128, 20) << light.name().toStdString();
    EXPECT_GT(light.blue(), 230) << light.name().toStdString();
    // Diamonds: filled on the key's frame, outlined on the others.
    const QORRectangle s2 = row(sample_view, 2), s5 = row(sample_view, 5);
    EXPECT_LT(pixel(s2.min_x() + 12.5, 0.5 * (s2.min_y() + s2.max_y())).lightness(), 80);
    EXPECT_GT(pixel(s5.min_x() + 12.5, 0.5 * (s5.min_y() + s5.max_y())).lightness(), 150);
    // Labels: "OFF" writes dark pixels in frame 1's row, none in frame 3's.
    auto ink = [&](SubColumnView* v, int f) {
        const QORRectangle r = row(v, f);
        int dark_pixels = 0;
        for (double x = r.min_x() + 3.0; x < r.max_x() - 3.0; x += 1.0)
            for (double y = r.min_y() + 2.0; y < r.max_y() - 2.0; y += 1.0) dark_pixels += pixel(x, y).lightness() < 100;
        return dark_pixels;
    };
    SubColumnView* on_off_view = SubColumnView::view_of(on_off);
    EXPECT_GT(ink(on_off_view, 1), 3) << "OFF";
    EXPECT_EQ(ink(on_off_view, 3), 0) << "one label for the run";
    EXPECT_GT(ink(numbers, 7), 0) << "the frame number";
    EXPECT_EQ(ink(notes_view, 3), 0) << "a note covers its own frame only";
    // The line's pixels lie within a pixel or two of the middle of each of its segments.
    int on_line = 0;
    for (std::size_t i = 0; i + 1 < sketched.size(); ++i) {
        const Vector2 mid((sketched[i].x + sketched[i + 1].x) / 2.0, (sketched[i].y + sketched[i + 1].y) / 2.0);
        int darkest = 255;
        for (double dx = -2.0; dx <= 2.0; dx += 1.0) darkest = std::min(darkest, pixel(mid.x + dx, mid.y).lightness());
        on_line += darkest < 160;
    }
    EXPECT_EQ(on_line, 2) << "the sketched line";
}
