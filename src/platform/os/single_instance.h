#pragma once
// The per-user single-instance guard: an flock'd lock file. The lock is held
// while the file stays open and is released by the system when the process
// ends, however it ends.
#include <string>

namespace vk2::plat {

// The lock file's name for a guard name and a user: "<name>_<user>.lock",
// with '/' and control characters replaced by '_'.
std::string InstanceLockFileName(const std::string& name, const std::string& user);

// Takes the lock file `folder`/`fileName` (creating the folder). Returns a
// handle (>= 0) when this process now holds it, -1 when another holder has
// it or the file cannot be made.
int AcquireInstanceLock(const std::string& folder, const std::string& fileName);
void ReleaseInstanceLock(int handle);

}  // namespace vk2::plat
