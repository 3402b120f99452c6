// The user's names for the 59 phonemes (the labels of phoneme marks), kept in
// "Phonemes.cfg": the user's copy in the preferences folder is read first,
// then the copy that comes with the program's data; saving writes the user's.
#pragma once
#include "QORObject.h"
#include "QORString.h"
#include "PhonemeTables.h"

class PhonemeConfig : public QORObject {
    QOR_DECLARE_CLASS(PhonemeConfig)
public:
    static constexpr int kVersion = 55;

    // Every phoneme named by its own symbol.
    PhonemeConfig();
    explicit PhonemeConfig(QORIStream& in);
    void storer(QOROStream& out) const override;

    // 0 when set; 1 (with a program error) for an index outside 0..58 or a
    // text that another group's phoneme already uses.
    int set_user_phoneme(int index, const QORString& text);
    // "" when no entry has the symbol (or the user phoneme).
    QORString user_phoneme_of(const QORString& symbol) const;
    QORString phoneme_of(const QORString& user_phoneme) const;
    // "0" for an index outside 0..58.
    QORString user_phoneme_at(int index) const;
    const QORString& symbol_at(int index) const;

    // Writes the user's "Phonemes.cfg"; false when it could not be written.
    bool save() const;
    bool save_to(const QORString& path) const;
    // The configuration a file holds; null when it cannot be read.
    static PhonemeConfig* read(const QORString& path);
    static QORString user_file_path();
    static QORString data_file_path();

private:
    QORString symbols_[phonemes::kCount];
    QORString users_[phonemes::kCount];
};

// The program's one configuration: the user's file, else the data copy, else
// the default; made on first use.
PhonemeConfig* phoneme_config();
