#pragma once
// Handlers run around fork(): prepare in the parent before the fork, parent
// and child on each side after it (so that locks held across the fork are
// taken first and released after, in both processes).

namespace vk2::plat {

using ForkHandler = void (*)();

// Adds the three handlers (each may be null); false when the system refuses.
bool AddForkHandlers(ForkHandler prepare, ForkHandler parent, ForkHandler child);

}  // namespace vk2::plat
