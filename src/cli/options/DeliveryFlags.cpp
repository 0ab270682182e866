/*
 * Builds the command-line options for scaffolding, publishing, running and deploying, once, in the
 * constructor. Each goes through a Verb factory that fixes how its words are taken: Flag for a
 * switch, Text for one value, Values for a repeatable one. Several members carry the same flag
 * name, such as the four --version options, each with its own help, so a value has to be read
 * through the very object its command was given. PruneName adds the one value check made here, and
 * KindWords turns a word list into help text.
 */
#include "cli/options/DeliveryFlags.h"

#include <stdexcept>

#include "cli/options/Verb.h"
#include "contracts/grammars/DocumentNames.h"

namespace duvran::cli {

namespace {

// The kinds "duvran init" scaffolds, in the order the scaffolding templates list them.
const std::vector<std::string_view>& ScaffoldKinds() {
    // The views point at string literals and the vector is a function-local static, so the
    // returned reference stays valid after the call. InitKind's help is generated from this list,
    // while Kind's help spells out the same nine words itself: a new kind has to be added to both
    // for the two to agree.
    static const std::vector<std::string_view> kinds{"integration",        "http-endpoint",   "mft",
                                                     "schedule",           "event-source",    "event-channel",
                                                     "event-subscription", "change-tracking", "api"};
    return kinds;
}

}  // namespace

// Members are initialised in the order the header declares them, whatever the order written here.
// No initializer reads another member, so that order doesn't affect the result.
DeliveryFlags::DeliveryFlags()
    : Kind(
          Verb::Text("--kind",
                     "The kind: integration, mft, schedule, event-source, event-channel, event-subscription, "
                     "change-tracking or api.")),
      InitKind(Verb::Text("--kind", "The kind: " + KindWords(ScaffoldKinds()) + ".")),
      NoManifest(Verb::Flag("--no-manifest", "Scaffold without an integration.yaml.")),
      RefreshSchemas(
          Verb::Flag("--refresh-schemas", "Fetch the schemas from the server instead of the built-in ones.")),
      Bump(Verb::Text("--bump", "Raise the version of every directory: patch, minor or major.")),
      PublishVersion(Verb::Text("--version", "The version to publish. Defaults to the next patch.")),
      Prune(PruneName(
          "Delete what earlier applies with this name created and these paths no longer contain. Use "
          "one name per repository.")),
      DiffPrune(PruneName("Show what an apply of these paths with --prune and this name would delete.")),
      CamelVersion(Verb::Text("--camel-version", "The Camel line to build on.")),
      Note(Verb::Text("--note", "A note stored with the version.")),
      Readme(Verb::Flag("--readme", "Print its README instead.")),
      SourceFile(Verb::Text("--source-file", "Print one file of its source instead.")),
      FileVersion(Verb::Text("--version", "Which version's file to print.")),
      Watch(Verb::Flag("--watch", "Keep refreshing until interrupted.")),
      NoLogs(Verb::Flag("--no-logs", "Return once it is running instead of following the logs.")),
      Local(Verb::Flag("--local", "Run it on this machine instead of on the platform.")),
      Reload(Verb::Flag("--reload", "Restart it when a file changes.")),
      WithSecrets(Verb::Flag("--with-secrets", "Resolve secret values into the run.")),
      Build(Verb::Flag("--build", "Print a version's build output instead of the log lines.")),
      BuildVersion(Verb::Text("--version", "Which version's build output to print.")),
      Endpoint(Verb::Text("--endpoint",
                          "The endpoint URI to send to. Defaults to the running version's only endpoint that "
                          "accepts a message.")),
      MessageBody(Verb::Text("--body", "The body, or @file to read it from a file.")),
      Headers(Verb::Values("--header", "A header as \"Name: value\" or k=v (repeatable).", Verb::Place::Name,
                           {"-H"})),
      Timeout(Verb::Text("--timeout", "How long to wait for the reply, such as 1m. Defaults to 30s.")),
      InvokeAgent(Verb::Text("--agent", "The agent to send through when several run it, by name or ID.")),
      LogAgent(Verb::Text("--agent", "Show only the lines written by the agent with this ID.")),
      RunVersion(Verb::Text("--version", "The version to run, or latest.")),
      Stopped(Verb::Flag("--stopped", "Create the deployment without starting it.", {"--no-start"})),
      Set(Verb::Values("--set", "An override as k=v, added to the deployment's other overrides (repeatable).",
                       Verb::Place::Name)),
      Unset(Verb::Values("--unset", "The name of an override to remove (repeatable).", Verb::Place::Name)),
      Force(Verb::Flag(
          "--force",
          "Deploy even if no online agent matches yet, or a matching agent runs an older release than "
          "the version needs.")),
      NoWait(Verb::Flag(
          "--no-wait",
          "Return once the deployment is written, without waiting for it to run (always so without a "
          "terminal).")),
      State(Verb::Text("--state", "Show only deployments in this state.")),
      All(Verb::Flag("--all", "Remove every deployment in the environment that you have deploy access to.")),
      From(Verb::Text("--from", "The environment to copy from.")),
      To(Verb::Text("--to", "The environment to copy into.")) {}

// For "a", "b" and "c" the loop writes "a" and then ", b", stopping before the last word, and the
// return adds " or c".
std::string DeliveryFlags::KindWords(const std::vector<std::string_view>& words) {
    // One word would come out as " or a", and on an empty list words.back() would be undefined, so
    // both are refused before any text is built.
    if (words.size() < 2) throw std::invalid_argument("KindWords needs at least two words");
    std::string text;
    for (std::size_t index = 0; index + 1 < words.size(); ++index) {
        if (index > 0) text.append(", ");
        text.append(words[index]);
    }
    return text + " or " + std::string(words.back());
}

// Called twice by the constructor, so that Prune and DiffPrune share one name rule and differ only
// in their help.
std::shared_ptr<DeliveryFlags::Text> DeliveryFlags::PruneName(std::string description) {
    auto option = Verb::Text("--prune", std::move(description));
    option->SetHelpName("name");
    option->AddValidator([](cmdline::OptionResult& result) {
        // Only a single word is judged. With none or several this validator adds no error of its
        // own, and the test also keeps front() off an empty list.
        if (result.Tokens().size() != 1) return;
        const auto& name = result.Tokens().front();
        // A bad name becomes an error on the parse result, not an exception, worded by the same
        // DocumentNames that judged it.
        if (!contracts::DocumentNames::IsValid(name))
            result.AddError(contracts::DocumentNames::Refusal(name));
    });
    return option;
}

}  // namespace duvran::cli
