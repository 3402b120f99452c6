// The registration matte files kept in a drawing's folder: "regmatte<n>.tiff",
// n the first number free, written as one-sample 8-bit TIFF.
#pragma once
#include "QORString.h"

class QORPixmap;

class RegMatteFile {
public:
    // The drawing's path, a separator unless it ends with one, "regmatte", n
    // and ".tiff".
    static QORString path_for(const QORString& drawing_path, int n);
    // Claims the first free name (created exclusively, so that two savers
    // never share one) and writes the 8-bit grey matte there. The file's path,
    // or an empty string after reporting the failure.
    static QORString write(const QORString& drawing_path, QORPixmap& matte);
};
