/*
 * Builds the shared control font on the first call and keeps it.
 */
#include "PanelFont.h"

const QFont& panel_font() {
    static const QFont font = [] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(8);
        return f;
    }();
    return font;
}
