/*
 * Gives a pixmap an alpha channel by mapping its type to the matching one with alpha at the same
 * sample width, then letting PixOpConvertType build the result.
 */
#include "PixOpAddAlpha.h"

#include <new>

#include "PixOpConvertType.h"
#include "QORPixmap.h"

PixOp* PixOpAddAlpha::copy() const { return new (std::nothrow) PixOpAddAlpha(*this); }

uint32_t PixOpAddAlpha::type_with_alpha(uint32_t type) {
    switch (type) {
        case QORPixmap::RGB8: return QORPixmap::RGBA8;
        case QORPixmap::GREY8: return QORPixmap::GREY_ALPHA8;
        case QORPixmap::RGB4: return QORPixmap::RGBA4;
        case QORPixmap::RGB16: return QORPixmap::RGBA16;
        case QORPixmap::GREY16: return QORPixmap::GREY_ALPHA16;
        // Types not listed, those with alpha among them, map to themselves.
        default: return type;
    }
}

QORPixmap* PixOpAddAlpha::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    PixOpConvertType convert(type_with_alpha(pixmap->type()), true, false);
    return convert.apply(pixmap);
}
