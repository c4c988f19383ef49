/*
 * Checks an HMAC-SHA-256 routine against published vectors, then the per-application identifier
 * built on it. The identifier is the first 32 hex digits of the HMAC keyed with the machine id
 * over the application name. The override is state shared by the static calls, so the second test
 * sets it before its first question and again at its end.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "engine/device/DeviceIdentity.h"

namespace th {
namespace {

TEST(DeviceIdentity, HmacSha256MatchesTheStandardVectors) {
    struct Case {
        std::string key;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        // RFC 4231, cases 1, 2, 6 and 7 (keys and messages longer than a block).
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceIdentity::HmacSha256Hex(c.key, c.message), c.digest) << c.message;
    }
}

TEST(DeviceIdentity, TheIdentifierIsStablePerApplicationAndHidesTheMachineId) {
    DeviceIdentity::SetOverride("");
    const std::string id = DeviceIdentity::UniqueIdentifier("com.example.one");
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DeviceIdentity::UniqueIdentifier("com.example.one"), id) << "the same for the process";
    EXPECT_NE(DeviceIdentity::UniqueIdentifier("com.example.two"), id) << "another application sees another id";
    // Asking for the first application again after the second catches a stored value that ignores
    // the application name.
    EXPECT_EQ(DeviceIdentity::UniqueIdentifier("com.example.one"), id);

    std::string machine;
    // Runs only where the file opens and yields a word; elsewhere the derivation goes unchecked.
    if (std::ifstream in("/etc/machine-id"); in >> machine) {
        EXPECT_EQ(id, DeviceIdentity::HmacSha256Hex(machine, "com.example.one").substr(0, 32));
        EXPECT_EQ(id.find(machine.substr(0, 8)), std::string::npos) << "not the machine id itself";
    }

    // An override is returned as given, neither hashed nor brought to 32 digits.
    DeviceIdentity::SetOverride("fixed");
    EXPECT_EQ(DeviceIdentity::UniqueIdentifier("com.example.one"), "fixed");
    DeviceIdentity::SetOverride("");
}

} // namespace
} // namespace th
