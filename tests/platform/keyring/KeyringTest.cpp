#include "platform/keyring/Keyring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace duvran::keyring {
namespace {

TEST(KeyringTest, EntryNamesAreTheContextNameAfterContext) {
    EXPECT_EQ(EntryName("prod"), "context:prod");
    EXPECT_EQ(EntryName("hub.example:8443"), "context:hub.example:8443");
}

TEST(KeyringTest, NoKeyringIsAbsentAndStoresNothing) {
    NoKeyring none;
    std::string key = "left over";
    EXPECT_EQ(none.Read("prod", key), KeyringOutcome::Absent);
    EXPECT_EQ(key, "");
    EXPECT_FALSE(none.TryWrite("prod", "k"));
    EXPECT_EQ(none.Delete("prod"), KeyringOutcome::Absent);
}

// The tests below talk to a real Secret Service. They are kept out of the plain test run and run by
// tests/platform/keyring/secret-service-test.sh, which starts a private session bus with an
// unlocked keyring daemon (or none, or no bus) and names the situation in this variable.
bool Situation(const char* expected) {
    const char* situation = std::getenv("DUVRAN_TEST_SECRET_SERVICE");
    return situation && std::string(situation) == expected;
}

TEST(LiveSecretService, StoresReadsReplacesAndClearsKeys) {
    if (!Situation("session")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    std::string key = "left over";
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::NotFound);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Delete("prod"), KeyringOutcome::NotFound);

    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_first"));
    ASSERT_TRUE(keyring.TryWrite("staging", "dvk_staging – ключ"));
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_first");

    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_second"));
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_second") << "a second write replaces the key";
    EXPECT_EQ(keyring.Read("staging", key), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_staging – ключ");

    EXPECT_EQ(keyring.Delete("prod"), KeyringOutcome::Done);
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Delete("prod"), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Read("staging", key), KeyringOutcome::Done) << "other contexts keep their keys";

    ASSERT_TRUE(keyring.TryWrite("blank", ""));
    EXPECT_EQ(keyring.Read("blank", key), KeyringOutcome::NotFound) << "an empty secret is no key";
    EXPECT_EQ(keyring.Delete("blank"), KeyringOutcome::Done);
    EXPECT_EQ(keyring.Delete("staging"), KeyringOutcome::Done);
}

TEST(LiveSecretService, WithoutASessionBusTheKeyringIsOutOfReach) {
    if (!Situation("out-of-reach")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    std::string key;
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::OutOfReach);
    EXPECT_FALSE(keyring.TryWrite("prod", "dvk"));
    EXPECT_EQ(keyring.Delete("prod"), KeyringOutcome::OutOfReach);
}

TEST(LiveSecretService, ABusWithoutTheServiceIsAbsent) {
    if (!Situation("absent")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    std::string key;
    EXPECT_EQ(keyring.Read("prod", key), KeyringOutcome::Absent);
    EXPECT_FALSE(keyring.TryWrite("prod", "dvk"));
    EXPECT_EQ(keyring.Delete("prod"), KeyringOutcome::Absent);
}

}  // namespace
}  // namespace duvran::keyring
