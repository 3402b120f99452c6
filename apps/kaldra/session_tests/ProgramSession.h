// The kaldra program made in the test process on the offscreen platform:
// started as the program starts, in a home folder of its own, with a copy of
// the bundled sample scene to open, its alerts answered from a script and its
// process exit recorded instead of taken.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FrameClient.h"
#include "QORFileDialog.h"
#include "KaldraProgram.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"

class CNode;

// Answers the alerts in the order given, then with the last fallback.
struct ScriptedAlerts : RecordingAlerts {
    std::deque<int> script;
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* a, const QORMessage* b,
             const QORMessage* c) override {
        RecordingAlerts::show(m, t, a, b, c);
        if (script.empty()) return answer;
        const int next = script.front();
        script.pop_front();
        return next;
    }
};

// A mono 16-bit WAV file of silence at 8 kHz.
std::string wav_bytes(int samples);

// Answers every file dialog by choosing the path, as a person typing it
// would; with no path the dialog runs as it would in the program.
struct ChoosePath : FileDialogRunner {
    QString path;
    int runs = 0;
    // The last dialog's title and file types.
    QString title;
    QORStringSet types;
    int run(QORFileDialog& d) override;
};

class QORScene;
// The sound columns of a scene's sheet; 0 without one.
int sound_columns(QORScene* scene);
class DopingSubColumn;
// The first drawing column of a scene's sheet; null without one.
DopingSubColumn* first_drawing_track(QORScene& scene);

// Menu identifiers the program tests choose.
inline constexpr int kEditUndo = 57643, kEditRedo = 57644, kOpenProperties = 51078;
inline constexpr int kUndo = kEditUndo, kRedo = kEditRedo;

class InspectorPage;
class SceneGraphWindow;
class SubColumn;
class SubColumnView;
class XSheetWindow_WIN32;
class DrawingWindow;
class QPoint;
class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh copy of the sample scene in the home folder.
    std::string sample_copy(const std::string& leaf = "sample.scene");
    // Opens a scene as File > Open does; false when it did not open.
    bool open(const std::string& path);
    // A menu or accelerator identifier chosen on the main frame, then the
    // events it causes handled.
    void choose(int id);
    // Queued events and the idle update handled.
    void settle();
    // The first node glyph of the current scene's graph window, selected
    // alone; its node, or null when the window shows none.
    CNode* select_first_node();
    // The same for the first node that is not the graph's output node, with
    // the graph's frame made the current child (the Edit items are its).
    CNode* select_removable_node();
    // Whether the current scene's graph holds the node.
    bool graph_holds(const CNode* node) const;
    // A menu item's text after a menu update; "(none)" when no menu holds it.
    std::string menu_text(int id);
    // The same with "+" before it when the item is enabled, "-" when not.
    std::string menu_item(int id);
    // The current scene's scene-graph window; null without one.
    SceneGraphWindow* scene_graph_window() const;
    // The current scene's exposure-sheet window; null without one.
    XSheetWindow_WIN32* sheet_window() const;
    // The current scene's drawing window; null without one.
    DrawingWindow* drawing_window() const;
    // The bundled sample opened and settled, and its exposure-sheet window;
    // null when either fails.
    XSheetWindow_WIN32* open_sample_sheet();
    // Nothing selected in the sheet window: no keys, no columns.
    static void deselect_sheet(XSheetWindow_WIN32& w);
    // Window > Properties, unless an earlier session left it showing; whether it shows now.
    bool show_properties();
    // Whether the next undo step is the one named by the message key.
    static bool undo_names(const char* key);
    // In that window: the first sub-column outside the pinned column with at
    // least `keys` keys (whose keys can be in-betweened when asked), and the
    // canvas widget's point at the middle of a view's row of the frame.
    SubColumnView* sheet_keyed_view(int keys, bool inbetweened = false) const;
    QPoint sheet_cell_point(SubColumnView* view, int frame) const;
    // In that window: no key selected and the columns alone selected, as
    // clicks on their headers select them.
    void select_sheet_columns(const std::vector<SubColumn*>& columns) const;
    // The Properties window's page under the tab title, brought to the front
    // as a click on its tab does, the windows then updated; null for none.
    InspectorPage* properties_tab(const char* title);

    TempFolder home;
    ScriptedAlerts alerts;
    // The program's file dialogs, answered for each case.
    ChoosePath dialogs;
    std::unique_ptr<KaldraProgram> app;
    static inline std::vector<int> exits;

private:
    std::unique_ptr<ScopedAlertHandler> scoped_;
    ProcessExit saved_exit_ = nullptr;
    std::vector<std::pair<std::string, std::string>> saved_env_;
};
