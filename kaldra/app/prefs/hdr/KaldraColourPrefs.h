// The application's colour preferences: the node and column family colours,
// the two selection colours, the XSheet options and the numbered window
// layouts, kept in "Kaldra/.ColorPrefs.nt" in the preferences folder.
#pragma once
#include <memory>
#include <vector>

#include "QORColour.h"
#include "QORString.h"
#include "WindowLayoutShotbox.h"

class ColourPrefsListener;

class KaldraColourPrefs : public QORObject {
    QOR_DECLARE_CLASS(KaldraColourPrefs)
public:
    static constexpr int kColours = 11;
    static constexpr int kSelectedColumns = 9;
    static constexpr int kSelectedFrames = 10;

    // Default colours, modified, an empty shotbox.
    KaldraColourPrefs();
    // Streams before 92 hold five family colours, before 142 eight.
    explicit KaldraColourPrefs(QORIStream& in);
    ~KaldraColourPrefs() override;
    KaldraColourPrefs(const KaldraColourPrefs&) = delete;
    KaldraColourPrefs& operator=(const KaldraColourPrefs&) = delete;
    void storer(QOROStream& out) const override;

    // Read on first use; defaults when the file is missing or unreadable.
    static KaldraColourPrefs& instance();
    // "<prefs>/Kaldra/.ColorPrefs.nt".
    static QORString file_path();
    // Null when the file cannot be read or holds no colour preferences.
    static std::unique_ptr<KaldraColourPrefs> read_file(const QORString& path);
    // Makes the folder (0755) and writes the file by write-and-rename; false
    // after "base/CantMakePrefsDir" or a stream error.
    bool save();
    bool write_file(const QORString& path);

    // Colour n (0 to 10); with each channel a fifth of the way closer to white when asked.
    QORColour colour_at(int n, bool lighten) const;
    void set_colour(int n, const QORColour& colour);
    const QORColour& colours() const { return colours_[2]; }
    const QORColour& selected_columns_colour() const { return colours_[kSelectedColumns]; }
    const QORColour& selected_frames_colour() const { return colours_[kSelectedFrames]; }
    void set_selected_columns_colour(const QORColour& colour);
    void set_selected_frames_colour(const QORColour& colour);
    bool auto_column_order() const { return auto_column_order_; }
    void set_auto_column_order(bool on);
    bool option2() const { return option2_; }
    bool option3() const { return option3_; }
    bool modified() const { return modified_ != 0; }
    WindowLayoutShotbox& layout_shotbox() { return *shotbox_; }

    void add_listener(ColourPrefsListener* l);
    void remove_listener(ColourPrefsListener* l);

private:
    QORColour colours_[kColours];
    mutable unsigned char modified_ = 1;
    std::unique_ptr<WindowLayoutShotbox> shotbox_;
    bool auto_column_order_ = true;
    bool option2_ = false;
    bool option3_ = false;
    std::vector<ColourPrefsListener*> listeners_;
};

// Hears about colour changes; joins the colour preferences while it lives.
class ColourPrefsListener : public QORObject {
public:
    ColourPrefsListener();
    ~ColourPrefsListener() override;
    virtual void selected_columns_colour_changed() {}
    virtual void selected_frames_colour_changed() {}
    virtual void colour_changed(int) {}
};
