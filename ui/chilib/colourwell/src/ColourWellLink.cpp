#include "ColourWellLink.h"

#include "ColourWell.h"

ColourWellLink::~ColourWellLink() {
    // Only the sides still holding this link let go of it.
    if (owner_ != nullptr && owner_->link() == this) owner_->set_link(nullptr);
    if (display_ != nullptr && display_->link() == this) display_->set_link(nullptr);
}

void ColourWellLink::colour_chosen(const QORColour& colour) {
    if (owner_ != nullptr) owner_->receive_colour(colour);
}
