/*
 * Turns a signed 32-bit DirectDraw result code into a readable report. A constant table pairs
 * codes with names, the lookup always yields a row, the formatter builds the message around that
 * row, and the reporter writes the message to a stream. Control runs one way, from reporter to
 * formatter to lookup, and no state is kept between calls. Code 0 means success and gives an empty
 * text, which the reporter takes as nothing to write.
 */
#include "DirectDrawErrors.h"

#include <iostream>
#include <sstream>

namespace {
// Published result codes; only a few rows carry a description.
constexpr DirectDrawErrorRow kRows[] = {
    {0, "DD_OK", "No error"},
    {-2005532667, "DDERR_ALREADY_INITIALIZED", nullptr},
    {-2005532098, "DDERR_BLTFASTCANTCLIP", nullptr},
    {-2005532662, "DDERR_CANNOTATTACH_SURFACE", nullptr},
    {-2005532652, "DDERR_CANNOTDETACHSURFACE", nullptr},
    {-2005532087, "DDERR_CANTCREATEDC", nullptr},
    {-2005532089, "DDERR_CANTDUPLICATE", nullptr},
    {-2005532237, "DDERR_CANTLOCKSURFACE", nullptr},
    {-2005532032, "DDERR_CANTPAGELOCK", nullptr},
    {-2005532012, "DDERR_CANTPAGEUNLOCK", nullptr},
    {-2005532105, "DDERR_CLIPPERISUSINGHWND", nullptr},
    {-2005532272, "DDERR_COLORKEYNOTSET", nullptr},
    {-2005532632, "DDERR_CURRENTLYNOTAVAIL", nullptr},
    {-2005532052, "DDERR_DCALREADYCREATED", nullptr},
    {-2005532617, "DDERR_EXCEPTION", nullptr},
    {-2005532091, "DDERR_EXCLUSIVEMODEALREADYSET", nullptr},
    {-2147467259, "DDERR_GENERIC", nullptr},
    {-2005532582, "DDERR_HEIGHTALIGN", nullptr},
    {-2005532101, "DDERR_HWNDALREADYSET", nullptr},
    {-2005532102, "DDERR_HWNDSUBCLASSED", nullptr},
    {-2005532084, "DDERR_IMPLICITLY_CREATED", nullptr},
    {-2005532577, "DDERR_INCOMPATIBLEPRIMARY", nullptr},
    {-2005532572, "DDERR_INVALID_CAPS", nullptr},
    {-2005532562, "DDERR_INVALIDCLIPLIST", nullptr},
    {-2005532111, "DDERR_INVALIDDIRECTDRAWGUID", nullptr},
    {-2005532552, "DDERR_INVALIDMODE", nullptr},
    {-2005532542, "DDERR_INVALIDOBJECT", nullptr},
    {-2147024809, "DDERR_INVALIDPARAMS", nullptr},
    {-2005532527, "DDERR_INVALIDPIXELFORMAT", nullptr},
    {-2005532522, "DDERR_INVALIDRECT", nullptr},
    {-2005532080, "DDERR_INVALIDSURFACE", nullptr},
    {-2005532512, "DDERR_LOCKEDSURFACES", nullptr},
    {-2005532502, "DDERR_NO3D", nullptr},
    {-2005532492, "DDERR_NOALPHAHW", nullptr},
    {-2005532097, "DDERR_NOBLTHW", nullptr},
    {-2005532467, "DDERR_NOCLIPLIST", nullptr},
    {-2005532104, "DDERR_NOCLIPPERATTACHED", nullptr},
    {-2005532462, "DDERR_NOCOLORCONVHW", nullptr},
    {-2005532457, "DDERR_NOCOLORKEY", nullptr},
    {-2005532452, "DDERR_NOCOLORKEYHW", nullptr},
    {-2005532460, "DDERR_NOCOOPERATIVELEVELSET", nullptr},
    {-2005532086, "DDERR_NODC", nullptr},
    {-2005532096, "DDERR_NODDROPSHW", nullptr},
    {-2005532109, "DDERR_NODIRECTDRAWHW", nullptr},
    {-2005532450, "DDERR_NODIRECTDRAWSUPPORT", nullptr},
    {-2005532107, "DDERR_NOEMULATION", nullptr},
    {-2005532447, "DDERR_NOEXCLUSIVEMODE", nullptr},
    {-2005532442, "DDERR_NOFLIPHW", nullptr},
    {-2005532432, "DDERR_NOGDI", nullptr},
    {-2005532103, "DDERR_NOHWND", nullptr},
    {-2005532081, "DDERR_NOMIPMAPHW", nullptr},
    {-2005532422, "DDERR_NOMIRRORHW", nullptr},
    {-2005532094, "DDERR_NOOVERLAYDEST", nullptr},
    {-2005532412, "DDERR_NOOVERLAYHW", nullptr},
    {-2005532100, "DDERR_NOPALETTEATTACHED", nullptr},
    {-2005532099, "DDERR_NOPALETTEHW", nullptr},
    {-2005532392, "DDERR_NORASTEROPHW", nullptr},
    {-2005532382, "DDERR_NOROTATIONHW", nullptr},
    {-2005532362, "DDERR_NOSTRETCHHW", nullptr},
    {-2005532356, "DDERR_NOT4BITCOLOR", nullptr},
    {-2005532355, "DDERR_NOT4BITCOLORINDEX", nullptr},
    {-2005532352, "DDERR_NOT8BITCOLOR", nullptr},
    {-2005532092, "DDERR_NOTAOVERLAYSURFACE", nullptr},
    {-2005532342, "DDERR_NOTEXTUREHW", nullptr},
    {-2005532090, "DDERR_NOTFLIPPABLE", nullptr},
    {-2005532417, "DDERR_NOTFOUND", nullptr},
    {-2147221008, "DDERR_NOTINITIALIZED", nullptr},
    {-2005532088, "DDERR_NOTLOCKED", nullptr},
    {-2005531992, "DDERR_NOTPAGELOCKED", nullptr},
    {-2005532083, "DDERR_NOTPALETTIZED", nullptr},
    {-2005532337, "DDERR_NOVSYNCHW", nullptr},
    {-2005532332, "DDERR_NOZBUFFERHW", nullptr},
    {-2005532322, "DDERR_NOZOVERLAYHW", nullptr},
    {-2005532312, "DDERR_OUTOFCAPS", nullptr},
    {-2147024882, "DDERR_OUTOFMEMORY", nullptr},
    {-2005532292, "DDERR_OUTOFVIDEOMEMORY", nullptr},
    {-2005532290, "DDERR_OVERLAYCANTCLIP", nullptr},
    {-2005532288, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE", nullptr},
    {-2005532095, "DDERR_OVERLAYNOTVISIBLE", nullptr},
    {-2005532285, "DDERR_PALETTEBUSY", nullptr},
    {-2005532108, "DDERR_PRIMARYSURFACEALREADYEXISTS", nullptr},
    {-2005532106, "DDERR_REGIONTOOSMALL", nullptr},
    {-2005532262, "DDERR_SURFACEALREADYATTACHED", nullptr},
    {-2005532252, "DDERR_SURFACEALREADYDEPENDENT", nullptr},
    {-2005532242, "DERR_SURFACEBUSY", nullptr},
    {-2005532232, "DDERR_SURFACEISOBSCURED", nullptr},
    {-2005532222, "DDERR_SURFACELOST", "Surface has been lost (should call Restore)"},
    {-2005532212, "DDERR_SURFACENOTATTACHED", nullptr},
    {-2005532202, "DDERR_TOOBIGHEIGHT", nullptr},
    {-2005532192, "DDERR_TOOBIGSIZE", nullptr},
    {-2005532182, "DDERR_TOOBIGWIDTH", nullptr},
    {-2147467263, "DDERR_UNSUPPORTED", nullptr},
    {-2005532162, "DDERR_UNSUPPORTEDFORMAT", nullptr},
    {-2005532152, "DDERR_UNSUPPORTEDMASK", nullptr},
    {-2005532082, "DDERR_UNSUPPORTEDMODE", nullptr},
    {-2005532135, "DDERR_VERTICALBLANKINPROGRESS", nullptr},
    {-2005532132, "DDERR_WASSTILLDRAWING", "Previous blit operation on this surface is incomplete"},
    {-2005532085, "DDERR_WRONGMODE", nullptr},
    {-2005532112, "DDERR_XALIGN", nullptr},
};
// Stands in for codes that have no row. Its own code is 1, not the code that was looked up, so a
// message has to print the caller's number, as directdraw_error_text does.
constexpr DirectDrawErrorRow kDefault{1, "(Not documented)", "There is no documentation for this error."};
}  // namespace

// Gives back a reference to constant static data, so the caller may keep it and must not free it.
// The result is never null: an unknown code such as 5 gets the default row.
const DirectDrawErrorRow& directdraw_error_row(int32_t code) {
    // A plain scan from the top, because the rows are ordered mostly by name and not by code; a
    // binary search would miss entries. The first match wins, so a second row with the same code
    // would never be reached.
    for (const DirectDrawErrorRow& r : kRows)
        if (r.code == code) return r;
    return kDefault;
}

// Builds the whole message. For -2005532222 with operation "Flip" and canvas "main" the first line
// reads "ERROR: DirectDraw returned -2005532222 (DDERR_SURFACELOST) canvas: main from Flip", and
// the second, after a tab, holds the description.
std::string directdraw_error_text(int32_t code, const char* operation, const char* canvas) {
    // Success leaves here before the lookup, although the table has a row for 0; the empty string
    // is the signal that report_directdraw_error tests.
    if (code == 0) return std::string();
    const DirectDrawErrorRow& row = directdraw_error_row(code);
    std::ostringstream s;
    s << "ERROR: DirectDraw returned " << code << " (" << row.name << ")";
    // Canvas and operation are both optional: a null pointer or an empty string leaves out the
    // label together with the name.
    if (canvas && *canvas) s << " canvas: " << canvas;
    if (operation && *operation) s << " from " << operation;
    // Most rows have a null description, and streaming a null char pointer is undefined, so a
    // fixed text replaces it. The closing blank line keeps successive reports apart.
    s << "\n\t" << (row.description ? row.description : "(no description)") << "\n\n";
    return s.str();
}

// May be called with the result of each operation, since a code of 0 writes nothing. The stream
// stays the caller's; a null one selects standard error.
void report_directdraw_error(int32_t code, const char* operation, const char* canvas, std::ostream* out) {
    const std::string text = directdraw_error_text(code, operation, canvas);
    if (text.empty()) return;
    std::ostream& o = out ? *out : std::cerr;
    o << text;
    // Flushed at once so that the report is not left in a buffer if the program stops soon after.
    o.flush();
}
