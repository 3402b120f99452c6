// The phoneme configuration form and the phoneme mapping dialog offscreen,
// with the file dialogs scripted and the user folder in a temporary one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "FileUtils.h"
#include "PhonemeConfigWindow.h"
#include "PhonemeMappingDialog.h"
#include "QORMessage.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "RequesterFixture.h"

namespace {

using Form = MFCPhonemeConfigFormView;

// The static cast relies on the form running on the Qt peer.
QWidget* control(PanelClient& c, int id) { return static_cast<QtPanelPeer*>(c.peer())->control(id); }

QLineEdit* edit(PanelClient& c, int id) { return qobject_cast<QLineEdit*>(control(c, id)); }

// Types into a field and leaves it in one go. In Qt setText alone does not finish an edit; the
// focus-out event does. sendEvent delivers it before returning, so the form has already accepted
// or refused the text when the caller looks.
void leave(QLineEdit* e, const char* text) {
    e->setText(text);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(e, &out);
}

// Builds a std::string so that the text is compared and not the pointers. An unknown phoneme gives
// -1, which added to kFirstEdit would be the id before the first field.
int row_of(const char* phoneme) {
    for (int k = 0; k < Form::kRows; ++k)
        if (std::string(Form::row(k).phoneme) == phoneme) return k;
    return -1;
}

// Points XDG_CONFIG_HOME into the temporary folder for the length of a test, so that Save writes
// there and not into the real user's configuration.
class PhonemeForms : public RequesterFixture {
protected:
    void SetUp() override {
        test_app();
        RequesterFixture::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before setenv runs, which may invalidate the pointer from getenv. The flag keeps
        // an unset variable apart from an empty one, since TearDown has to restore them
        // differently.
        saved_config_ = old != nullptr ? old : "";
        had_config_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    }
    void TearDown() override {
        if (had_config_)
            setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The sample player is set outside any window, so one test's recorder must not stay in
        // place for the next.
        set_phoneme_sample_player(nullptr);
        RequesterFixture::TearDown();
    }
    std::string saved_config_;
    bool had_config_ = false;
};

// Static, so that a lambda without captures can reach it. It lives on between tests, so a test
// clears it before use.
std::vector<std::string>& played() {
    static std::vector<std::string> v;
    return v;
}

// Follows a name through the field, the window's config and the saved file. A refused text puts
// the old one back into the field; an accepted one stays there, but the config changes no earlier
// than Save.
TEST_F(PhonemeForms, EditsAreCheckedOnLeavingAndSaveWritesTheUsersFile) {
    PhonemeConfigWindow w;
    Form& form = w.form();
    const int n = row_of("N");
    ASSERT_GE(n, 0);
    EXPECT_EQ(edit(form, Form::kFirstEdit + n)->text(), "N");
    leave(edit(form, Form::kFirstEdit + n), "S");  // another group's user phoneme: refused
    EXPECT_EQ(edit(form, Form::kFirstEdit + n)->text(), "N");
    leave(edit(form, Form::kFirstEdit + n), "NG");  // its own group's: taken
    EXPECT_EQ(edit(form, Form::kFirstEdit + n)->text(), "NG");
    EXPECT_EQ(w.config().user_phoneme_of(QORString("N")), QORString("N")) << "the working copy waits for Save";

    // Default undoes the NG typed above, so the file saved next must map each of the 59 phonemes
    // to itself.
    form.button_pressed(Form::kDefault);
    EXPECT_EQ(edit(form, Form::kFirstEdit + n)->text(), "N");
    form.button_pressed(Form::kSave);
    std::unique_ptr<PhonemeConfig> saved(PhonemeConfig::read(PhonemeConfig::user_file_path()));
    ASSERT_NE(saved, nullptr) << PhonemeConfig::user_file_path().c_str();
    EXPECT_EQ(PhonemeConfig::user_file_path().c_str(), dir.file("config") + "/kaldra/phonemes/Phonemes.cfg");
    for (int i = 0; i < 59; ++i) EXPECT_EQ(saved->user_phoneme_at(i), saved->symbol_at(i)) << i;

    // Lower-case text is accepted too and is expected back from the file as it was typed.
    leave(edit(form, Form::kFirstEdit + row_of("AA")), "ah");
    form.button_pressed(Form::kSave);
    saved.reset(PhonemeConfig::read(PhonemeConfig::user_file_path()));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->user_phoneme_of(QORString("AA")), QORString("ah"));
}

// A recorder takes the place of the sound output, so what would play is checked by its path.
TEST_F(PhonemeForms, OnlySpeechSamplesPlayFromTheDataFolder) {
    PhonemeConfigWindow w;
    played().clear();
    set_phoneme_sample_player([](const QORString& path) { played().push_back(path.c_str()); });
    int disabled = 0;
    for (int k = 0; k < Form::kRows; ++k) {
        auto* b = qobject_cast<QPushButton*>(control(w.form(), Form::kFirstButton + k));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), Form::row(k).caption);
        if (!b->isEnabled()) ++disabled;
    }
    EXPECT_EQ(disabled, 7);
    // Calling button_pressed goes past the Qt button, so the form's handler itself has to ignore a
    // disabled row.
    w.form().button_pressed(Form::kFirstButton + row_of("SIL"));  // disabled: nothing
    w.form().button_pressed(Form::kFirstButton + row_of("+LIPS+"));
    // One entry for two presses: SIL added nothing, and +LIPS+ loses its plus signs in the file
    // name.
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0], std::string(data_directory()) + "/phonemes/LIPS.wav");
}

TEST_F(PhonemeForms, TheMappingDialogImportsOnlyMapsAndExportsItsOwn) {
    // Eighteen names, each closed by ^. Group g carries the letter 'a' + g, so a shifted or
    // swapped row shows up.
    PhoneToKeyMap start{QORString("a^b^c^d^e^f^g^h^i^j^k^l^m^n^o^p^q^r^")};
    PhonemeMappingDialog d(start);
    for (int g = 0; g < 18; ++g) {
        EXPECT_EQ(edit(d, PhonemeMappingDialog::kFirstEdit + g)->text().toStdString(), std::string(1, char('a' + g)));
        EXPECT_EQ(qobject_cast<QLabel*>(control(d, PhonemeMappingDialog::kFirstLabel + g))->text(),
                  PhonemeMappingDialog::group_label(g));
    }
    EXPECT_EQ(std::string(PhonemeMappingDialog::group_label(17)), "M  P  B  PD  BD");

    // Not a mapping file: the names stay.
    dir.write("notes.mapping", "just some text");
    choose(in_dir("notes.mapping"));
    d.button_pressed(PhonemeMappingDialog::kImport);
    // Proves that the requester ran, so the unchanged name below comes from the refused file and
    // not from a press that did nothing.
    EXPECT_EQ(dialogs.title, "Import Mapping");
    EXPECT_EQ(d.map().key_name(0), QORString("a"));

    // Group 4 is the L row. The space in the name has to survive the trip through the file.
    leave(edit(d, PhonemeMappingDialog::kFirstEdit + 4), "mouth L");
    choose(in_dir("out.mapping"));
    d.button_pressed(PhonemeMappingDialog::kExport);
    EXPECT_EQ(dialogs.title, "Export Mapping");
    std::unique_ptr<PhoneToKeyMap> back(PhoneToKeyMap::read(QORString(dir.file("out.mapping").c_str())));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->key_name(4), QORString("mouth L"));
    EXPECT_EQ(back->key_name(17), QORString("r"));

    // Starts from a default map, so the name checked after the import must come from the file.
    PhonemeMappingDialog other(PhoneToKeyMap{});
    EXPECT_EQ(other.map().key_name(3), QORString("1"));
    choose(in_dir("out.mapping"));
    other.button_pressed(PhonemeMappingDialog::kImport);
    EXPECT_EQ(edit(other, PhonemeMappingDialog::kFirstEdit + 4)->text(), "mouth L");
    other.button_pressed(PhonemeMappingDialog::kOk);
    EXPECT_TRUE(other.ok_pressed());
}

// An exported map is never world-writable, whatever the umask allows; an
// export that cannot be written whole alerts the stream's report naming the
// file, and the map exported before stays as it was.
TEST_F(PhonemeForms, AnExportedMapIsNotWorldWritableAndAFailedExportAlerts) {
    PhonemeMappingDialog d(PhoneToKeyMap{QORString("a^b^c^d^e^f^g^h^i^j^k^l^m^n^o^p^q^r^")});
    const std::string file = dir.file("new.mapping");
    // With a zero umask the file gets exactly the mode the writer asks for. The umask belongs to
    // the whole process, so it is restored before an assert can leave the test.
    const mode_t umask_before = ::umask(0);
    choose(in_dir("new.mapping"));
    d.button_pressed(PhonemeMappingDialog::kExport);
    ::umask(umask_before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << std::oct << (st.st_mode & 0777);
    auto text = [&file] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string before = text();
    // If the first export were empty, finding the same text after the failed one would prove
    // little.
    ASSERT_FALSE(before.empty());

    alerts = RecordingAlerts();  // the replace question is answered yes
    leave(edit(d, PhonemeMappingDialog::kFirstEdit + 4), "mouth L");
    choose(in_dir("new.mapping"));
    {
        // Confined to this block, so the limit applies to the export and is gone before the file
        // is read back.
        FileSizeLimit full;
        d.button_pressed(PhonemeMappingDialog::kExport);
    }
    // Entry 0 is the replace question and entry 1 the write error. rfind with position 0 tests for
    // a prefix, so more text may follow the report.
    ASSERT_EQ(alerts.texts.size(), 2u);
    const std::string report = QORMessage("stream/WritingError", MessageText(file.c_str())).text.c_str();
    EXPECT_EQ(alerts.texts[1].rfind(report, 0), 0u) << alerts.texts[1];
    EXPECT_EQ(text(), before);
}

}  // namespace
