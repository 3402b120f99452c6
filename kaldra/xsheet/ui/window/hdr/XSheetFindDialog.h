// The modeless "Find" dialog of the exposure sheet: the text, the direction
// and the three search switches, handed to its searcher on "Find next".
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class XSheetFinder;

class XSheetFindDialog : public QDialog {
public:
    // Control identifiers; the direction's radio group starts at kDirection.
    enum {
        kFindText = 3290, kFindNext = 3291, kDirection = 3292, kSearchCollapsed = 3293, kWholeWord = 3294,
        kHeadersOnly = 3295, kCancel = 2
    };
    XSheetFindDialog();

    // true: the controls into the members; false: the members into the controls.
    void update_data(bool save);
    // Text, options, then the search in the chosen direction.
    void find_next();

    QString find_text;
    int direction = 0;  // 0 forwards, 1 backwards
    bool search_collapsed = false;
    bool whole_word = false;
    bool headers_only = false;
    XSheetFinder* searcher = nullptr;

    QLineEdit* text_box() const { return text_; }
    QRadioButton* backwards_button() const { return backwards_; }
    QCheckBox* box(int id) const;

private:
    QLineEdit* text_;
    QRadioButton* forwards_;
    QRadioButton* backwards_;
    QCheckBox* collapsed_;
    QCheckBox* whole_;
    QCheckBox* headers_;
};
