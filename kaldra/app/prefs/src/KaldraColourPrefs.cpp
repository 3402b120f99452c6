/*
 * Loads, keeps, saves and announces the colour settings together with their window-layout shotbox.
 * The first call to instance() tries the preferences file, then the same name without its suffix,
 * then the built-in defaults, and that object serves all later calls. The streaming constructor
 * must read fields in the order storer() writes them, while also accepting older, shorter layouts.
 * The colour setters mark the object modified and call the listeners, which join and leave through
 * the constructor and destructor of ColourPrefsListener.
 */
#include "KaldraColourPrefs.h"

#include <algorithm>

#include "QORClass.h"
#include "FileSource.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "PrefsFolder.h"

QOR_DEFINE_CLASS(KaldraColourPrefs, "QORObject", 142)

KaldraColourPrefs::KaldraColourPrefs() : shotbox_(std::make_unique<WindowLayoutShotbox>()) {
    // A row's position is its index in colours_, so moving a row gives its default to another
    // colour.
    static const float kDefaults[kColours][3] = {
        {0.667f, 0.71f, 0.8f},   {0.73f, 0.457f, 0.484f},  {0, 0, 0},
        {0.527f, 0.687f, 0.558f}, {0.589f, 0.551f, 0.734f}, {0.668f, 0.511f, 0.7234f},
        {0.789f, 0.672f, 0.551f}, {0.9f, 0.9f, 0.9f},       {0.953f, 0.647f, 0.929f},
        {0.976471f, 0.976471f, 0.578125f}, {0.580392f, 1.0f, 0.533333f},
    };
    for (int n = 0; n < kColours; ++n) colours_[n] = QORColour(kDefaults[n][0], kDefaults[n][1], kDefaults[n][2]);
}

KaldraColourPrefs::KaldraColourPrefs(QORIStream& in) : QORObject(in), modified_(0) {
    const int v = in.version();
    // Version 91 holds five family colours, versions 92 to 141 hold eight, and 142 onwards nine.
    const int families = v >= 142 ? 9 : v < 92 ? 5 : 8;
    for (int n = 0; n < families && in.error() == 0; ++n) colours_[n] = QORColour(in);
    // These two come right after the families in the stream, however many there were, but go to
    // fixed slots.
    for (int n = kSelectedColumns; n <= kSelectedFrames && in.error() == 0; ++n) colours_[n] = QORColour(in);
    if (v > 101 && in.error() == 0) {
        QORObject* ob = in.read_object(WindowLayoutShotbox::descriptor());
        // A back reference belongs to the stream; only a fresh object is ours.
        if (auto* box = dynamic_cast<WindowLayoutShotbox*>(ob); box && !in.last_read_was_back_reference())
            shotbox_.reset(box);
        else if (ob && !in.last_read_was_back_reference())
            delete ob;
    }
    // Streams before version 102, and those with no usable shotbox object, get a new one, so
    // shotbox_ is set whichever constructor ran.
    if (!shotbox_) shotbox_ = std::make_unique<WindowLayoutShotbox>();
    // A flag missing from an older stream takes the value set just before its test: on for the
    // column order, off for both options. Version 112, for example, has the second flag but not
    // the third.
    int flag = 1;
    if (v > 102 && in.error() == 0) in >> flag;
    auto_column_order_ = flag != 0;
    flag = 0;
    if (v >= 112 && in.error() == 0) in >> flag;
    option2_ = flag != 0;
    flag = 0;
    if (v > 113 && in.error() == 0) in >> flag;
    option3_ = flag != 0;
}

KaldraColourPrefs::~KaldraColourPrefs() = default;

void KaldraColourPrefs::storer(QOROStream& out) const {
    modified_ = 0;
    QORObject::storer(out);
    for (int n = 0; n < kColours; ++n) colours_[n].storer(out);
    out << static_cast<const QORObject*>(shotbox_.get());
    out << (auto_column_order_ ? 1 : 0) << (option2_ ? 1 : 0) << (option3_ ? 1 : 0);
}

QORString KaldraColourPrefs::file_path() {
    QORString path = kaldra_prefs_folder(false);
    path.add_path_component(QORString(".ColorPrefs.nt"));
    return path;
}

std::unique_ptr<KaldraColourPrefs> KaldraColourPrefs::read_file(const QORString& path) {
    HeaderIStream in(new FileSource(path.c_str(), FileSource::RegularFileOnly{}), true);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(descriptor());
    if (!ob || in.last_read_was_back_reference()) return nullptr;
    std::unique_ptr<QORObject> owned(ob);
    // On a stream error or a wrong class, owned deletes the object, so a partly read one is not
    // handed out.
    if (in.error() != 0 || !dynamic_cast<KaldraColourPrefs*>(ob)) return nullptr;
    return std::unique_ptr<KaldraColourPrefs>(static_cast<KaldraColourPrefs*>(owned.release()));
}

KaldraColourPrefs& KaldraColourPrefs::instance() {
    static std::unique_ptr<KaldraColourPrefs> prefs;
    if (prefs) return *prefs;
    const QORString path = file_path();
    prefs = read_file(path);
    if (!prefs) {
        // An older file without the suffix.
        std::string plain = path.c_str();
        // Drops the three characters of ".nt", turning ".ColorPrefs.nt" into ".ColorPrefs";
        // file_path() has always appended them, so the length suffices.
        plain.resize(plain.size() - 3);
        prefs = read_file(QORString(plain.c_str()));
    }
    if (!prefs) prefs = std::make_unique<KaldraColourPrefs>();
    return *prefs;
}

bool KaldraColourPrefs::save() {
    if (kaldra_prefs_folder(true).is_empty()) return false;
    return write_file(file_path());
}

bool KaldraColourPrefs::write_file(const QORString& path) { return save_binary_object_file(path.c_str(), this); }

QORColour KaldraColourPrefs::colour_at(int n, bool lighten) const {
    if (n < 0 || n >= kColours) return QORColour();
    QORColour c = colours_[n];
    if (lighten) c.fade_to_white(0.8);
    return c;
}

void KaldraColourPrefs::set_colour(int n, const QORColour& colour) {
    if (n < 0 || n >= kColours) return;
    colours_[n] = colour;
    modified_ = 1;
    // The loop walks a copy, so a listener may add or remove listeners from its callback; such
    // changes count from the next notification.
    for (ColourPrefsListener* l : std::vector<ColourPrefsListener*>(listeners_)) l->colour_changed(n);
}

void KaldraColourPrefs::set_selected_columns_colour(const QORColour& colour) {
    colours_[kSelectedColumns] = colour;
    modified_ = 1;
    for (ColourPrefsListener* l : std::vector<ColourPrefsListener*>(listeners_)) l->selected_columns_colour_changed();
}

void KaldraColourPrefs::set_selected_frames_colour(const QORColour& colour) {
    colours_[kSelectedFrames] = colour;
    modified_ = 1;
    for (ColourPrefsListener* l : std::vector<ColourPrefsListener*>(listeners_)) l->selected_frames_colour_changed();
}

void KaldraColourPrefs::set_auto_column_order(bool on) { auto_column_order_ = on; }

void KaldraColourPrefs::add_listener(ColourPrefsListener* l) {
    // Null and repeated listeners are ignored, so one removal undoes any number of adds.
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void KaldraColourPrefs::remove_listener(ColourPrefsListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

ColourPrefsListener::ColourPrefsListener() { KaldraColourPrefs::instance().add_listener(this); }

ColourPrefsListener::~ColourPrefsListener() { KaldraColourPrefs::instance().remove_listener(this); }
