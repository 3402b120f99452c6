// The application's folder in the preferences folder, shared by its files.
#pragma once
#include "QORString.h"

// "<prefs>/Kaldra"; when create is set, made (0755 under the umask) when
// missing, and empty after "base/CantMakePrefsDir" when that failed.
QORString kaldra_prefs_folder(bool create);
