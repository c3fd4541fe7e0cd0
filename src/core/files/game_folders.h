#pragma once
// Where scripts and console commands may reach on the disk: the mounted
// data folders and the user folder, nothing else.

namespace vk2 {

// True when `path` is absolute, holds no "." or ".." component and lies
// inside `folder` (made absolute against the working folder), below it and
// not the folder itself. Compared as text with slashes and backslashes
// alike and runs of separators as one; links are not followed.
bool PathLiesInFolder(const char* path, const char* folder);

// True for a relative name that PathIsSafeName accepts and the file server
// does not read as absolute (it is looked up in the data sources), or for
// an absolute path lying in a mounted directory source or the user folder.
bool PathInGameFolders(const char* path);

}  // namespace vk2
