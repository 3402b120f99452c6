// The connection between a well being edited (the owner) and the colour
// chooser's display well, while the chooser edits it. Whichever side lets go
// first deletes it; its destructor unlinks both.
#pragma once

class ColourWell;
class QORColour;

class ColourWellLink {
public:
    explicit ColourWellLink(ColourWell* owner) : owner_(owner) {}
    ColourWellLink(const ColourWellLink&) = delete;
    ColourWellLink& operator=(const ColourWellLink&) = delete;
    virtual ~ColourWellLink();
    // Gives a colour picked in the chooser to the owner.
    virtual void colour_chosen(const QORColour& colour);

    ColourWell* display_well() const { return display_; }
    void set_display_well(ColourWell* well) { display_ = well; }
    ColourWell* owner_well() const { return owner_; }

private:
    ColourWell* display_ = nullptr;
    ColourWell* owner_ = nullptr;
};
