// Told each time a drawing window's view is asked to update (the replay window
// and inspectors follow the drawing window through it).
#pragma once

class DWUpdateListener {
public:
    virtual ~DWUpdateListener() = default;
    virtual void view_updated() = 0;
};
