// The built-in templates ("[System]", always model 0, and "Default Ink") and
// the named colour codes of the system slots.
#pragma once
#include "PalTemplateTable.h"

inline constexpr int SysUnpainted = 0;
inline constexpr int SysTransparent = 1;
inline constexpr int SysOriginalTrace = 2;
inline constexpr int SysRegionLine = 3;
inline constexpr int SysRegOff = 4;
inline constexpr int SysRegOver = 5;
inline constexpr int SysRegUnder = 6;
inline constexpr int SysOpaque = 255;
inline constexpr int SysTransparentAlt = 1;
inline constexpr int SysOriginalTraceAlt = 2;
// Slot 255 of model 1 when the default-ink template stands at model 1.
inline constexpr int DefaultInk = 511;

// Made on the first call; a later call with a change manager binds the template
// when it has none yet.
PalTemplate* system_pal_template(ChangeManager* cm = nullptr);
// Made on the first call (with a recorder on cm when given); unchanged after.
PalTemplate* default_ink_template(ChangeManager* cm = nullptr);

// References to the system slots, made during static initialisation.
extern const PalLColRef sys_unpainted_ref;
extern const PalLColRef sys_transparent_ref;
extern const PalLColRef sys_original_trace_ref;
extern const PalLColRef sys_region_line_ref;
extern const PalLColRef sys_reg_off_ref;
extern const PalLColRef sys_reg_over_ref;
extern const PalLColRef sys_reg_under_ref;
extern const PalLColRef sys_opaque_ref;
extern const PalLColRef sys_transparent_alt_ref;
extern const PalLColRef sys_original_trace_alt_ref;
