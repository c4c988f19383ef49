#pragma once
#include <string>
#include <string_view>

namespace th {

// A stable identifier of this device for one application. It is derived from
// the machine's id (/etc/machine-id) and the application's own id through
// HMAC-SHA-256, so it stays the same across launches without handing out the
// machine id itself, and two applications see unrelated values. Without a
// machine id it is derived from a random value kept for the process's life.
class DeviceIdentity {
public:
    // 32 lower-case hex digits, for the application `applicationKey` (its
    // package identifier).
    static std::string UniqueIdentifier(std::string_view applicationKey);
    // Forces the identifier (tests); empty goes back to the derived one.
    static void SetOverride(std::string_view id);

    // HMAC-SHA-256 of `message` under `key`, as 64 lower-case hex digits.
    static std::string HmacSha256Hex(std::string_view key, std::string_view message);
};

} // namespace th
