// The launch-default options applied to stored launch defaults, for the installation and for an
// environment (keys naming one Camel setting replace each other, a fresh start after
// --no-launch-defaults, the sides an environment leaves to the installation), the refusal of a
// property that isn't KEY=VALUE, and the texts that show them with where each value comes from.
#include "cli/kit/LaunchDefaultsFlags.h"

#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

using contracts::DuvranJson;
using contracts::LaunchDefaults;

// Text with no characters means that nothing is stored, which is different from stored defaults
// whose members are missing or empty.
std::optional<LaunchDefaults> Stored(std::string_view json) {
    if (json.empty()) return std::nullopt;
    return DuvranJson::Read<LaunchDefaults>(json, DuvranJson::Lenient);
}

// The launch defaults to store as their JSON ("none" for none), or the refusal's message.
std::string Applied(std::string_view stored, const std::vector<std::string>& words, bool forEnvironment) {
    // Each call builds its own command, so no option or parsed value carries over from one case to
    // the next.
    auto command = Verb::Named("set", "Set.");
    // The same forEnvironment chooses the options here and is passed to TryApply below. The two
    // must agree, because the kind decides what a missing side becomes.
    const auto flags = forEnvironment ? LaunchDefaultsFlags::ForEnvironment(*command)
                                      : LaunchDefaultsFlags::ForInstallation(*command);
    const auto parse = cmdline::Parser::Parse(*command, words);
    // The message is built only if the check fails, so front() isn't called on an empty list of
    // errors.
    EXPECT_TRUE(parse.Errors().empty()) << parse.Errors().front().Message;
    std::optional<LaunchDefaults> result;
    std::optional<CliError> error;
    // When TryApply returns false it has set the error, which is why it is read without a check.
    // On success the error must still be empty, and an empty result means that no defaults are to
    // be stored.
    if (!LaunchDefaultsFlags::TryApply(flags, parse, Stored(stored), forEnvironment, result, error)) {
        EXPECT_EQ(error->ExitCode, ExitCodes::kUsage);
        return "refused: " + error->Message;
    }
    EXPECT_FALSE(error);
    return result ? DuvranJson::Write(*result, DuvranJson::Lenient) : "none";
}

// Keys are compared by the setting they name, ignoring hyphens and letter case. With
// shutdownTimeout=90 and other=1 stored, giving shutdown-timeout=60 removes the first and adds the
// new key, as typed, after "other". Java options aren't merged like this: a new list replaces the
// old one. After --no-launch-defaults, a side that isn't given becomes empty for the installation
// but stays absent for an environment, where absent means that the installation's value applies.
TEST(LaunchDefaultsFlags, AppliesTheOptionsToTheStoredLaunchDefaults) {
    constexpr bool kEnvironment = true;
    constexpr bool kInstallation = false;
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> words;
        bool forEnvironment;
        // The JSON is compared as text, so the order of the properties and the spelling of unknown
        // members, such as 1.50, are checked as well.
        std::string expected;
    };
    const Case cases[] = {
        {"a key of the same setting in another shape replaces the stored one",
         R"({"properties":{"camel.main.shutdownTimeout":"90","other":"1"},"jvmOptions":["-Xss1m"]})",
         {"--launch-property", "camel.main.shutdown-timeout=60"},
         kEnvironment,
         R"({"properties":{"other":"1","camel.main.shutdown-timeout":"60"},"jvmOptions":["-Xss1m"]})"},
        {"every stored key of the setting goes, whatever its letter case",
         R"({"properties":{"camel.main.shutdownTimeout":"90","camel.main.shutdown-timeout":"80","a":"b"}})",
         {"--launch-property", "CAMEL.MAIN.SHUTDOWNTIMEOUT=1"},
         kEnvironment,
         R"({"properties":{"a":"b","CAMEL.MAIN.SHUTDOWNTIMEOUT":"1"}})"},
        {"the last value given for a key wins and takes the last place",
         "",
         {"--launch-property", "a=1", "b=2", "--launch-property", "a=3"},
         kEnvironment,
         R"({"properties":{"b":"2","a":"3"}})"},
        {"the value runs from the first '=' and may be empty; nothing is trimmed",
         "",
         {"--launch-property", "x==y", " k = v ", "e="},
         kEnvironment,
         R"({"properties":{"x":"=y"," k ":" v ","e":""}})"},
        {"nothing named keeps what is stored, unknown members too",
         R"({"properties":{"a":"1"},"zz":[1.50]})",
         {},
         kEnvironment,
         R"({"properties":{"a":"1"},"zz":[1.50]})"},
        {"--no-launch-defaults false names nothing",
         R"({"jvmOptions":["-Xmx1g"]})",
         {"--no-launch-defaults", "false"},
         kEnvironment,
         R"({"jvmOptions":["-Xmx1g"]})"},
        {"a change keeps the unknown members of the stored launch defaults",
         R"({"properties":{"a":"1"},"zz":true})",
         {"--launch-property", "b=2"},
         kEnvironment,
         R"({"properties":{"a":"1","b":"2"},"zz":true})"},
        {"--no-launch-defaults alone stores none",
         R"({"properties":{"a":"1"}})",
         {"--no-launch-defaults"},
         kInstallation,
         "none"},
        {"after --no-launch-defaults the installation's missing side is empty",
         R"({"properties":{"a":"1"},"jvmOptions":["-Xss1m"]})",
         {"--no-launch-defaults", "--launch-jvm-option", "-Xmx512m"},
         kInstallation,
         R"({"properties":{},"jvmOptions":["-Xmx512m"]})"},
        {"after --no-launch-defaults an environment's missing side stays absent",
         R"({"properties":{"a":"1"},"jvmOptions":["-Xss1m"]})",
         {"--no-launch-defaults", "--launch-jvm-option", "-Xmx512m"},
         kEnvironment,
         R"({"jvmOptions":["-Xmx512m"]})"},
        {"Java options replace the whole stored list",
         R"({"properties":{"a":"1"},"jvmOptions":["-Xss1m","-Xmx1g"]})",
         {"--launch-jvm-option", "-Xmx2g", "-Dx=1"},
         kEnvironment,
         R"({"properties":{"a":"1"},"jvmOptions":["-Xmx2g","-Dx=1"]})"},
        {"Java options that begin with two dashes are Java options, joined to the flag",
         R"({"jvmOptions":[]})",
         {"--launch-jvm-option=--enable-preview", "-Xmx2g"},
         kEnvironment,
         R"({"jvmOptions":["--enable-preview","-Xmx2g"]})"},
        {"a property on an installation without launch defaults gets an empty list",
         "",
         {"--launch-property", "a=1"},
         kInstallation,
         R"({"properties":{"a":"1"},"jvmOptions":[]})"},
        {"a property that starts with '='",
         "",
         {"--launch-property", "=y"},
         kEnvironment,
         "refused: '=y' isn't KEY=VALUE. Write --launch-property as a Camel setting and its value, such as "
         "camel.main.shutdownTimeout=90."},
        {"a property without '=' after good ones",
         "",
         {"--launch-property", "a=1", "x"},
         kInstallation,
         "refused: 'x' isn't KEY=VALUE. Write --launch-property as a Camel setting and its value, such as "
         "camel.main.shutdownTimeout=90."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(c.stored, c.words, c.forEnvironment), c.expected);
    }
}

// --launch-jvm-option takes Java options, which begin with "-": the words after the flag that name no
// option of the command, but for one shaped like a long option, which is refused wherever it stands
// (joined to the flag by "=" it is a Java option); a word that names an option of the command is
// that option. --launch-property takes no word that begins with "-".
TEST(LaunchDefaultsFlags, TheJavaOptionFlagTakesJavaOptionsAndNoMistypedOption) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> options;
        // The default lets a case that expects no errors leave this member out.
        std::vector<std::string> errors = {};
    } const cases[] = {
        {"several after one flag",
         {"--launch-jvm-option", "-Xmx1g", "-Xms256m", "-Dx=1"},
         {"-Xmx1g", "-Xms256m", "-Dx=1"}},
        {"two dashes, first after each flag",
         {"--launch-jvm-option", "--enable-preview", "-Xmx1g", "--launch-jvm-option", "--add-exports=a=b"},
         {"-Xmx1g"},
         {"Unrecognized command or argument '--enable-preview'.",
          "Unrecognized command or argument '--add-exports=a=b'."}},
        {"two dashes, joined to each flag",
         {"--launch-jvm-option=--enable-preview", "-Xmx1g", "--launch-jvm-option=--add-exports=a=b"},
         {"--enable-preview", "-Xmx1g", "--add-exports=a=b"}},
        {"joined to the flag",
         {"--launch-jvm-option=--add-opens=java.base/java.lang=ALL-UNNAMED"},
         {"--add-opens=java.base/java.lang=ALL-UNNAMED"}},
        {"two dashes later on",
         {"--launch-jvm-option", "-Xmx1g", "--dry-run"},
         {"-Xmx1g"},
         {"Unrecognized command or argument '--dry-run'."}},
        {"an option of the command ends them",
         {"--launch-jvm-option", "-Xmx1g", "--no-launch-defaults"},
         {"-Xmx1g"}},
        {"a property list takes no dashed word",
         {"--launch-property", "a=1", "-z"},
         {},
         {"Unrecognized command or argument '-z'."}},
    };
    // Only the parser runs here, not TryApply, so the cases show which words reach the flag. A
    // refused word doesn't end the list: after "--launch-jvm-option --enable-preview -Xmx1g" the
    // error names the second word, and -Xmx1g is still taken as a Java option.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto command = Verb::Named("set", "Set.");
        const auto flags = LaunchDefaultsFlags::ForEnvironment(*command);
        const auto parse = cmdline::Parser::Parse(*command, c.words);
        std::vector<std::string> errors;
        for (const auto& error : parse.Errors()) errors.push_back(error.Message);
        EXPECT_EQ(errors, c.errors);
        // Find gives null when the flag wasn't among the words, as in the property list case, and
        // that counts as no options.
        const auto* options = parse.Find(*flags.JvmOptions);
        EXPECT_EQ(options == nullptr ? std::vector<std::string>{} : options->Tokens(), c.options);
    }
}

// "k-a" and "kA" name one setting, so each word replaces the one before it. The last i is 19999,
// which is odd, so the spelling left is "kA" with the value 19999.
TEST(LaunchDefaultsFlags, ManyPropertiesOfOneSettingLeaveOne) {
    // The flag is given once, and all 20000 words after it belong to it.
    std::vector<std::string> words{"--launch-property"};
    for (int i = 0; i < 20000; ++i) words.push_back((i % 2 == 0 ? "k-a=" : "kA=") + std::to_string(i));
    EXPECT_EQ(Applied("", words, true), R"({"properties":{"kA":"19999"}})");
}

TEST(LaunchDefaultsFlags, InstallationTexts) {
    const auto stored =
        Stored(R"({"properties":{"b":"1","a":"2","B":"3","c":"x\u001by"},"jvmOptions":["-Xmx1g","-Dq=1"]})");
    // The keys are sorted by character code, which puts "B" before "a", and not by the order
    // stored. The escape character in the value of "c" is shown as the four characters \x1b, so a
    // stored value can't send control codes to the terminal.
    EXPECT_EQ(LaunchDefaultsFlags::PropertiesText(stored->properties), "B=3, a=2, b=1, c=x\\x1by");
    // Java options keep their stored order, because for the JVM a later option can override an
    // earlier one.
    EXPECT_EQ(LaunchDefaultsFlags::OptionsText(stored->jvmOptions), "-Xmx1g -Dq=1");
    // For the installation, an absent side and an empty one look the same, since there is nothing
    // above it to fall back on.
    EXPECT_EQ(LaunchDefaultsFlags::PropertiesText(std::nullopt), "-");
    EXPECT_EQ(LaunchDefaultsFlags::PropertiesText(LaunchDefaults::Empty().properties), "-");
    EXPECT_EQ(LaunchDefaultsFlags::OptionsText(std::nullopt), "-");
    EXPECT_EQ(LaunchDefaultsFlags::OptionsText(LaunchDefaults::Empty().jvmOptions), "-");
}

// An environment's property replaces the installation's by setting, not by spelling:
// shutdown-timeout=60 hides shutdownTimeout=90, is shown as the environment spells it, and names
// the 90 it covers. Properties are merged one by one, while a list of Java options counts as a
// whole. An empty list set here is therefore shown as "none", because it blocks the installation's
// list; "-" means that neither side sets anything.
TEST(LaunchDefaultsFlags, EnvironmentTextsSayWhereEachValueComesFrom) {
    struct Case {
        const char* name;
        std::string environment;
        std::string installation;
        std::string properties;
        std::string options;
    };
    const Case cases[] = {
        {"a setting over the installation's in another shape",
         R"({"properties":{"camel.main.shutdown-timeout":"60"}})",
         R"({"properties":{"camel.main.shutdownTimeout":"90","b":"1"},"jvmOptions":["-Xmx512m"]})",
         "b=1 (from the installation), camel.main.shutdown-timeout=60 (set here, over the installation's 90)",
         "-Xmx512m (from the installation)"},
        {"an empty list in place of the installation's", R"({"jvmOptions":[]})",
         R"({"jvmOptions":["-Xmx512m"]})", "-", "none (set here, in place of the installation's -Xmx512m)"},
        {"an environment alone", R"({"properties":{"z":"1","a":"2"},"jvmOptions":["-Xss1m","-Dx"]})", "",
         "a=2 (set here), z=1 (set here)", "-Xss1m -Dx (set here)"},
        {"an installation that sets nothing", R"({"jvmOptions":["-Xss1m"]})",
         R"({"properties":{},"jvmOptions":[]})", "-", "-Xss1m (set here)"},
        {"an empty list and no installation", R"({"jvmOptions":[]})", "", "-", "none (set here)"},
        {"nothing anywhere", "", "", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto environment = Stored(c.environment);
        const auto installation = Stored(c.installation);
        // Both texts get the two levels unmerged, since a merged result could no longer say where
        // a value came from. An empty list of the installation isn't mentioned as replaced: with
        // -Xss1m set over it, the text is just "(set here)".
        EXPECT_EQ(LaunchDefaultsFlags::EnvironmentPropertiesText(environment, installation), c.properties);
        EXPECT_EQ(LaunchDefaultsFlags::EnvironmentOptionsText(environment, installation), c.options);
    }
}

TEST(LaunchDefaultsFlags, AddsTheThreeOptionsInOrder) {
    auto command = Verb::Named("set", "Set.");
    const auto flags = LaunchDefaultsFlags::ForEnvironment(*command);
    // This is an ASSERT because the lines below index the list, and a shorter one would be read
    // past its end.
    ASSERT_EQ(command->Options().size(), 3u);
    // The returned flags hold the same option objects as the command. That is what lets the parse
    // result be searched with them, as Find(*flags.JvmOptions) does above.
    EXPECT_EQ(command->Options()[0], flags.Properties);
    EXPECT_EQ(command->Options()[1], flags.JvmOptions);
    EXPECT_EQ(command->Options()[2], flags.None);
    EXPECT_EQ(flags, flags);
    // These flags were added to another command, and they aren't equal to the first ones.
    EXPECT_NE(flags, LaunchDefaultsFlags::ForInstallation(*Verb::Named("other", "Other.")));
}

}  // namespace
}  // namespace duvran::cli
