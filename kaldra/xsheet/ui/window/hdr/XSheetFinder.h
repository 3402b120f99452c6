// The program's find handler for exposure sheets: keeps the text and the
// options of the Find dialog, which it owns, and runs the search in the
// current scene's sheet.
#pragma once
#include <memory>

#include "QORObject.h"
#include "QORString.h"

class XSheetFindDialog;

class XSheetFinder : public QORObject {
public:
    // Option bits: 0 forwards, 1 collapsed columns too, 2 whole words, 3 headers only.
    enum { kForwards = 1, kCollapsed = 2, kWholeWord = 4, kHeadersOnly = 8 };

    static XSheetFinder& instance();

    // Searches forwards (d >= 1) or backwards from the current frame; the
    // root view's answer (frame found, -1 a header, 0 none), 0 without a sheet.
    virtual int find_next(int direction);
    virtual void set_text(const QORString& text) { text_ = text; }
    virtual void set_options(int options) { options_ = options; }
    virtual void show_dialog();
    virtual int query() const { return 0; }
    virtual void nothing() {}

    const QORString& text() const { return text_; }
    int options() const { return options_; }
    XSheetFindDialog* dialog() const { return dialog_.get(); }

private:
    XSheetFinder();
    ~XSheetFinder() override;

    QORString text_;
    int options_ = 0;
    std::unique_ptr<XSheetFindDialog> dialog_;
};
