/*
 * Creates the session and the lobby with the state, so a newly built NetworkState has both boxes
 * filled.
 */
#include "app/state/network.h"

#include "connector/port_exchange.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"

namespace vesk {

NetworkState::NetworkState() {
    net.emplace();
    lobby.emplace();
}
NetworkState::NetworkState(NetworkState&&) noexcept = default;
NetworkState& NetworkState::operator=(NetworkState&&) noexcept = default;
NetworkState::~NetworkState() = default;

}  // namespace vesk
