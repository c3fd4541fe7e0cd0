#pragma once
// The transport's security pieces: MD5 (RFC 1321), fixed-width big numbers
// for the key exchange, the GOST 28147-89 block cipher, the datagram
// envelope with its checksum, and the random words of the handshake.
#include <cstddef>
#include <cstdint>

namespace vk2::net {

// --- MD5 ---
struct Md5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t buffer[64];
};
void MD5Init(Md5Context& context);
void MD5Update(Md5Context& context, const void* data, size_t size);
void MD5Final(Md5Context& context, uint8_t digest[16]);
void MD5(const void* data, size_t size, uint8_t digest[16]);

// --- Big numbers: little-endian arrays of 32-bit words ---
constexpr int kBigWords = 16;  // room for a 512-bit product
struct BigNum {
    uint32_t w[kBigWords] = {};
};
BigNum BigFromWords(const uint32_t* words, int count);
bool BigIsZero(const BigNum& a);
int BigCompare(const BigNum& a, const BigNum& b);
BigNum BigAdd(const BigNum& a, const BigNum& b);       // mod 2^512
BigNum BigSub(const BigNum& a, const BigNum& b);       // a >= b
BigNum BigMul(const BigNum& a, const BigNum& b);       // low 512 bits
BigNum BigMod(const BigNum& a, const BigNum& m);       // shift and subtract; m != 0
BigNum BigDiv(const BigNum& a, const BigNum& m, BigNum* remainder);
BigNum BigMulMod(const BigNum& a, const BigNum& b, const BigNum& m);
BigNum BigPowMod(const BigNum& base, const BigNum& exponent, const BigNum& m);
// The inverse of a modulo m; false when there is none.
bool BigInverse(const BigNum& a, const BigNum& m, BigNum* inverse);
BigNum BigGcd(BigNum a, BigNum b);

// m^e mod n for 256-bit numbers (m reduced modulo n first).
BigNum NetPublicEncrypt(const BigNum& m, uint32_t exponent, const BigNum& modulus);

// A server's key pair from two 128-bit primes.
struct NetKeyPair {
    bool present = false;
    uint32_t exponent = 0;  // the public exponent announced
    BigNum modulus;         // n = p * q
    BigNum p, q;            // p the smaller prime
    BigNum d;               // e^-1 mod (p-1)(q-1)
    BigNum dp, dq, qInverse;
};
// Derives the key pair (e: the smallest odd number above 65535 coprime to
// phi, above 3 when phi is below 65535). False when no inverse exists.
bool MakeKeyPair(const uint32_t prime1[4], const uint32_t prime2[4], NetKeyPair* pair);
// c^d mod n through the Chinese remainder theorem.
BigNum NetPrivateDecrypt(const NetKeyPair& pair, const BigNum& c);

// --- GOST 28147-89 ---
void GostEncryptBlock(const uint32_t key[8], uint8_t block[8]);
void GostDecryptBlock(const uint32_t key[8], uint8_t block[8]);

// --- The envelope ---
// The checksum over a byte range (the eexec-style running byte cipher).
uint32_t NetChecksum(const uint8_t* data, size_t size);
// Padding and sealed length of an n-byte payload.
uint32_t NetEnvelopePadding(uint32_t n);
uint32_t NetEnvelopeLength(uint32_t n);
// Seals the payload into out (room for NetEnvelopeLength(n); may overlap
// the payload); returns the sealed length.
uint32_t NetEnvelopeSeal(const uint32_t key[8], const uint8_t* payload, uint32_t n, uint8_t* out);
// Opens an envelope in place; on success the payload starts at data and its
// length is stored. False on a bad length, padding or checksum.
bool NetEnvelopeOpen(const uint32_t key[8], uint8_t* data, uint32_t length, uint32_t* payloadLength);

// --- Random words ---
// The combination of three 15-bit draws.
uint32_t NetRandomWordFrom(int a, int b, int c);
// Three draws of the system's random source.
uint32_t NetRandomWord();

}  // namespace vk2::net
