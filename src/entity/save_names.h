#pragma once
// The names of saved games carried by messages 123 (load) and 124 (save):
// the message's first value is an index into this table (0: no name),
// because a pointer does not fit a 32-bit field.
namespace vk2 {

int RegisterSaveName(const char* name);
// "" for 0 and for an index the table does not hold.
const char* SaveNameAt(int index);

}  // namespace vk2
