// What a colour well needs of the colour chooser: bring its window up, take a
// link to the well being edited, show a colour. The colour picker implements
// it and installs itself; until then no chooser is available.
#pragma once

class ColourWellLink;
class QORColour;

class ColourWellChooser {
public:
    virtual ~ColourWellChooser() = default;
    // Creates the chooser window on first use and brings it to the front.
    virtual void show_window() = 0;
    // Hands the link to the chooser's own display well (through its set_link).
    virtual void set_target(ColourWellLink* link) = 0;
    virtual void show_colour(const QORColour& colour) = 0;
};

// The installed chooser, or null.
ColourWellChooser* colour_well_chooser();
void set_colour_well_chooser(ColourWellChooser* chooser);
