// Where a reader that must not report stream errors itself records the code of
// a failed stream instead: the owner of several member readers tests `error`
// once they are done.
#pragma once
#include "QORString.h"

class QORStreamErrManager : public QORObject {
    QOR_DECLARE_CLASS(QORStreamErrManager)
public:
    QORStreamErrManager() = default;
    explicit QORStreamErrManager(QORIStream& in);

    void storer(QOROStream& out) const override;

    virtual void set_flag1(bool on) { flag1_ = on; }
    virtual void set_flag3(bool on) { flag3_ = on; }
    virtual void set_flag2(bool on) { flag2_ = on; }
    // Sets both names to text.
    virtual void set_names(const QORString& text);
    virtual QORString* name2() { return &name2_; }
    virtual void set_error(int code) { error_ = code; }
    virtual void set_code2(int code) { code2_ = code; }
    // Clears the error and flags 1 and 3 and sets flag 2; code2 and the names stay.
    virtual void reset(bool flag2);
    virtual int error() const { return error_; }
    virtual bool flag1() const { return flag1_; }
    virtual bool flag3() const { return flag3_; }
    virtual bool flag2() const { return flag2_; }
    virtual QORString* name1() { return &name1_; }
    virtual void set_name2(const QORString& text) { name2_ = text; }
    virtual int code2() const { return code2_; }
    virtual void clear_flag1() { flag1_ = false; }
    virtual void reserved_hook1() {}
    virtual void reserved_hook2() {}

private:
    int error_ = 0;
    int code2_ = 0;
    bool flag1_ = false;
    bool flag2_ = true;
    bool flag3_ = false;
    QORString name1_;
    QORString name2_;
};
