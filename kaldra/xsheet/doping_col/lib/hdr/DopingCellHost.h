// What the drawing column of an ink-and-paint level offers the cells that name
// its drawings: how names are shown, whether change notes are held back, the
// level whose drawings the cells find, and the sheet's reduced-open state. The
// drawing sub-column implements it beside SubColumn; cells reach it from their
// key's sub-column.
#pragma once
#include "QORString.h"

class DopingCellData;

class DopingCellHost {
public:
    virtual ~DopingCellHost();
    // The level's name shown with every drawing name; empty for none.
    virtual QORString prefix() const = 0;
    // Whether the prefix comes before the name (else after it).
    virtual bool prefix_first() const = 0;
    // While set, cells do not tell the sub-column that their frames changed.
    virtual bool quiet() const = 0;
    // Whether the column's node has a level.
    virtual bool has_level() const = 0;
    // The level's folder path.
    virtual QORString level_path() const = 0;
    // Looks the data's drawing up in the level and sets its drawing id.
    virtual void find_drawing(DopingCellData& data) = 0;
    // Whether the exposure sheet was opened reduced (drawings not checked).
    virtual bool reduced_open() const = 0;
};
