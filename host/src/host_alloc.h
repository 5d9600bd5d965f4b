// The host's allocation counter, shared by every host Alloc so tests can inject faults anywhere.
#pragma once

namespace host {
// Counts one allocation attempt and answers whether it may succeed (false while a fault is on).
bool allocationAllowed();
}  // namespace host
