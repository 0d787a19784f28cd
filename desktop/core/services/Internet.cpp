/*
 * Answers the connection question by asking platform/net's Connectivity directly.
 */
#include "desktop/core/services/Internet.h"

#include "platform/net/Connectivity.h"

namespace orv::desktop {

bool TInternet::isConectado() const { return net::Connectivity::isConnected(); }

}  // namespace orv::desktop
