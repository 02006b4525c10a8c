#pragma once
// ApplyUpdates on the server: a client's change log applied to the table of a provider, row by
// row inside one transaction, within what the provider's ProviderAccess allows.
#include "Provider.h"
#include "platform/protocol/Messages.h"

class ServerSession;

// Applies the delta; every refused or failed row is an error row with a Russian text and leaves
// the database as it was. provider is null when the client named an unknown provider.
vlproto::ApplyResultMsg ApplyDelta(ServerSession &session, const Provider *provider, vlproto::ApplyUpdatesMsg &m);
