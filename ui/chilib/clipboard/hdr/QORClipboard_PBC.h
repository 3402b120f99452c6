// The portable clipboard: named formats of bytes, with helpers that carry
// objects as object streams under their class names. Writers open, begin_put
// with the names they will put, put each format and close; readers open, get
// and close.
#pragma once
#include <memory>

#include "ByteBuffer.h"
#include "QORObject.h"
#include "QORString.h"
#include "QORStringSet.h"

class QORClipboard_PBC {
public:
    virtual ~QORClipboard_PBC() = default;

    // user is passed through for platforms that need it.
    virtual bool put(const QORString& format, const ByteSpan& data, void* user = nullptr) = 0;
    // The named formats on the clipboard, each once.
    virtual QORStringSet formats() = 0;
    // A copy of the format's bytes followed by at least one zero byte (the
    // length counts it); null when the clipboard has none.
    virtual std::unique_ptr<ByteBuffer> get(const QORString& format, void* user = nullptr) = 0;
    // No platform moves objects natively: false and null.
    virtual bool put_native(const QORObject& /*object*/, void* /*user*/) { return false; }
    virtual QORObject* get_native(const QORString& /*format*/, void* /*user*/) { return nullptr; }
    // Empties the clipboard for new content.
    virtual void begin_put(const QORString* names, int count) = 0;
    virtual void open() = 0;
    virtual void close() = 0;

    // Puts the object as an object stream under its class name; nothing when
    // the stream reports an error.
    bool put_object(const QORObject& object, void* user = nullptr);
    // The object of the first format that names a registered class derived from
    // class_name and reads back as one; formats that cannot be read are passed
    // over. Null when nothing suits.
    std::unique_ptr<QORObject> get_object(const QORString& class_name, void* user = nullptr);
    bool put_bytes(const QORString& format, const ByteSpan& data, void* user = nullptr) {
        return put(format, data, user);
    }
    std::unique_ptr<ByteBuffer> get_bytes(const QORString& format, void* user = nullptr) { return get(format, user); }
};
