/*
 * Keeps the first non-null service registered in one unowned pointer and hands it out.
 */
#include "ColourChooserService.h"

namespace {
ColourChooserService* registered = nullptr;
}  // namespace

ColourChooserService* colour_chooser_service() { return registered; }

void register_colour_chooser_service(ColourChooserService* service) {
    if (!registered) registered = service;
}
