// Where the colour picker offers itself to the controls that choose colours:
// the picker defines the operations and registers once at its start-up.
#pragma once

class ColourChooserService {
public:
    virtual ~ColourChooserService() = default;
};

// The registered service, or null.
ColourChooserService* colour_chooser_service();
// Registers the service when none is registered yet; later ones are ignored.
void register_colour_chooser_service(ColourChooserService* service);
