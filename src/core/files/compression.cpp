#include "core/files/compression.h"

#include <zlib.h>

#include "core/files/read_buffers.h"

namespace vk2 {

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return Z_NULL;
    return GetTempBuffer(static_cast<uint32_t>(bytes));
}

void ZFree(voidpf, voidpf address)
{
    ReleaseTempBuffer(address);
}

}  // namespace

int Compress(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize)
{
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int status = deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_HUFFMAN_ONLY);
    if (status != Z_OK)
        return status;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = sourceSize;
    z.next_out = static_cast<Bytef*>(destination);
    z.avail_out = *destinationSize;
    status = deflate(&z, Z_FINISH);
    if (status == Z_STREAM_END) {
        *destinationSize = static_cast<uint32_t>(z.total_out);
        status = deflateEnd(&z);
    } else {
        deflateEnd(&z);
        if (status == Z_OK)
            status = Z_BUF_ERROR;
    }
    return status;
}

int Uncompress(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize)
{
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = sourceSize;
    int status = inflateInit2(&z, -MAX_WBITS);
    if (status != Z_OK)
        return status;
    z.next_out = static_cast<Bytef*>(destination);
    z.avail_out = *destinationSize;
    status = inflate(&z, Z_FINISH);
    if (status == Z_STREAM_END) {
        *destinationSize = static_cast<uint32_t>(z.total_out);
        return inflateEnd(&z);
    }
    inflateEnd(&z);
    if (status == Z_NEED_DICT || (status == Z_BUF_ERROR && z.avail_in == 0))
        return Z_DATA_ERROR;
    return status == Z_OK ? Z_BUF_ERROR : status;
}

bool Inflate(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize)
{
    return Uncompress(destination, destinationSize, source, sourceSize) == Z_OK;
}

}  // namespace vk2
