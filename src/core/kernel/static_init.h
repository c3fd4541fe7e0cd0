#pragma once
// Order of the engine's static initialisers. The kernel's runs before every
// other initialiser of the program, the physics library's statics right
// after it, then the frame clock; everything else runs in link order at the
// default priority. Use as __attribute__((init_priority(N))) on an object or
// __attribute__((constructor(N))) on a function.

#define VK2_INIT_PRIORITY_KERNEL 101
#define VK2_INIT_PRIORITY_PHYSICS 102
#define VK2_INIT_PRIORITY_TIMER 103
