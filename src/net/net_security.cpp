/*
 * Hashes data, does the modular arithmetic behind an RSA key pair, and seals datagrams with a
 * block cipher and a checksum. The modular functions all come down to BigDiv; MakeKeyPair combines
 * them to fill the Chinese remainder fields that NetPrivateDecrypt later reads. NetEnvelopeSeal
 * lays out checksum, header, padding and payload and then chains the blocks, and NetEnvelopeOpen
 * undoes those steps in the opposite order. MD5 carries state between calls in its context:
 * MD5Init first, then MD5Update for each piece of data, then MD5Final once.
 */
#include "net/net_security.h"

#include <cstring>

#include "platform/os/system_random.h"
#include "platform/random.h"

namespace vk2::net {

// ---------------------------------------------------------------- MD5

namespace {

constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must lie in 1..31, since a shift by 32 is undefined for a 32-bit value. The callers pass the
// MD5 shifts (4..23) and the fixed 11 of GostRound.
uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Builds the word from single bytes, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint32_t LoadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Mixes one 64-byte block into the state. The 64 steps run on copies, which are added to the old
// state at the end, so each block's result depends on all the blocks before it.
void Md5Block(uint32_t state[4], const uint8_t block[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = LoadLe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps visits all 16 message words once in its own order; here i =
            // 16, 17, 18 picks words 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(Md5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount = 0;
}

// Accepts input in pieces of any size: bytes gather in the buffer and are hashed whenever 64 are
// there. With size 0 the loop is skipped, so data may then be null.
void MD5Update(Md5Context& context, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The fill level is not stored but derived from the bit count, so it must be read before the
    // count grows. After 70 bytes the count is 560 and used is 6.
    size_t used = size_t((context.bitCount / 8) % 64);
    context.bitCount += uint64_t(size) * 8;
    while (size > 0) {
        size_t take = 64 - used < size ? 64 - used : size;
        std::memcpy(context.buffer + used, bytes, take);
        used += take;
        bytes += take;
        size -= take;
        if (used == 64) {
            Md5Block(context.state, context.buffer);
            used = 0;
        }
    }
}

void MD5Final(Md5Context& context, uint8_t digest[16])
{
    // The length is saved first because the padding goes through MD5Update, which raises bitCount.
    uint64_t bits = context.bitCount;
    uint8_t pad[72] = {0x80};
    size_t used = size_t((bits / 8) % 64);
    // Pads to 56 bytes modulo 64, leaving 8 for the length. At least one byte, the 0x80 marker, is
    // needed, so used = 55 gives 1 while used = 56 spills into another block and gives 64, the
    // largest case.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (8 * i));
    MD5Update(context, pad, padLength);
    MD5Update(context, length, 8);
    for (int i = 0; i < 4; ++i)
        StoreLe32(digest + 4 * i, context.state[i]);
}

void MD5(const void* data, size_t size, uint8_t digest[16])
{
    Md5Context context;
    MD5Init(context);
    MD5Update(context, data, size);
    MD5Final(context, digest);
}

// ---------------------------------------------------------- big numbers

BigNum BigFromWords(const uint32_t* words, int count)
{
    // BigNum starts zeroed, so words beyond count stay 0; input words beyond kBigWords are
    // ignored.
    BigNum r;
    for (int i = 0; i < count && i < kBigWords; ++i)
        r.w[i] = words[i];
    return r;
}

bool BigIsZero(const BigNum& a)
{
    for (uint32_t word : a.w)
        if (word)
            return false;
    return true;
}

int BigCompare(const BigNum& a, const BigNum& b)
{
    for (int i = kBigWords - 1; i >= 0; --i) {
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

// A carry out of the top word is dropped, which makes the sum wrap.
BigNum BigAdd(const BigNum& a, const BigNum& b)
{
    BigNum r;
    uint64_t carry = 0;
    for (int i = 0; i < kBigWords; ++i) {
        uint64_t sum = uint64_t(a.w[i]) + b.w[i] + carry;
        r.w[i] = uint32_t(sum);
        carry = sum >> 32;
    }
    return r;
}

BigNum BigSub(const BigNum& a, const BigNum& b)
{
    BigNum r;
    int64_t borrow = 0;
    for (int i = 0; i < kBigWords; ++i) {
        int64_t diff = int64_t(a.w[i]) - int64_t(b.w[i]) - borrow;
        // A negative difference borrows 2^32 from the next word: 0 - 1 gives diff = -1, stores
        // 0xFFFFFFFF and passes on a borrow of 1.
        borrow = diff < 0 ? 1 : 0;
        r.w[i] = uint32_t(diff + (borrow << 32));
    }
    return r;
}

BigNum BigMul(const BigNum& a, const BigNum& b)
{
    BigNum r;
    for (int i = 0; i < kBigWords; ++i) {
        if (!a.w[i])
            continue;
        uint64_t carry = 0;
        for (int j = 0; i + j < kBigWords; ++j) {
            // Cannot overflow: (2^32-1)^2 plus two more values of at most 2^32-1 is exactly 2^64-1
            // at worst.
            uint64_t t = uint64_t(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = uint32_t(t);
            carry = t >> 32;
        }
    }
    return r;
}

namespace {

// Number of significant bits, 0 for zero; a low word of 5 gives 32 - 29 = 3. The test for a
// nonzero word is required because __builtin_clz is undefined for 0.
int BitLength(const BigNum& a)
{
    for (int i = kBigWords - 1; i >= 0; --i) {
        if (a.w[i])
            return i * 32 + 32 - __builtin_clz(a.w[i]);
    }
    return 0;
}

bool TestBit(const BigNum& a, int bit)
{
    return (a.w[bit / 32] >> (bit % 32)) & 1;
}

BigNum ShiftLeft1(const BigNum& a, uint32_t in)
{
    BigNum r;
    uint32_t carry = in & 1;
    for (int i = 0; i < kBigWords; ++i) {
        r.w[i] = (a.w[i] << 1) | carry;
        carry = a.w[i] >> 31;
    }
    return r;
}

}  // namespace

// Binary long division from the top bit down. For 13 / 4 rest runs 1, 3, 6 then 2, 5 then 1,
// giving quotient 3 and remainder 1. A zero divisor yields quotient 0 and remainder a; remainder
// may be null.
BigNum BigDiv(const BigNum& a, const BigNum& m, BigNum* remainder)
{
    BigNum quotient, rest;
    if (BigIsZero(m)) {
        if (remainder)
            *remainder = a;
        return quotient;
    }
    for (int bit = BitLength(a) - 1; bit >= 0; --bit) {
        rest = ShiftLeft1(rest, TestBit(a, bit) ? 1 : 0);
        // rest is below m before each shift, so afterwards it is below 2m and a single subtraction
        // is enough.
        if (BigCompare(rest, m) >= 0) {
            rest = BigSub(rest, m);
            quotient.w[bit / 32] |= 1u << (bit % 32);
        }
    }
    if (remainder)
        *remainder = rest;
    return quotient;
}

BigNum BigMod(const BigNum& a, const BigNum& m)
{
    BigNum rest;
    BigDiv(a, m, &rest);
    return rest;
}

// Both factors are reduced first so that the product fits: with a modulus of up to 256 bits it
// stays within the 512 bits BigMul keeps.
BigNum BigMulMod(const BigNum& a, const BigNum& b, const BigNum& m)
{
    return BigMod(BigMul(BigMod(a, m), BigMod(b, m)), m);
}

// Square and multiply from the lowest exponent bit up. For 3^5 mod 7 result becomes 3, power goes
// 3, 2, 4, and the last step gives 3 * 4 mod 7 = 5.
BigNum BigPowMod(const BigNum& base, const BigNum& exponent, const BigNum& m)
{
    BigNum result;
    result.w[0] = 1;
    // Makes modulus 1 yield 0 even for exponent 0, where the loop never runs.
    result = BigMod(result, m);
    BigNum power = BigMod(base, m);
    int bits = BitLength(exponent);
    for (int bit = 0; bit < bits; ++bit) {
        if (TestBit(exponent, bit))
            result = BigMulMod(result, power, m);
        power = BigMulMod(power, power, m);
    }
    return result;
}

BigNum BigGcd(BigNum a, BigNum b)
{
    while (!BigIsZero(b)) {
        BigNum rest = BigMod(a, b);
        a = b;
        b = rest;
    }
    return a;
}

bool BigInverse(const BigNum& a, const BigNum& m, BigNum* inverse)
{
    // Extended Euclid with the coefficients kept modulo m.
    BigNum r0 = m, r1 = BigMod(a, m);
    // Throughout the loop r0 equals t0 * a and r1 equals t1 * a modulo m. When r0 ends as 1, t0 is
    // therefore the inverse. For a = 3, m = 7 the coefficients run 0, 1, 5 and the result is 5, as
    // 15 mod 7 = 1.
    BigNum t0, t1;
    t1.w[0] = 1;
    while (!BigIsZero(r1)) {
        BigNum rest;
        BigNum q = BigDiv(r0, r1, &rest);
        r0 = r1;
        r1 = rest;
        BigNum qt = BigMulMod(q, t1, m);
        // BigNum has no sign, so m is added before a subtraction that would go below zero.
        BigNum next = BigCompare(t0, qt) >= 0 ? BigSub(t0, qt) : BigSub(BigAdd(t0, m), qt);
        t0 = t1;
        t1 = next;
    }
    BigNum one;
    one.w[0] = 1;
    if (BigCompare(r0, one) != 0)
        return false;
    *inverse = t0;
    return true;
}

BigNum NetPublicEncrypt(const BigNum& m, uint32_t exponent, const BigNum& modulus)
{
    BigNum e;
    e.w[0] = exponent;
    return BigPowMod(m, e, modulus);
}

// Turns away factors of 0 or 1 and equal factors; primality is the caller's duty. The result is
// built in a local, so on failure *pair keeps its old contents. Example: 3 and 11 give modulus 33,
// phi 20, exponent 7 (5 divides 20) and d = 3.
bool MakeKeyPair(const uint32_t prime1[4], const uint32_t prime2[4], NetKeyPair* pair)
{
    BigNum a = BigFromWords(prime1, 4), b = BigFromWords(prime2, 4);
    BigNum one;
    one.w[0] = 1;
    if (BigCompare(a, one) <= 0 || BigCompare(b, one) <= 0 || BigCompare(a, b) == 0)
        return false;
    NetKeyPair key;
    // Ordering the factors makes the result independent of argument order; qInverse is the inverse
    // of q modulo p, so the two roles must not be mixed up later.
    key.p = BigCompare(a, b) < 0 ? a : b;
    key.q = BigCompare(a, b) < 0 ? b : a;
    key.modulus = BigMul(key.p, key.q);
    BigNum pm1 = BigSub(key.p, one), qm1 = BigSub(key.q, one);
    BigNum phi = BigMul(pm1, qm1);
    BigNum limit;
    limit.w[0] = 65535;
    uint32_t e = BigCompare(phi, limit) < 0 ? 5 : 65537;
    for (;; e += 2) {
        BigNum candidate;
        candidate.w[0] = e;
        if (BigCompare(candidate, phi) >= 0)
            return false;
        if (BigCompare(BigGcd(candidate, phi), one) == 0)
            break;
    }
    BigNum eb;
    eb.w[0] = e;
    if (!BigInverse(eb, phi, &key.d) || !BigInverse(key.q, key.p, &key.qInverse))
        return false;
    key.dp = BigMod(key.d, pm1);
    key.dq = BigMod(key.d, qm1);
    key.exponent = e;
    key.present = true;
    *pair = key;
    return true;
}

// Decrypts modulo each prime and joins the halves. With p = 3, q = 11, d = 3 and c = 26: mp = 2,
// mq = 9, diff = 2, h = 2 * 2 mod 3 = 1, and the result is 9 + 1 * 11 = 20.
BigNum NetPrivateDecrypt(const NetKeyPair& pair, const BigNum& c)
{
    BigNum mp = BigPowMod(c, pair.dp, pair.p);
    BigNum mq = BigPowMod(c, pair.dq, pair.q);
    BigNum mqp = BigMod(mq, pair.p);
    BigNum diff = BigCompare(mp, mqp) >= 0 ? BigSub(mp, mqp) : BigSub(BigAdd(mp, pair.p), mqp);
    BigNum h = BigMulMod(pair.qInverse, diff, pair.p);
    // h is below p and mq below q, so the sum is below p * q and needs no further reduction.
    return BigAdd(mq, BigMul(h, pair.q));
}

// ------------------------------------------------------------------ GOST

namespace {

// Row 0 of the eight DES substitution boxes, S1 first.
constexpr uint8_t kSBoxes[8][16] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
};

uint32_t GostRound(uint32_t x)
{
    uint32_t out = 0;
    for (int box = 0; box < 8; ++box) {
        int shift = 28 - 4 * box;  // S1 takes bits 28..31, S8 bits 0..3
        out |= uint32_t(kSBoxes[box][(x >> shift) & 15]) << shift;
    }
    return Rotl(out, 11);
}

// Rather than swapping halves after each round, it alternates which half is changed. Storing n2
// before n1 puts the halves where a second run needs them, so the same function with the key order
// reversed undoes the first.
void GostRun(const uint32_t key[8], uint8_t block[8], const int order[32])
{
    uint32_t n1 = LoadLe32(block), n2 = LoadLe32(block + 4);
    for (int i = 0; i < 32; ++i) {
        if (i % 2 == 0)
            n2 ^= GostRound(n1 + key[order[i]]);
        else
            n1 ^= GostRound(n2 + key[order[i]]);
    }
    StoreLe32(block, n2);
    StoreLe32(block + 4, n1);
}

// Key word order per round, computed at compile time: encryption uses 0..7 three times and then
// 7..0, decryption exactly the reverse sequence.
struct GostOrders {
    int encrypt[32];
    int decrypt[32];
    constexpr GostOrders() : encrypt(), decrypt()
    {
        for (int i = 0; i < 24; ++i)
            encrypt[i] = i % 8;
        for (int i = 0; i < 8; ++i)
            encrypt[24 + i] = 7 - i;
        for (int i = 0; i < 8; ++i)
            decrypt[i] = i;
        for (int i = 8; i < 32; ++i)
            decrypt[i] = 7 - (i % 8);
    }
};
constexpr GostOrders kGostOrders;

}  // namespace

void GostEncryptBlock(const uint32_t key[8], uint8_t block[8])
{
    GostRun(key, block, kGostOrders.encrypt);
}

void GostDecryptBlock(const uint32_t key[8], uint8_t block[8])
{
    GostRun(key, block, kGostOrders.decrypt);
}

// -------------------------------------------------------------- envelope

uint32_t NetChecksum(const uint8_t* data, size_t size)
{
    // r is a running key fed by each output byte, so the sum depends on the order of bytes and not
    // just their values. An empty range gives 0; a single zero byte gives 55665 >> 8 = 217.
    uint16_t r = 55665;
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = uint8_t(data[i] ^ (r >> 8));
        // The unsigned constant matters: c + r can reach 65790, and that product would overflow a
        // signed int.
        r = uint16_t((c + r) * 52845u + 22719u);
        sum += c;
    }
    return sum;
}

uint32_t NetEnvelopePadding(uint32_t n)
{
    // Fills n + 6 up to a multiple of 8: n = 2 gives 0 and length 8, n = 3 gives 7 and length 16.
    return 7 - ((n + 5) % 8);  // 7 - ((n - 3) mod 8)
}

uint32_t NetEnvelopeLength(uint32_t n)
{
    return n + 6 + NetEnvelopePadding(n);
}

uint32_t NetEnvelopeSeal(const uint32_t key[8], const uint8_t* payload, uint32_t n, uint8_t* out)
{
    uint32_t p = NetEnvelopePadding(n);
    uint32_t length = n + 6 + p;
    // An empty payload may come without a buffer (a null pointer): memmove
    // must not be handed one, even for no bytes.
    if (n > 0)
        std::memmove(out + 6 + p, payload, n);
    // The header and padding are written only after the payload has moved, because they may land
    // on its old place.
    out[4] = uint8_t(plat::Random() % 32767 % 255);
    // The low three bits carry the padding length, which NetEnvelopeOpen needs to find the
    // payload; the upper three are random.
    out[5] = uint8_t(((plat::Random() % 31) << 5) | p);
    for (uint32_t i = 0; i < p; ++i)
        out[6 + i] = uint8_t(plat::Random() % 255);
    // Taken over header, padding and payload while they are still plain; bytes 0..3 hold the sum
    // itself and are left out.
    StoreLe32(out, NetChecksum(out + 4, length - 4));
    GostEncryptBlock(key, out);
    const uint8_t* previous = out;
    // Chains from the end: block 0 is encrypted first, the last block is mixed with it, and each
    // earlier block with the one after it, down to block 1.
    for (uint32_t o = length - 8; o >= 8; o -= 8) {
        for (int i = 0; i < 8; ++i)
            out[o + i] ^= previous[i];
        GostEncryptBlock(key, out + o);
        previous = out + o;
    }
    return length;
}

// Decrypts in place, so after a failed padding or checksum test the buffer no longer holds the
// sealed bytes; *payloadLength is set only on success.
bool NetEnvelopeOpen(const uint32_t key[8], uint8_t* data, uint32_t length, uint32_t* payloadLength)
{
    if (length == 0 || length % 8 != 0)
        return false;
    for (uint32_t o = 8; o + 8 <= length; o += 8) {
        GostDecryptBlock(key, data + o);
        // Going upwards, the following block is still encrypted, as the chain requires. The last
        // block pairs with block 0, which is why that one is decrypted after the loop.
        const uint8_t* next = o + 8 < length ? data + o + 8 : data;
        for (int i = 0; i < 8; ++i)
            data[o + i] ^= next[i];
    }
    GostDecryptBlock(key, data);
    uint32_t p = data[5] & 7;
    // Keeps the subtraction below from wrapping: length 8 with p = 3 would need 9 bytes.
    if (length < p + 6)
        return false;
    if (NetChecksum(data + 4, length - 4) != LoadLe32(data))
        return false;
    uint32_t n = length - p - 6;
    std::memmove(data, data + 6 + p, n);
    *payloadLength = n;
    return true;
}

// ---------------------------------------------------------- random words

uint32_t NetRandomWordFrom(int a, int b, int c)
{
    // Packs 15 + 15 + 2 bits into 32; only the low two bits of c count. The modulo changes just
    // one value, 0xFFFFFFFF, which becomes 0.
    uint64_t value = ((((uint64_t(a) & 0x7FFF) << 15) | (uint64_t(b) & 0x7FFF)) << 2) | (uint64_t(c) & 3);
    return uint32_t(value % 4294967295u);
}

uint32_t NetRandomWord()
{
    // Separate statements fix the order of the draws; as call arguments they could be evaluated in
    // any order.
    int a = plat::SystemRandom15();
    int b = plat::SystemRandom15();
    int c = plat::SystemRandom15();
    return NetRandomWordFrom(a, b, c);
}

}  // namespace vk2::net
