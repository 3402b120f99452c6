/*
 * Loads a sound from a sound file or from a stored .sndtrk folder, and keeps its samples in memory
 * with an optional list of phoneme marks. load() creates the track; samples() opens the sound on
 * first use, reading .wav files directly and passing other kinds through an external converter
 * into a temporary .wav. phonemes() builds its marks from a text file on first use, and
 * samples_for_range() places the samples against a time given in frames. A stored track needs its
 * folder set before either is loaded, since only leaf names are kept from the stream.
 */
#include "SoundTrack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertHandler.h"
#include "Change.h"
#include "ChangeRecorder.h"
#include "ChildProgram.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FileUtils.h"
#include "MessageText.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "Settings.h"
#include "WavFile.h"
#include "XSheetStoreController.h"

QOR_DEFINE_ABSTRACT_CLASS(SoundTrack_PBC, "QORObject", SoundTrack_PBC::kVersion)
QOR_DEFINE_CLASS(SoundTrack, "SoundTrack_PBC", SoundTrack_PBC::kVersion)

namespace {

// Phoneme files bigger than this are read only this far.
constexpr std::size_t kMaxPhonemeFile = 16u << 20;

// A name read from a stream: a string object or a null reference. Names from
// stored tracks are joined to their folder, so only a leaf name is kept; a
// name that leaves the folder is dropped.
bool read_name(QORIStream& in, QORString& name) {
    QORObject* ob = in.read_object(QORString::descriptor());
    if (in.error() != 0) return false;
    // A null reference counts as success and leaves the name as it was.
    if (ob == nullptr) return true;
    // An object already met in the stream has another owner, so it is deleted below only when this
    // read created it.
    const bool shared = in.last_read_was_back_reference();
    auto* s = dynamic_cast<QORString*>(ob);
    if (s == nullptr) {
        if (!shared) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return false;
    }
    QORString leaf = s->leaf_name();
    if (!shared) delete s;
    if (leaf == "." || leaf == "..") leaf = QORString();
    name = leaf;
    return true;
}

void write_name(QOROStream& out, const QORString& name) {
    out << (name.is_null() ? static_cast<const QORObject*>(nullptr) : static_cast<const QORObject*>(&name));
}

// Only a failed open gives false; a read that fails later ends the text with what has arrived.
bool read_text_file(const char* path, std::string& text) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() >= kMaxPhonemeFile) break;
    }
    ::close(fd);
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads "symbol milliseconds" pairs as "%s %d" would, with symbols cut to a
// bounded length; stops at the end or at a duration that is not a number.
template <class F>
void each_phoneme_pair(const std::string& text, F&& f) {
    // "a 120 b 80" gives (a, 120) and (b, 80). "a 12x b 5" gives (a, 12), then takes x as the next
    // symbol and stops at b.
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && is_space(text[i])) ++i;
        if (i >= n) return;
        const std::size_t start = i;
        while (i < n && !is_space(text[i])) ++i;
        const std::size_t len = std::min<std::size_t>(i - start, SoundTrack_PBC::kMaxPhonemeLength);
        QORString symbol(text.c_str() + start, static_cast<int>(len));
        while (i < n && is_space(text[i])) ++i;
        bool negative = false;
        if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        if (i >= n || text[i] < '0' || text[i] > '9') return;
        long long ms = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // From 1000000000000 on, further digits are consumed but not added, so a long run of
            // them cannot overflow.
            if (ms < 1000000000000LL) ms = ms * 10 + (text[i] - '0');
            ++i;
        }
        f(symbol, static_cast<double>(negative ? -ms : ms));
    }
}

// Cuts after whichever separator comes last; a bare file name gives an empty folder.
QORString folder_of(const QORString& path) {
    const int cut = std::max(path.last_index_of('/'), path.last_index_of('\\'));
    if (cut < 0) return QORString("");
    // A folder that is a lone separator stays as it is.
    return QORString(path, cut + 1);
}

}  // namespace

// ---- SoundTrack_PBC

SoundTrack_PBC::SoundTrack_PBC(QORIStream& in) : QORObject(in) {
    // The reads below follow the order in which storer() writes. After a failed one the remaining
    // fields keep their initial values.
    if (in.error() != 0) return;
    if (!read_name(in, file_name_) || !read_name(in, phoneme_file_) || !read_name(in, second_file_)) return;
    in >> offset_ >> rate_;
    if (!std::isfinite(offset_)) offset_ = 0.0f;
}

SoundTrack_PBC::~SoundTrack_PBC() {
    if (marks_ != nullptr) marks_->clear_and_delete();
}

void SoundTrack_PBC::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    out << static_cast<const QORObject*>(&file_name_);
    write_name(out, phoneme_file_);
    write_name(out, second_file_);
    out << offset_ << rate_;
}

// The folder is not stored with the track, so load() has to supply it again.
void SoundTrack_PBC::set_path(const QORString& path) {
    file_name_ = path.leaf_name();
    folder_ = folder_of(path);
}

QORLinkedList& SoundTrack_PBC::make_marks() {
    if (marks_ == nullptr) marks_ = std::make_unique<QORLinkedList>(false);
    return *marks_;
}

// Keeps the list sorted by start time. A new list first gets a "!" mark at zero. The search stops
// at the first later mark, so a mark at 1.0 added to 0, 1.0, 2.0 goes after the existing 1.0.
QORLinkOb* SoundTrack_PBC::add_phoneme(PhonemeMark* mark) {
    if (marks_ == nullptr) make_marks().append(new PhonemeMark(QORString("!"), 0.0f));
    for (QORLinkOb* l = marks_->head(); l != nullptr; l = l->next()) {
        if (static_cast<PhonemeMark*>(l->object())->start() > mark->start()) {
            auto* link = new QORLinkOb(mark);
            marks_->insert_link_before(l, link);
            return link;
        }
    }
    return marks_->append(mark);
}

// The mark survives but its link does not: the old link is deleted and the caller's pointer is set
// to the new one. Other copies of the old pointer are dead afterwards.
void SoundTrack_PBC::move_phoneme(QORLinkOb*& link, float start) {
    if (link == nullptr || marks_ == nullptr) return;
    auto* mark = static_cast<PhonemeMark*>(link->object());
    mark->set_start(start);
    delete marks_->unlink(link);
    link = add_phoneme(mark);
}

void SoundTrack_PBC::remove_phoneme(QORLinkOb* link) {
    if (link != nullptr && marks_ != nullptr) marks_->unlink(link);
}

// The caller gives up the change in both cases and must not use it afterwards; without a recorder
// it is deleted at once.
void SoundTrack_PBC::record_change(Change* change) {
    if (recorder_ != nullptr)
        recorder_->add_change(change);
    else
        delete change;
}

// ---- SoundTrack

SoundTrack::SoundTrack(const char* path) {
    const QORString p(path);
    set_path(p);
    open_sound(p);
}

// The sound is not opened here because the folder is not known yet; samples() does it later.
SoundTrack::SoundTrack(QORIStream& in) : SoundTrack_PBC(in) {}

namespace {
SoundTrack::ReleaseHook g_release_hook = nullptr;
}  // namespace

void SoundTrack::set_release_hook(ReleaseHook hook) { g_release_hook = hook; }

// The hook runs before the members are destroyed, so it still finds the samples in place.
SoundTrack::~SoundTrack() {
    if (g_release_hook != nullptr) g_release_hook(this);
}

// Gives a track owned by the caller, or null. A plain sound file must load its samples to count as
// a success; a stored track is returned once its record is read, even if its sound then cannot be
// opened.
SoundTrack* SoundTrack::load(const QORString& path) {
    if (path.extension() != ".sndtrk") {
        auto* track = new SoundTrack(path.c_str());
        if (track->is_loaded()) return track;
        delete track;
        return nullptr;
    }
    XSheetStoreController& c = XSheetStoreController::instance();
    // A track may be opened while a scene is read: its folder, mode and
    // failure state are put back afterwards.
    const int old_mode = c.mode();
    const QORString old_root = c.root_path();
    const bool was_failed = c.is_failed();
    char cwd[4096];
    const bool have_cwd = ::getcwd(cwd, sizeof cwd) != nullptr;
    c.set_mode(XSheetStoreController::kLoading | XSheetStoreController::kTrackChanges);
    SoundTrack* track = nullptr;
    QORString folder;
    if (c.enter_folder(path, 0, 1)) {
        folder = c.current_path();
        if (QORIStream* in = c.open_section(QORString("SoundTrack.contents"))) {
            QORObject* ob = in->read_object(SoundTrack::descriptor());
            const bool shared = in->last_read_was_back_reference();
            // A back reference is refused but not deleted, as it belongs elsewhere. An object of
            // the wrong class, or one read with an error, is deleted below.
            track = shared ? nullptr : dynamic_cast<SoundTrack*>(ob);
            if (in->error() != 0 || track == nullptr) {
                if (!shared) delete ob;
                track = nullptr;
            }
            delete in;
        }
    }
    c.set_mode(old_mode);
    if (!old_root.is_empty()) {
        c.set_root_path(old_root);
        change_directory(old_root);
    }
    // A failure from before this call stays set; only one raised here is wiped.
    if (!was_failed) c.clear_failed();
    if (have_cwd && ::chdir(cwd) != 0) {
        // The folder we came from has gone; nothing depends on it here.
    }
    if (track == nullptr) return nullptr;
    if (folder.is_empty()) folder = path;
    folder.append_separator();
    // The folder must be in place before samples(), which opens path().
    track->set_folder(folder);
    track->samples();
    return track;
}

bool SoundTrack::open_sound(const QORString& path) {
    // Set before the attempt, so that samples() does not try a failed sound again on each call.
    opened_ = true;
    if (failed_) return false;
    if (path.extension() == ".wav")
        read_wave_file(path);
    else
        convert_and_read(path);
    // Fewer than 8 bits give zero whole bytes per sample, which the byte offsets in
    // samples_for_range() could not use.
    if (bytes_per_sample_ == 0) loaded_ = false;
    return loaded_;
}

bool SoundTrack::read_wave_file(const QORString& path) {
    if (failed_) return false;
    WavInfo info;
    std::unique_ptr<std::uint8_t[]> data;
    if (read_wav_file(path.c_str(), info, data) != WavError::kNone) {
        failed_ = true;
        return false;
    }
    format_ = info.format;
    channels_ = format_.channels;
    sample_rate_ = format_.samples_per_second;
    bits_ = format_.bits_per_sample;
    bytes_per_sample_ = bits_ / 8;
    data_size_ = info.data_size;
    // 176400 bytes at 88200 bytes per second last 2 seconds.
    duration_ = static_cast<float>(static_cast<double>(data_size_) / format_.average_bytes_per_second);
    samples_ = std::move(data);
    bytes_read_ = data_size_;
    loaded_ = true;
    return true;
}

bool SoundTrack::convert_and_read(const QORString& path) {
    const QORString converter = defaults_string(QORString(converter_setting()), QORString(""));
    // The converter must be named by its full path, so neither the working folder nor a search
    // path decides which program runs.
    if (converter.is_empty() || converter.c_str()[0] != '/' || ::access(converter.c_str(), X_OK) != 0) {
        alert(QORMessage("soundtrack/CantRunSoxnt"));
        failed_ = true;
        return false;
    }
    // The output goes to a private folder of our own, removed afterwards.
    std::string pattern = std::string(temp_directory()) + "/kaldra-sound-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern names the real folder from here on.
    if (::mkdtemp(pattern.data()) == nullptr) {
        failed_ = true;
        return false;
    }
    QORString out(pattern.c_str());
    QORString leaf = path.leaf_name();
    leaf.replace_extension(QORString(".wav"));
    out.add_path_component(leaf);
    const char* argv[] = {converter.c_str(), path.c_str(), "-t", "wav", out.c_str(), nullptr};
    const int child = spawn_program(0, 0, converter, argv);
    if (child < 1) {
        alert(QORMessage("soundtrack/CantRunSoxnt"));
        failed_ = true;
    } else {
        int status = -1;
        // The output is read only after the converter has ended with status 0; before that it
        // could be incomplete.
        if (wait_for_program(status, child) != child || status != 0)
            failed_ = true;
        else
            read_wave_file(out);
    }
    // The samples are in memory by now. The file goes first, because a folder must be empty to be
    // removed.
    remove_file(out);
    remove_directory(QORString(pattern.c_str()));
    return loaded_;
}

std::uint8_t* SoundTrack::samples() {
    if (!opened_) open_sound(path());
    return loaded_ ? samples_.get() : nullptr;
}

// Each duration sets where the next mark starts, counting from the offset. With offset 0.5 and "a
// 120 b 80" the marks are "!" at 0, a at 0.5 and b at 0.62. Without a phoneme file name this gives
// the existing marks, or null.
QORLinkedList* SoundTrack::phonemes() {
    if (phoneme_file_name().is_empty() || marks() != nullptr) return marks();
    double start = offset();
    const QORString file = folder() + phoneme_file_name();
    std::string text;
    if (!read_text_file(file.c_str(), text)) {
        alert(QORMessage("soundtrack/CantLoadPhone", MessageText(file)));
        return nullptr;
    }
    // The list is made only after the file was read, so a failed load leaves marks() null and the
    // next call tries again.
    QORLinkedList& list = make_marks();
    if (start > 0) list.append(new PhonemeMark(QORString("!"), 0.0f));
    each_phoneme_pair(text, [&](const QORString& symbol, double ms) {
        list.append(new PhonemeMark(symbol, static_cast<float>(start)));
        start += ms * 0.001;
    });
    return &list;
}

void SoundTrack::write_wave_file(const QORString& path) {
    if (samples_ == nullptr) return;
    write_wav_file(path.c_str(), format_, samples_.get(), static_cast<std::uint64_t>(bytes_read_));
}

// Gives the samples from first_frame to the end of the sound; the caller cuts them to its range.
// Length and silence are in bytes, and data points into the track's own buffer, so it must not
// outlive the track.
void SoundTrack::samples_for_range(double frames_per_second, double first_frame, std::uint8_t*& data,
                                   std::int64_t& length, std::int64_t& leading_silence) {
    data = nullptr;
    length = 0;
    leading_silence = 0;
    std::uint8_t* bytes = samples();
    if (bytes == nullptr || frames_per_second <= 0) return;
    // The number of sample frames by which the sound starts after the range. At 22050 Hz, offset
    // 0.5 and 24 frames per second, frame 0 gives 11025 and frame 24 gives -11025; for 16-bit
    // stereo that is 44100 bytes of silence, or 44100 bytes skipped.
    const double t = sample_rate_ * (static_cast<double>(offset()) - first_frame / frames_per_second);
    // Beyond any real sound: nothing overlaps the range.
    if (!std::isfinite(t) || std::fabs(t) > 9.0e15 / (bytes_per_sample_ * channels_ + 1)) return;
    // Truncating before multiplying keeps lead on a whole sample frame, so channels and bytes stay
    // aligned.
    const std::int64_t lead = static_cast<std::int64_t>(std::trunc(t)) * bytes_per_sample_ * channels_;
    if (lead < 0) {
        // When nothing is left the sound ended before the range, and the outputs stay null and
        // zero.
        const std::int64_t rest = lead + data_size_;
        if (rest > 0) {
            data = bytes + (-lead);
            length = rest;
        }
    } else {
        leading_silence = lead;
        data = bytes;
        length = data_size_;
    }
}

// Durations stay in milliseconds, unlike the start times phonemes() makes of them. Pairs are added
// after those already in the vector.
bool read_phoneme_pairs(const QORString& path, std::vector<PhonemePair>& pairs) {
    std::string text;
    if (!read_text_file(path.c_str(), text)) return false;
    each_phoneme_pair(text, [&](const QORString& symbol, double ms) { pairs.push_back({symbol, ms}); });
    return true;
}
