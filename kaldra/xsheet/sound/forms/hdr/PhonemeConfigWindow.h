// The phoneme configuration window: a user phoneme for each of the 59
// phonemes, a sample of each to listen to, the defaults, and saving to the
// user's "Phonemes.cfg". Edits are checked against the configuration as they
// are left; the working configuration changes only on Save and Default.
#pragma once
#include <memory>

#include "PanelClient.h"
#include "PhonemeConfig.h"

class PanelFormWindow;
class QMdiArea;
class PhonemeConfigWindow;

class MFCPhonemeConfigFormView : public PanelClient {
public:
    static constexpr int kRows = 59;
    static constexpr int kFirstEdit = 1001;
    static constexpr int kFirstButton = 1101;
    static constexpr int kFirstGroup = 1201;
    static constexpr int kCancel = 1070, kDefault = 1071, kSave = 1072;
    static constexpr const char* kLayoutName = "PhonemeConfig";

    struct Row {
        const char* caption;
        const char* sample;
        const char* phoneme;
    };
    static const Row& row(int k);
    static void register_layout();

    explicit MFCPhonemeConfigFormView(PhonemeConfigWindow& window) : window_(window) {}
    // The configuration entry row k shows.
    static int entry_of_row(int k);
    // The edit's text as the user left it.
    QORString edit_text(int k);

    void button_pressed(int id) override;
    void text_entered(int id, const QORString& text) override;
    void panel_attached() override;

private:
    PhonemeConfigWindow& window_;
};

// How a phoneme's sample is played, synchronously; installed by the sound
// platform (and by tests). Without one nothing is heard.
using PhonemeSamplePlayer = void (*)(const QORString& wav_path);
void set_phoneme_sample_player(PhonemeSamplePlayer player);
// The data folder's "phonemes" / sample + ".wav" of row k.
QORString phoneme_sample_path(int k);
void play_phoneme_sample(int k);

class PhonemeConfigWindow {
public:
    static constexpr const char* kTitle = "Phoneme Configuration";

    // Starts with a copy of the program's configuration.
    explicit PhonemeConfigWindow(QMdiArea* area = nullptr);
    ~PhonemeConfigWindow();
    PhonemeConfigWindow(const PhonemeConfigWindow&) = delete;
    PhonemeConfigWindow& operator=(const PhonemeConfigWindow&) = delete;

    PhonemeConfig& config() { return config_; }
    MFCPhonemeConfigFormView& form() { return form_; }
    PanelFormWindow* window() const { return window_; }
    // All 59 edits from the working configuration.
    void refresh();
    void show();
    void close();
    // The edits into the working configuration, then the user's file.
    bool save();
    void reset_to_default();

private:
    PhonemeConfig config_;
    MFCPhonemeConfigFormView form_;
    PanelFormWindow* window_ = nullptr;
};
