/*
 * Attaches clients to registered layouts and takes them apart again. Attaching runs the layout
 * through a fresh realiser, takes the resulting peer, links it with layout and client, and stores
 * it; detaching undoes this.
 */
#include "PanelHostWindow.h"

#include <algorithm>

#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\chilib\\panels\\src\\PanelHostWindow";
}

PanelHostWindow::PanelHostWindow() : window_name_("") {}

PanelHostWindow::~PanelHostWindow() {
    for (auto& peer : peers_) peer->detach();
}

PanelPeer* PanelHostWindow::peer_at(int i) const {
    return i >= 0 && i < peer_count() ? peers_[static_cast<size_t>(i)].get() : nullptr;
}

bool PanelHostWindow::attach_panel(const QORString& window_name, const QORString& layout_name,
                                   PanelClient* client) {
    if (client == nullptr) return false;
    // Attachment to any host counts, so this can return true without a panel in this window.
    if (client->peer() != nullptr) return true;
    PanelLayout* layout = layout_registry().find(layout_name);
    if (layout == nullptr) {
        program_error_stream(kSource, 27) << "No panel layout is registered as '" << layout_name.c_str() << "'.\n";
        return false;
    }
    std::unique_ptr<PanelRealiser> realiser = make_realiser();
    if (!realiser) return false;
    layout->realise(*realiser);
    std::unique_ptr<PanelPeer> peer(realiser->take_peer());
    if (!peer) return false;
    peer->bind_layout(layout);
    PanelPeer* p = peer.get();
    // The client can reach its controls from here on, but control events reach it only after
    // set_client below, once the host has handled and stored the peer.
    client->set_peer(p);
    panel_attached(p);
    peers_.push_back(std::move(peer));
    p->set_client(client);
    if (!window_name.is_empty() && !(window_name == window_name_)) {
        window_name_ = window_name;
        join_window_layouts();
    }
    client->panel_attached();
    return true;
}

void PanelHostWindow::detach_panel(PanelClient* client, bool keep_window) {
    if (client == nullptr || client->peer() == nullptr) return;
    auto it = std::find_if(peers_.begin(), peers_.end(), [&](const auto& p) { return p.get() == client->peer(); });
    if (it == peers_.end()) return;  // attached to another host
    // Taken out of the list before detach, so code running during the teardown no longer finds it
    // here.
    std::unique_ptr<PanelPeer> peer = std::move(*it);
    peers_.erase(it);
    peer->detach();
    peer.reset();
    if (peers_.empty() && !keep_window) {
        leave_window_layouts();
        // Clearing the name lets a later attach under the same name join the window layouts again.
        window_name_ = QORString("");
    }
}
