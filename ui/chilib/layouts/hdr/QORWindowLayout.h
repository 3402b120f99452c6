// One window's stored placement (a rectangle in frame-client pixels, or in
// fractions of a reference size, and the visible flag), with the extra record
// a layout group handler needs to find a same-named window again.
#pragma once
#include "QORObject.h"
#include "QORString.h"
#include "QORStringList.h"
#include "Rectangle.h"

class ExtendedLayoutInfo : public QORObject {
    QOR_DECLARE_CLASS(ExtendedLayoutInfo)
public:
    explicit ExtendedLayoutInfo(const QORString& key = QORString(""), int group = -1);
    ExtendedLayoutInfo(const ExtendedLayoutInfo&) = default;
    explicit ExtendedLayoutInfo(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    const QORString& key() const { return key_; }
    int group() const { return group_; }
    // An empty string outside the list.
    QORString string_at(int index) const;
    void add_string(const QORString& text) { strings_.add(text); }
    int string_count() const { return strings_.count(); }

private:
    QORString key_;
    QORStringList strings_;
    int group_ = -1;
};

class QORWindowLayout : public QORObject {
    QOR_DECLARE_CLASS(QORWindowLayout)
public:
    // Streams before this version carry no visible flag; before the class
    // version, no extended information.
    static constexpr int kVisibleVersion = 153;
    static constexpr int kExtendedVersion = 158;

    QORWindowLayout() = default;
    QORWindowLayout(const QORRectangle& r, bool visible);
    explicit QORWindowLayout(QORIStream& in);
    ~QORWindowLayout() override;
    QORWindowLayout(const QORWindowLayout&) = delete;
    QORWindowLayout& operator=(const QORWindowLayout&) = delete;
    void storer(QOROStream& out) const override;
    // Same rectangle and flag, and a copy of the extended information.
    QORObject* copy() const override;
    QORWindowLayout* clone() const { return static_cast<QORWindowLayout*>(copy()); }

    virtual const QORRectangle& rect() const { return rect_; }
    virtual void set_rect(const QORRectangle& r) { rect_ = r; }
    virtual bool is_visible() const { return visible_; }
    virtual void set_visible(bool on) { visible_ = on; }
    virtual ExtendedLayoutInfo* extended_info() const { return extended_; }
    // Takes ownership; the previous record is deleted.
    virtual void set_extended_info(ExtendedLayoutInfo* info);

    // Width and height both at most 2: the rectangle holds fractions.
    bool is_fractions() const { return rect_.width() <= 2.0 && rect_.height() <= 2.0; }
    // Divides by the reference size (a zero side leaves that axis alone).
    void to_fractions(double width, double height);
    // Multiplies, only when the rectangle holds fractions.
    void to_pixels(double width, double height);
    // Pulls a window that lies off the right or top of the screen back in;
    // the size is kept.
    void fit_to_screen(double width, double height);

private:
    QORRectangle rect_;
    bool visible_ = true;
    ExtendedLayoutInfo* extended_ = nullptr;
};
