// One sound of a scene in memory: its samples and wave format, where it starts
// on the scene's timeline, and the phoneme marks that drive lip-sync. Tracks
// open WAV files with our own reader, other sound files through the configured
// converter program, and ".sndtrk" folders through the scene folder controller.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "QORLinkedList.h"
#include "QORObject.h"
#include "QORString.h"
#include "WaveFormat.h"

class Change;
class ChangeRecorder;
class WaveformGraphic;

// One phoneme of a track's breakdown: its symbol and its start in seconds on
// the scene's timeline, with the marker that shows it (not owned).
class PhonemeMark : public QORObject {
public:
    PhonemeMark(const QORString& name, float start) : name_(name), start_(start) {}
    const QORString& name() const { return name_; }
    float start() const { return start_; }
    void set_start(float s) { start_ = s; }
    QORObject* graphic() const { return graphic_; }
    void set_graphic(QORObject* g) { graphic_ = g; }

private:
    QORString name_;
    float start_;
    QORObject* graphic_ = nullptr;
};

// The portable part: names, offset, phoneme marks and the stored form.
class SoundTrack_PBC : public QORObject {
    QOR_DECLARE_CLASS(SoundTrack_PBC)
public:
    static constexpr int kVersion = 55;
    // Phoneme symbols longer than this are cut when a phoneme file is read.
    static constexpr int kMaxPhonemeLength = 64;

    SoundTrack_PBC() = default;
    explicit SoundTrack_PBC(QORIStream& in);
    SoundTrack_PBC(const SoundTrack_PBC&) = delete;
    SoundTrack_PBC& operator=(const SoundTrack_PBC&) = delete;
    ~SoundTrack_PBC() override;
    void storer(QOROStream& out) const override;

    // Inserts a mark in time order (after the marks that start at the same
    // time) and returns its link; a track without marks first gets "!" at 0.
    virtual QORLinkOb* add_phoneme(PhonemeMark* mark);
    virtual void write_wave_file(const QORString& path) = 0;

    // The mark's start becomes start and the mark moves to its place; link
    // is replaced by the mark's new link.
    void move_phoneme(QORLinkOb*& link, float start);
    // Unlinks the link; the caller keeps the link and the mark.
    void remove_phoneme(QORLinkOb* link);
    void record_change(Change* change);
    void set_change_recorder(ChangeRecorder* r) { recorder_ = r; }
    ChangeRecorder* change_recorder() const { return recorder_; }
    WaveformGraphic* waveform_graphic() const { return waveform_; }
    void set_waveform_graphic(WaveformGraphic* g) { waveform_ = g; }

    const QORString& file_name() const { return file_name_; }
    const QORString& folder() const { return folder_; }
    const QORString& phoneme_file_name() const { return phoneme_file_; }
    const QORString& second_file_name() const { return second_file_; }
    void set_phoneme_file_name(const QORString& name) { phoneme_file_ = name; }
    void set_folder(const QORString& folder) { folder_ = folder; }
    float offset() const { return offset_; }
    void set_offset(float seconds) { offset_ = seconds; }
    int rate() const { return rate_; }
    QORString path() const { return folder_ + file_name_; }

protected:
    // The path split into leaf name and folder (ending with its separator).
    void set_path(const QORString& path);
    QORLinkedList* marks() const { return marks_.get(); }
    QORLinkedList& make_marks();

private:
    ChangeRecorder* recorder_ = nullptr;
    WaveformGraphic* waveform_ = nullptr;
    QORString file_name_;
    QORString folder_;
    QORString phoneme_file_;
    QORString second_file_;
    float offset_ = 0.0f;
    int rate_ = 24;
    std::unique_ptr<QORLinkedList> marks_;
};

class SoundTrack : public SoundTrack_PBC {
    QOR_DECLARE_CLASS(SoundTrack)
public:
    // A sound file or a ".sndtrk" folder; null when it cannot be opened (a
    // folder whose sound is missing still gives its track).
    static SoundTrack* load(const QORString& path);

    // Opens the sound at once; is_loaded tells whether it could be read.
    explicit SoundTrack(const char* path);
    explicit SoundTrack(QORIStream& in);
    ~SoundTrack() override;

    double sample_rate() const { return sample_rate_; }
    double seconds_per_sample() const { return sample_rate_ > 0 ? 1.0 / sample_rate_ : 0.0; }
    int channels() const { return channels_; }
    bool is_stereo() const { return channels_ == 2 || channels_ == 4; }
    int bits_per_sample() const { return bits_; }
    int bytes_per_sample() const { return bytes_per_sample_; }
    float duration() const { return duration_; }
    std::int64_t data_size() const { return data_size_; }
    std::int64_t bytes_read() const { return bytes_read_; }
    bool is_loaded() const { return loaded_; }
    bool has_failed() const { return failed_; }
    const WaveFormat& wave_format() const { return format_; }

    // The sample bytes, opening the sound first for a track read from a
    // stream; null when the sound cannot be read.
    std::uint8_t* samples();
    // The marks, read from the phoneme file on first demand; null without one.
    QORLinkedList* phonemes();
    void write_wave_file(const QORString& path) override;

    // The bytes that belong to the range of the timeline from frame index
    // first_frame (0-based) at frames_per_second: data and length, with the
    // silent bytes that come before the sound when it starts later.
    void samples_for_range(double frames_per_second, double first_frame, std::uint8_t*& data, std::int64_t& length,
                           std::int64_t& leading_silence);

    // The setting naming the converter program (an absolute path) that turns
    // other sound files into WAV files.
    static const char* converter_setting() { return "SoundConverter"; }

    // Told of every track about to be deleted, while it is still whole, so
    // that whatever plays it stops first.
    using ReleaseHook = void (*)(SoundTrack* track);
    static void set_release_hook(ReleaseHook hook);

private:
    bool open_sound(const QORString& path);
    bool read_wave_file(const QORString& path);
    bool convert_and_read(const QORString& path);

    std::unique_ptr<std::uint8_t[]> samples_;
    std::int64_t bytes_read_ = 0;
    int channels_ = 0;
    double sample_rate_ = 0.0;
    int bits_ = 0;
    int bytes_per_sample_ = 0;
    float duration_ = 0.0f;
    std::int64_t data_size_ = 0;
    bool loaded_ = false;
    bool failed_ = false;
    bool opened_ = false;
    WaveFormat format_;
};

// Converts and mixes the tracks for frames first .. last (1-based, inclusive)
// at frames_per_second into one PCM buffer of length bytes in format, from
// the range's start to the end of the last sound in it (silence follows); the
// buffer is null (length 0) when there is nothing to mix.
void mix_sound_tracks(const QORLinkedList& tracks, unsigned first, unsigned last, int frames_per_second,
                      WaveFormat& format, std::unique_ptr<std::uint8_t[]>& buffer, std::int64_t& length);

// One "symbol milliseconds" pair of a phoneme file.
struct PhonemePair {
    QORString symbol;
    double milliseconds;
};

// The pairs of a phoneme file, read with the same bounds as a track's marks
// (file size, symbol length); false when the file does not open.
bool read_phoneme_pairs(const QORString& path, std::vector<PhonemePair>& pairs);
