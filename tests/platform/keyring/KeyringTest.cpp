#include "platform/keyring/Keyring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "support/PrivateSecretService.h"
#include "support/SilentBus.h"

namespace duvran::keyring {
namespace {

TEST(KeyringTest, NoKeyringIsAbsentAndStoresNothing) {
    NoKeyring none;
    std::string key = "left over";
    EXPECT_EQ(none.Read("prod", key, {}), KeyringOutcome::Absent);
    EXPECT_EQ(key, "");
    EXPECT_FALSE(none.TryWrite("prod", "k", {}));
    EXPECT_EQ(none.Delete("prod", {}), KeyringOutcome::Absent);
}

// The session bus of this process leads to a listener that never answers, as a locked keyring's
// prompt or a hung service would; the variable is put back afterwards.
class SilentKeyring : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_ = old;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.Address().c_str(), 1);
    }
    void TearDown() override {
        if (old_) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", old_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

    testing::SilentBus bus_;
    std::optional<std::string> old_;
};

TEST_F(SilentKeyring, ACallWithoutAnAnswerEndsAfterTheBoundAsNoAnswer) {
    SecretServiceKeyring keyring(std::chrono::milliseconds(200));
    std::string key = "left over";
    EXPECT_EQ(keyring.Read("context:prod", key, {}), KeyringOutcome::NoAnswer);
    EXPECT_EQ(key, "");
    EXPECT_FALSE(keyring.TryWrite("context:prod", "dvk", {}));
    EXPECT_EQ(keyring.Delete("context:prod", {}), KeyringOutcome::NoAnswer);
    EXPECT_GE(bus_.Connections(), 1);
}

TEST_F(SilentKeyring, TheRunsStopEndsACallThatWaits) {
    SecretServiceKeyring keyring(std::chrono::hours(1));
    std::stop_source run;
    std::jthread interrupt([&] {
        bus_.WaitForConnection(10);
        run.request_stop();
    });
    std::string key;
    EXPECT_EQ(keyring.Read("context:prod", key, run.get_token()), KeyringOutcome::NoAnswer);
    EXPECT_TRUE(run.stop_requested());
}

// The tests below talk to a real Secret Service. They are kept out of the plain test run and run by
// tests/platform/keyring/secret-service-test.sh, which starts a private session bus with an
// unlocked keyring daemon (or none, or no bus) and names the situation in this variable.
bool Situation(const char* expected) {
    const char* situation = std::getenv("DUVRAN_TEST_SECRET_SERVICE");
    return situation && std::string(situation) == expected;
}

// Under "hiding": the test's own Secret Service, whose locked collection lists nothing, on a private
// bus of its own, which this process's keyring is pointed at before it is first asked. Its
// situation has no daemon around it: the test serves it.
class ServiceOfTheSituation {
  public:
    ServiceOfTheSituation() {
        if (!Situation("hiding")) return;
        service_.emplace(testing::PrivateSecretService::Kind::HidesLockedItems);
        if (service_->Missing()) return;
        for (const std::string& variable : service_->Environment()) {
            const auto equals = variable.find('=');
            if (equals == std::string::npos) {
                ::unsetenv(variable.c_str());
            } else {
                ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
            }
        }
    }
    // Why the situation's service isn't there; none when it is, or when the situation has none.
    std::optional<std::string> Missing() const { return service_ ? service_->Missing() : std::nullopt; }
    testing::PrivateSecretService* operator->() { return &*service_; }

  private:
    std::optional<testing::PrivateSecretService> service_;
};

bool WithAService() {
    return Situation("session") || Situation("hiding");
}

TEST(LiveSecretService, StoresReadsReplacesAndClearsKeys) {
    if (!WithAService()) GTEST_SKIP() << "run by secret-service-test.sh";
    ServiceOfTheSituation service;
    ASSERT_EQ(service.Missing(), std::nullopt);
    SecretServiceKeyring keyring;
    std::string key = "left over";
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NotFound);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::NotFound);

    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_first", {}));
    ASSERT_TRUE(keyring.TryWrite("staging", "dvk_staging – ключ", {}));
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_first");

    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_second", {}));
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_second") << "a second write replaces the key";
    EXPECT_EQ(keyring.Read("staging", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_staging – ключ");

    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::Done);
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Read("staging", key, {}), KeyringOutcome::Done) << "other contexts keep their keys";

    ASSERT_TRUE(keyring.TryWrite("blank", "", {}));
    EXPECT_EQ(keyring.Read("blank", key, {}), KeyringOutcome::NotFound) << "an empty secret is no key";
    EXPECT_EQ(keyring.Delete("blank", {}), KeyringOutcome::Done);
    EXPECT_EQ(keyring.Delete("staging", {}), KeyringOutcome::Done);
}

// A call asked once the run's stop has come is never sent: the write stores nothing, the removal
// leaves the key.
TEST(LiveSecretService, ACallAskedAfterTheStopIsNeverSent) {
    if (!WithAService()) GTEST_SKIP() << "run by secret-service-test.sh";
    ServiceOfTheSituation service;
    ASSERT_EQ(service.Missing(), std::nullopt);
    SecretServiceKeyring keyring;
    std::stop_source stopped;
    stopped.request_stop();
    std::string key;
    EXPECT_FALSE(keyring.TryWrite("late", "dvk_late", stopped.get_token()));
    EXPECT_EQ(keyring.Read("late", key, {}), KeyringOutcome::NotFound);
    ASSERT_TRUE(keyring.TryWrite("late", "dvk_late", {}));
    EXPECT_EQ(keyring.Delete("late", stopped.get_token()), KeyringOutcome::NoAnswer);
    EXPECT_EQ(keyring.Read("late", key, stopped.get_token()), KeyringOutcome::NoAnswer);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Read("late", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_late");
    EXPECT_EQ(keyring.Delete("late", {}), KeyringOutcome::Done);
}

// A locked keyring is no empty one: the item it keeps under the name can't be read or removed, which
// is no answer, never nothing there. The daemon lists what its locked collection holds, so a name
// under which its search finds nothing holds nothing there; it takes no key while locked.
TEST(LiveSecretService, ALockedItemIsNoAnswerNeverNothing) {
    if (!Situation("session")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_locked", {}));
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                          "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    std::string key = "left over";
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NoAnswer);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::NoAnswer);
    EXPECT_EQ(keyring.Read("other", key, {}), KeyringOutcome::NotFound);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Delete("other", {}), KeyringOutcome::NotFound);
    EXPECT_FALSE(keyring.TryWrite("other", "dvk_other", {})) << "a locked keyring takes no key";
}

// Another collection locked (another application's database the user keeps closed) that lists what
// it holds says nothing of the program's keys, which live in the default one, open: a key there is
// read and removed (Done), a name under which it holds nothing is NotFound, and a key is taken.
TEST(LiveSecretService, AnotherCollectionLockedTellsNothingOfTheProgramsKeys) {
    if (!WithAService()) GTEST_SKIP() << "run by secret-service-test.sh";
    ServiceOfTheSituation service;
    ASSERT_EQ(service.Missing(), std::nullopt);
    SecretServiceKeyring keyring;
    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_open", {}));
    if (Situation("hiding")) {
        ASSERT_EQ(service->LockAnother(false), std::nullopt);
    } else {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(bus, nullptr);
        ASSERT_EQ(testing::LockAnotherCollectionOfTheDaemon(bus), std::nullopt);
    }
    std::string key;
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_open");
    EXPECT_EQ(keyring.Read("other", key, {}), KeyringOutcome::NotFound);
    EXPECT_EQ(key, "");
    EXPECT_EQ(keyring.Delete("other", {}), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::Done) << "a key found and removed is gone";
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NotFound);
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::NotFound);
    EXPECT_TRUE(keyring.TryWrite("staging", "dvk_staging", {}));
    EXPECT_EQ(keyring.Delete("staging", {}), KeyringOutcome::Done);
}

// A store that lists nothing of a locked collection, as a password manager's locked database: its
// search finds nothing under any name, and that is no answer, never nothing there; it takes no key
// either. Locked before this process first asks it, as a run of the program meets it. Once it is
// open again, what it kept is there, and was never removed.
TEST(LiveSecretService, AStoreThatHidesALockedCollectionIsNoAnswerNeverNothing) {
    if (!Situation("hiding")) GTEST_SKIP() << "run by secret-service-test.sh";
    ServiceOfTheSituation service;
    ASSERT_EQ(service.Missing(), std::nullopt);
    service->Plant("prod", "dvk_hidden");
    service->Lock();
    SecretServiceKeyring keyring;
    std::string key = "left over";
    for (const char* entry : {"prod", "other"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(keyring.Read(entry, key, {}), KeyringOutcome::NoAnswer);
        EXPECT_EQ(key, "");
        EXPECT_EQ(keyring.Delete(entry, {}), KeyringOutcome::NoAnswer);
    }
    EXPECT_FALSE(keyring.TryWrite("other", "dvk_other", {}));
    ASSERT_TRUE(service->Unlock());
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_hidden");
    EXPECT_EQ(service->Keys(), (std::map<std::string, std::string>{{"prod", "dvk_hidden"}}));
}

// The program's keys in more than one collection, as a user who keeps two databases has them:
// - a locked collection that lists nothing, beside an open default one, leaves a name found nowhere
//   untold (NoAnswer), whatever it holds; one that lists its items, locked, has answered;
// - a key read from the collection beside is put back there, and read from there;
// - a write replaces the name's items in every open collection; one left in a locked collection
//   makes the name's read no answer, and once it is open the two keys read as different.
TEST(LiveSecretService, KeysInTwoCollectionsAreToldAsTheCollectionsShowThem) {
    if (!Situation("hiding")) GTEST_SKIP() << "run by secret-service-test.sh";
    ServiceOfTheSituation service;
    ASSERT_EQ(service.Missing(), std::nullopt);
    using Collection = testing::PrivateSecretService::Collection;
    using Keys = std::map<std::string, std::string>;
    SecretServiceKeyring keyring;
    std::string key;
    IKeyring::Found found;

    service->Plant("prod", "dvk_second", Collection::Beside);
    EXPECT_EQ(keyring.ReadFound("prod", key, found, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_second");
    EXPECT_EQ(found.Place, "/org/freedesktop/secrets/collection/second");
    EXPECT_FALSE(found.Differs);
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::Done);
    EXPECT_TRUE(keyring.TryPutBack("prod", key, found.Place, {}));
    EXPECT_EQ(service->Keys(Collection::Beside), (Keys{{"prod", "dvk_second"}}));
    EXPECT_EQ(service->Keys(Collection::Default), Keys{});

    for (const bool hides : {true, false}) {
        SCOPED_TRACE(hides ? "the collection beside hides its items" : "it lists them");
        service->Lock(Collection::Beside, hides);
        const KeyringOutcome untold = hides ? KeyringOutcome::NoAnswer : KeyringOutcome::NotFound;
        EXPECT_EQ(keyring.Read("staging", key, {}), untold);
        EXPECT_EQ(keyring.Delete("staging", {}), untold);
        EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NoAnswer) << "its own item is locked";
        ASSERT_TRUE(service->Unlock(Collection::Beside));
    }

    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_new", {}));
    EXPECT_EQ(service->Keys(Collection::Beside), Keys{}) << "the older key goes from every open collection";
    EXPECT_EQ(service->Keys(Collection::Default), (Keys{{"prod", "dvk_new"}}));

    service->Plant("prod", "dvk_old", Collection::Beside);
    service->Lock(Collection::Beside, false);
    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_newer", {}));
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::NoAnswer) << "a locked older key stays beside";
    ASSERT_TRUE(service->Unlock(Collection::Beside));
    EXPECT_EQ(keyring.ReadFound("prod", key, found, {}), KeyringOutcome::Done);
    EXPECT_TRUE(found.Differs);
    ASSERT_TRUE(keyring.TryWrite("prod", "dvk_newest", {}));
    EXPECT_EQ(keyring.ReadFound("prod", key, found, {}), KeyringOutcome::Done);
    EXPECT_EQ(key, "dvk_newest");
    EXPECT_FALSE(found.Differs);
    EXPECT_EQ(service->Keys(), (Keys{{"prod", "dvk_newest"}}));
}

TEST(LiveSecretService, WithoutASessionBusTheKeyringIsOutOfReach) {
    if (!Situation("out-of-reach")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    std::string key;
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::OutOfReach);
    EXPECT_FALSE(keyring.TryWrite("prod", "dvk", {}));
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::OutOfReach);
}

TEST(LiveSecretService, ABusWithoutTheServiceIsAbsent) {
    if (!Situation("absent")) GTEST_SKIP() << "run by secret-service-test.sh";
    SecretServiceKeyring keyring;
    std::string key;
    EXPECT_EQ(keyring.Read("prod", key, {}), KeyringOutcome::Absent);
    EXPECT_FALSE(keyring.TryWrite("prod", "dvk", {}));
    EXPECT_EQ(keyring.Delete("prod", {}), KeyringOutcome::Absent);
}

}  // namespace
}  // namespace duvran::keyring
