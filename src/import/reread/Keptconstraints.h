#pragma once
// The person's constraint of a receiver outlives the receiver while all its rows are gone for
// a while (its file taken off the list, its records exported short): kept with its point and
// index, and given back to the receiver its rows make again, as a fresh read with the
// person's constraint made again gives it.
#include <cstdint>
#include <span>
#include <vector>

#include "database/Dbmanager.h"

namespace Reread {

// Keeps the constraints of those receivers, before they are removed; a constraint kept
// before at the same point and index gives way. In the caller's transaction.
bool KeepConstraints(DBManager& manager, std::span<const std::int32_t> receiverIds);

// The list's receivers take the constraints kept for their point and index; those given are
// no longer kept. Only a receiver whose rows came back, new and so unsolved, holds the key of
// one (a kept one's receiver went). In the caller's transaction, before the receivers the
// import stored are written.
bool GiveKeptConstraints(DBManager& manager, std::vector<receiver_struct>& transponders);

}  // namespace Reread
