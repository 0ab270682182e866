// The commands that store a secret are the rows of one table (tests/process/SecretStores.h), each
// cut while it stores it by a test of the built program. This sweep holds the table to the tree:
// every command that talks to the hub is run whole with replies that carry a secret (the redaction
// sweep's rows), and one that stores a key or leaves a file holding the secret must be a row; every
// command the redaction sweep leaves out is a row or is named here as storing none, with why.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "process/SecretStores.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The commands the redaction sweep leaves out that store no secret, and why.
const std::map<std::string, const char*> kStoreNone = {
    {"completion", "prints a completion script"},
    {"context delete", "removes a context and its key"},
    {"context list", "reads the contexts"},
    {"context set", "changes a context, and removes its key when it moves to another server"},
    {"context show", "reads a context and the ID of its key"},
    {"context use", "changes which context is current"},
    {"init", "writes an integration directory from the built-in templates"},
    {"validate", "reads local documents"},
    {"logout", "removes a key"},
    {"export", "writes the hub's export documents, in which the hub sends no secret's value"},
    {"kamelets pull", "writes the project's kamelet files, which hold no secret"},
    {"logs", "prints log lines"},
    {"agent logs", "prints log lines"},
    {"platform logs", "prints log lines"},
    {"audit show", "prints audit records and log lines"},
};

std::set<std::string> Rows() {
    std::set<std::string> rows;
    for (const testing::SecretStore& row : testing::kSecretStores) rows.insert(std::string(row.command));
    return rows;
}

// Every file below the folder that holds the secret of the replies.
std::vector<std::string> HoldingTheSecret(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() &&
            testing::ReadFile(entry.path().string()).find(kSecret) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

struct Stored {
    bool key = false;                // a key stored in the keyring or the credentials file
    std::vector<std::string> files;  // files left holding the secret
};

Stored RunRow(const PrintingCommand& c) {
    TestHub hub;
    TestShell shell;
    // The run's temporary files land where they are looked for.
    shell.Variable("TMPDIR", shell.WorkingDirectory());
    OnHub(shell, hub);
    testing::FakeKeyring& keyring = KeysIn(shell, {{"local", "k"}});
    WriteRowFiles(shell);
    AnswerReads(hub, c.reads);
    for (const auto& [target, body] : c.writes) {
        const std::size_t space = target.find(' ');
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [answer = c.answer](const RecordedRequest&) { return HubReply::Json(200, answer); });
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    shell.Run(c.words);
    Stored stored;
    const std::map<std::string, std::string, std::less<>> before = {{Credentials::EntryName("local"), "k"}};
    stored.key = keyring.Keys != before || std::filesystem::exists(shell.ConfigDirectory() + "/credentials");
    stored.files = HoldingTheSecret(shell.WorkingDirectory());
    for (auto& file : HoldingTheSecret(shell.ConfigDirectory())) stored.files.push_back(std::move(file));
    return stored;
}

TEST(SecretStoresSweep, ACommandOfTheTreeThatStoresASecretIsARow) {
    const std::set<std::string> rows = Rows();
    std::set<std::string> swept;
    for (const PrintingCommand& c : PrintingCommands()) {
        SCOPED_TRACE(c.name);
        const std::string command = c.name.substr(0, std::min(c.name.find(" --"), c.name.find(" (")));
        swept.insert(command);
        const Stored stored = RunRow(c);
        const bool stores = stored.key || !stored.files.empty();
        if (rows.contains(command)) {
            // A row the sweep runs stores its secret there: the row is no guess.
            EXPECT_TRUE(stores) << "'" << command << "' is a row and stored no secret";
            continue;
        }
        EXPECT_FALSE(stored.key) << "'" << command << "' stored a key and is no row";
        EXPECT_EQ(stored.files, std::vector<std::string>{}) << "'" << command << "' left the secret and is no row";
    }
    std::set<std::string> outside;
    for (const LeftOut& left : LeftOutOfTheSweep()) outside.insert(left.name);
    for (const std::string& words : CommandsOfTheTree()) {
        if (swept.contains(words) || rows.contains(words)) continue;
        EXPECT_TRUE(kStoreNone.contains(words)) << "'" << words << "' is swept nowhere: a row, or named as storing none";
        EXPECT_TRUE(outside.contains(words)) << "'" << words << "' is named as storing none but swept elsewhere";
    }
    const std::set<std::string> tree = CommandsOfTheTree();
    for (const std::string& row : rows) {
        const std::string command = row.substr(0, row.find(" --"));
        EXPECT_TRUE(tree.contains(command)) << "'" << row << "' is no command";
        EXPECT_FALSE(kStoreNone.contains(command)) << "'" << row << "' is a row and named as storing none";
    }
    for (const auto& [words, why] : kStoreNone) {
        EXPECT_TRUE(tree.contains(words)) << "'" << words << "' is no command";
        EXPECT_NE(std::string_view(why), "") << words;
    }
}

}  // namespace
}  // namespace duvran::cli
