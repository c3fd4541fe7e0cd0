#pragma once
// Receives a record of file accesses from the file server: every file it
// opens and every asynchronous read it queues. Calls come from whichever
// thread opens a file (under the file server's lock) and from the thread
// that queues reads.
namespace vk2 {

class FileAccessListener {
public:
    virtual ~FileAccessListener() = default;
    // path as opened; flag "r" for reads, "w" for writes and appends.
    virtual void OnFileOpen(const char* path, const char* flag) = 0;
    // path of the stream read; offset and size of the queued range.
    virtual void OnAsyncRead(const char* path, int offset, int size) = 0;
};

}  // namespace vk2
