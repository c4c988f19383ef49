/*
 * Derives the device identifier by keying HMAC-SHA-256 with a machine id and hashing the
 * application key under it. The id comes from a system file or, failing that, from random bytes.
 * The hash class serves one message per object: any number of Update calls, then a single Final.
 * Results are kept in one process-wide state without a lock, so callers must not overlap, and an
 * override is answered before any of it is consulted.
 */
#include "engine/device/DeviceIdentity.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <random>

namespace th {

namespace {

// FIPS 180-4 SHA-256.
class Sha256 {
public:
    // Compresses as soon as the block fills, so used_ is 0 to 63 between calls and Final has room
    // for its 0x80 byte.
    void Update(std::string_view data) {
        for (const char c : data) {
            block_[used_++] = static_cast<std::uint8_t>(c);
            if (used_ == 64) Compress();
        }
        bits_ += static_cast<std::uint64_t>(data.size()) * 8;
    }
    std::array<std::uint8_t, 32> Final() {
        const std::uint64_t bits = bits_;
        block_[used_++] = 0x80;
        // The length takes the last 8 bytes of a block, so padding must stop at 56. A 55-byte
        // message reaches exactly 56 and fits in one block; a 56-byte one reaches 57, so this
        // block is zero-filled and the length goes into another.
        if (used_ > 56) {
            while (used_ < 64)
                block_[used_++] = 0;
            Compress();
        }
        while (used_ < 56)
            block_[used_++] = 0;
        // Most significant byte first: a 3-byte message is 24 bits, so seven zero bytes and then
        // 0x18.
        for (int i = 7; i >= 0; --i)
            block_[used_++] = static_cast<std::uint8_t>(bits >> (i * 8));
        Compress();
        std::array<std::uint8_t, 32> out{};
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b)
                out[i * 4 + b] = static_cast<std::uint8_t>(h_[i] >> (24 - b * 8));
        return out;
    }

private:
    // n must stay within 1 to 31, since a shift by 32 is undefined.
    static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void Compress() {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t w[64];
        // Words are assembled big-endian by shifts, so the digest doesn't depend on the host's
        // byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t{block_[i * 4]} << 24) | (std::uint32_t{block_[i * 4 + 1]} << 16) |
                   (std::uint32_t{block_[i * 4 + 2]} << 8) | std::uint32_t{block_[i * 4 + 3]};
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the previous values, not replacing them, chains each block to those before it.
        h_[0] += a;
        h_[1] += b;
        h_[2] += c;
        h_[3] += d;
        h_[4] += e;
        h_[5] += f;
        h_[6] += g;
        h_[7] += h;
        // Final's padding relies on this reset to start the next block at byte 0.
        used_ = 0;
    }

    std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t block_[64] = {};
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
};

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// Takes the first whitespace-delimited word of each file; a missing file or a word under 16
// characters moves on to the next, and empty means neither served.
std::string MachineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id && id.size() >= 16) return id;
    }
    return {};
}

struct State {
    std::string overrideId;
    std::string machine; // the machine id, or a random stand-in for it
    std::string key;     // the application of `derived`
    std::string derived;
};
State& state() {
    static State s;
    return s;
}

} // namespace

std::string DeviceIdentity::HmacSha256Hex(std::string_view key, std::string_view message) {
    std::string k(key);
    // A key over 64 bytes is replaced by its raw 32-byte digest; one of exactly 64 is used as it
    // is.
    if (k.size() > 64) {
        Sha256 h;
        h.Update(k);
        const auto d = h.Final();
        k.assign(reinterpret_cast<const char*>(d.data()), d.size());
    }
    k.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    Sha256 hi;
    hi.Update(inner);
    hi.Update(message);
    const auto innerDigest = hi.Final();
    Sha256 ho;
    ho.Update(outer);
    // The outer hash takes the 32 raw digest bytes, not their hex form.
    ho.Update(std::string_view(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size()));
    const auto digest = ho.Final();
    return Hex(digest.data(), digest.size());
}

std::string DeviceIdentity::UniqueIdentifier(std::string_view applicationKey) {
    State& s = state();
    if (!s.overrideId.empty()) return s.overrideId;
    // Filled once, so a random value is not drawn again and the identifier holds between calls.
    if (s.machine.empty()) {
        s.machine = MachineId();
        if (s.machine.empty()) {
            std::random_device rd;
            std::uint8_t bytes[16];
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(rd());
            s.machine = Hex(bytes, sizeof bytes);
        }
    }
    // Remembers one application only; a different key recomputes. The empty check matters because
    // key starts empty, and an empty applicationKey would otherwise match it and return nothing.
    if (s.derived.empty() || s.key != applicationKey) {
        s.key = std::string(applicationKey);
        s.derived = HmacSha256Hex(s.machine, s.key).substr(0, 32);
    }
    return s.derived;
}

// Leaves the cached values alone, so clearing the override brings back the same derived
// identifier.
void DeviceIdentity::SetOverride(std::string_view id) {
    state().overrideId = std::string(id);
}

} // namespace th
