// Every command of the program that stores an API key or writes a file that holds a secret, each
// with the test of the built program that cuts it while it does. The program's tests hold both
// ends: every row is cut by the test it names (tests/process/SecretWritesTest.cpp), and a sweep of
// the command tree (tests/cli/start/SecretStoresSweepTest.cpp) fails for a command that stores a
// secret and has no row here.
#pragma once

#include <string_view>

namespace duvran::testing {

struct SecretStore {
    // Its words in the tree, then " --option" for the form that stores it.
    std::string_view command;
    // What it stores, in a few words.
    std::string_view stores;
    // "Suite.Test" of the test of the built program that cuts it while it stores it.
    std::string_view cutBy;
};

inline constexpr SecretStore kSecretStores[] = {
    {"login", "the API key given, beside its context in config.yaml",
     "FirstInterrupt.CtrlCWhileAChangeReadsConfigAgainChangesNothing"},
    {"login --name", "the API key given, in the keyring, under a name no context held",
     "FirstInterrupt.AKeyringChangeCutAtAnyMomentLeavesNoKeyUnderANameNoContextHolds"},
    {"context rename", "the context's key, under the new name",
     "FirstInterrupt.CtrlCWhileAChangeReadsConfigAgainChangesNothing"},
    {"context rename", "the context's key, in the keyring, under the new name",
     "FirstInterrupt.AKeyringChangeCutAtAnyMomentLeavesNoKeyUnderANameNoContextHolds"},
    {"agent enrol", "the agent's one-time site bundle, its credential among its files",
     "SecretWrites.ABundleCutBeforeOrWhileItIsWrittenLeavesNothingOfIt"},
    {"agent enrol", "the agent's one-time site bundle, while the hub's answer arrives",
     "SecretWrites.AnEnrolmentCutWhileItsBundleArrivesSaysItWasNotSaved"},
    {"agent credentials", "the agent's new site bundle, its credential among its files",
     "SecretWrites.ABundleCutBeforeOrWhileItIsWrittenLeavesNothingOfIt"},
    {"dev run", "the run's folder, its properties file with the values revealed",
     "DevRun.ClosingTheTerminalOrCtrlBackslashEndsTheRunAtOnceWithNothingLeftBehind"},
    {"run --local", "the run's folder, its properties file with the values revealed",
     "DevRun.RunLocalCutAtOnceLeavesNothingBehind"},
};

}  // namespace duvran::testing
