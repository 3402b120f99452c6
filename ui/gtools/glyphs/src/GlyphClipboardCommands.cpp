/*
 * Carries out copy, cut, paste and delete on the glyphs selected under a toolkit's cursor. Copying
 * gathers the providers of the selected glyphs, packs their objects with the corner of their joint
 * bounds, and puts the list on the clipboard. Pasting shifts each object by the distance from that
 * corner to the cursor's paste origin.
 */
#include "GlyphClipboardCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphClipBoard.h"

namespace {
using CursorCopies = std::vector<std::unique_ptr<GlyphCanvas>>;

// Copies of the selected occurrences: what the commands call on them may
// make the cursor's own list stale and free its entries.
CursorCopies selection_of(GlyphCanvas* cursor) {
    CursorCopies copies;
    GlyphInstancePtrEDList* selection = cursor ? cursor->inq_selection() : nullptr;
    if (!selection) return copies;
    for (GlyphCanvas* c : *selection)
        if (c) copies.push_back(std::make_unique<GlyphCanvas>(*c));
    return copies;
}
}  // namespace

void copy_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board) {
    store_glyphs(toolkit, GlyphStoreMode::kCopy, board);
}

void cut_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board) {
    store_glyphs(toolkit, GlyphStoreMode::kCut, board);
}

void store_glyphs(GlyphClipboardSite* toolkit, GlyphStoreMode mode, QORClipboard_PBC& board) {
    GlyphCanvas* cursor = toolkit ? toolkit->inq_glyph_canvas() : nullptr;
    const CursorCopies selected = selection_of(cursor);
    if (selected.empty()) return;

    GlyphClipBoardProviderPtrEDList providers;
    for (const auto& c : selected) {
        GlyphClipBoardProvider* p = c->inq_clipboard_provider();
        // Several selected placements can share a provider, which must supply its objects only
        // once.
        if (p && std::find(providers.begin(), providers.end(), p) == providers.end()) providers.push_back(p);
    }
    if (providers.empty()) return;

    auto* objects = new GlyphClipBoardObjectPtrEDList;
    for (GlyphClipBoardProvider* p : providers) {
        GlyphClipBoardObject* o = mode == GlyphStoreMode::kCut ? p->make_cut_object() : p->make_copy_object();
        if (o) objects->push_back(o);
    }
    BoundRect bounds;
    for (GlyphClipBoardProvider* p : providers) bounds.unite_rect(p->inq_copy_bounds());
    const Vector2 corner = bounds.rect().inq_min();
    // Takes over objects and deletes them when the function ends.
    const GlyphClipBoardObjectList list(objects, corner);

    if (GlyphCanvasRoot* host = toolkit->inq_host()) host->damage_bounds();

    const QORString names[2] = {QORString(kGlyphClipboardFormat), QORString("")};
    board.open();
    board.begin_put(names, 1);
    board.put_object(list, toolkit->inq_clipboard_owner());
    board.close();

    // After a cut the origin is the old corner, so the first paste has offset zero and restores
    // the place. After a copy it is moved on, so that the paste does not cover the original.
    cursor->set_paste_origin(corner);
    if (mode == GlyphStoreMode::kCopy) cursor->offset_paste_origin();
}

void paste_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board) {
    GlyphCanvas* cursor = toolkit ? toolkit->inq_glyph_canvas() : nullptr;
    if (!cursor) return;
    // The old selection is dropped even if the clipboard then turns out to hold nothing to paste.
    for (const auto& c : selection_of(cursor)) {
        c->deselect();
        c->damage_bounds();
    }

    board.open();
    std::unique_ptr<ByteBuffer> bytes = board.get(QORString(kGlyphClipboardFormat), toolkit->inq_clipboard_owner());
    board.close();
    if (!bytes || bytes->length() <= 0) return;
    const std::unique_ptr<GlyphClipBoardObjectList> list =
        read_glyph_clipboard_list(bytes->data(), static_cast<std::size_t>(bytes->length()));
    if (!list || !list->inq_objects()) return;

    for (GlyphClipBoardObject* o : *list->inq_objects()) {
        if (!o) continue;
        // With the paste origin at (30, 40) and the reference point at (10, 10), objects move by
        // (20, 30). The origin advances once after the loop, so repeated pastes are staggered.
        const Vector2 offset = cursor->inq_paste_origin() - list->inq_reference_point();
        o->paste(toolkit->inq_toolkit(), cursor, offset);
    }
    cursor->offset_paste_origin();
}

void delete_selected_glyphs(GlyphClipboardSite* toolkit) {
    GlyphCanvas* cursor = toolkit ? toolkit->inq_glyph_canvas() : nullptr;
    // A glyph selected in several placements is asked and deleted once.
    std::vector<Glyph*> doomed;
    std::vector<Glyph*> asked;
    for (const auto& c : selection_of(cursor)) {
        Glyph* g = c->inq_current();
        if (!g || std::find(asked.begin(), asked.end(), g) != asked.end()) continue;
        asked.push_back(g);
        if (!c->delete_selected_parts()) continue;
        c->damage_bounds();
        doomed.push_back(g);
    }
    // Deleted only after the loop, when the copied cursors that point at these glyphs are gone.
    for (Glyph* g : doomed) delete g;
}
