/*
 * Holds the user's own name for each phoneme symbol, in two arrays that share the index of
 * phonemes::config_entry. Lookups go both ways by linear search, and the pairs are stored as an
 * object file. phoneme_config loads one shared object on first use, from the user's file, else the
 * data directory's, else the built-in defaults.
 */
#include "PhonemeConfig.h"

#include <memory>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "ProcessEnv.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SoundObjectFiles.h"

QOR_DEFINE_CLASS(PhonemeConfig, "QORObject", PhonemeConfig::kVersion)

namespace {
const char* const kSource = "\\common\\sound\\lib\\src\\PhonemeConfig";
constexpr int kOldFileLine = 95;
constexpr int kRangeLine = 231;
constexpr int kConflictLine = 239;
}  // namespace

PhonemeConfig::PhonemeConfig() {
    for (int i = 0; i < phonemes::kCount; ++i) {
        symbols_[i] = phonemes::config_entry(i).symbol;
        users_[i] = symbols_[i];
    }
}

PhonemeConfig::PhonemeConfig(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    // An old file is reported but sets no stream error here, and both arrays keep their initial
    // strings.
    if (in.version() < 4) {
        program_error_stream(kSource, kOldFileLine) << "Cant read old file.\n";
        return;
    }
    // Symbol and user name alternate, the order storer writes; the two must change together.
    for (int i = 0; i < phonemes::kCount && in.error() == 0; ++i) {
        symbols_[i] = QORString(in);
        users_[i] = QORString(in);
    }
}

void PhonemeConfig::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    for (int i = 0; i < phonemes::kCount; ++i) {
        out.store(symbols_[i]);
        out.store(users_[i]);
    }
}

// Returns 0 when the name is set and 1 when it is refused, with the old name kept.
int PhonemeConfig::set_user_phoneme(int index, const QORString& text) {
    if (index < 0 || index >= phonemes::kCount) {
        program_error_stream(kSource, kRangeLine) << "index " << index << " out of range\n";
        return 1;
    }
    const int group = phonemes::config_entry(index).group;
    for (int j = 0; j < phonemes::kCount; ++j) {
        // A name may be shared inside a group but not across groups. With the defaults, "T" may be
        // called "D", both being in group 6, but "S" in group 3 may not. Groups go by position in
        // the table, not by the stored symbol.
        if (users_[j] == text && symbols_[j] != symbols_[index] && phonemes::config_entry(j).group != group) {
            program_error_stream(kSource, kConflictLine)
                << "new user phoneme " << text.c_str() << " exists in another group\n";
            return 1;
        }
    }
    users_[index] = text;
    return 0;
}

QORString PhonemeConfig::user_phoneme_of(const QORString& symbol) const {
    for (int i = 0; i < phonemes::kCount; ++i)
        if (symbols_[i] == symbol) return users_[i];
    return QORString("");
}

// Symbols of one group can share a user name; the one with the lowest index is returned.
QORString PhonemeConfig::phoneme_of(const QORString& user_phoneme) const {
    for (int i = 0; i < phonemes::kCount; ++i)
        if (users_[i] == user_phoneme) return symbols_[i];
    return QORString("");
}

QORString PhonemeConfig::user_phoneme_at(int index) const {
    // Out of range gives "0" here, but an empty string from symbol_at.
    if (index < 0 || index >= phonemes::kCount) return QORString("0");
    return users_[index];
}

const QORString& PhonemeConfig::symbol_at(int index) const {
    // Static because a reference to it is returned.
    static const QORString none("");
    return index >= 0 && index < phonemes::kCount ? symbols_[index] : none;
}

QORString PhonemeConfig::user_file_path() {
    QORString dir = user_prefs_dir();
    // An empty path means there is no preferences directory, and save then gives up.
    if (dir.is_empty()) return dir;
    dir.add_path_component(QORString("phonemes"));
    dir.add_path_component(QORString("Phonemes.cfg"));
    return dir;
}

QORString PhonemeConfig::data_file_path() {
    QORString path(data_directory());
    path.add_path_component(QORString("phonemes"));
    path.add_path_component(QORString("Phonemes.cfg"));
    return path;
}

bool PhonemeConfig::save() const {
    const QORString path = user_file_path();
    if (path.is_empty()) return false;
    // The result is not looked at; if the directory is missing, it is the write that decides what
    // save returns.
    make_directory_path(path.dir_name(), 0755);
    return save_to(path);
}

bool PhonemeConfig::save_to(const QORString& path) const { return write_object_file(path, *this); }

PhonemeConfig* PhonemeConfig::read(const QORString& path) {
    std::unique_ptr<QORObject> ob(read_object_file(path, PhonemeConfig::descriptor()));
    auto* config = dynamic_cast<PhonemeConfig*>(ob.get());
    // Ownership passes to the caller; null means no object of this class was read.
    if (config != nullptr) ob.release();
    return config;
}

PhonemeConfig* phoneme_config() {
    // Set up once and never freed or read again here. All callers share the object, so they must
    // not delete it, and a change made by one is seen by the others.
    static PhonemeConfig* config = [] {
        PhonemeConfig* c = PhonemeConfig::read(PhonemeConfig::user_file_path());
        if (c == nullptr) c = PhonemeConfig::read(PhonemeConfig::data_file_path());
        return c != nullptr ? c : new PhonemeConfig();
    }();
    return config;
}
