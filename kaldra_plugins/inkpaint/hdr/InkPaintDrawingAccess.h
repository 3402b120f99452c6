// What doping cells ask of the drawings of ink-and-paint levels, answered from
// the drawing object provider: a drawing's load status, its pegging (the
// horizontal offset of its bitmap alignment, in pegs of 480 scene units), and
// the "Prescan Pegging" text kept for a drawing that cannot be loaded.
#pragma once
#include "DopingDrawingAccess.h"

class InkPaintDrawingAccess : public DopingDrawingAccess {
public:
    int load_status(int id) override;
    bool read_pegging(int id, double& value) override;
    bool write_pegging(int id, double value) override;
    QORString prescan_pegging(int id) override;
    void set_prescan_pegging(int id, const QORString& text) override;
};
