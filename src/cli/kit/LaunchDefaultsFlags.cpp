/*
 * Declares the options that change launch defaults, merges what was given into the stored ones,
 * and writes the texts that show the result. A command gets its flags from ForInstallation or
 * ForEnvironment while it is being set up, then passes them with the parse result to Refusal,
 * Named and TryApply. Properties are matched by LaunchKeys::CamelSettingOf rather than by their
 * raw keys, both when merging and when an environment's are laid over the installation's, so two
 * spellings of one setting count as the same.
 */
#include "cli/kit/LaunchDefaultsFlags.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/Cells.h"
#include "cli/session/Session.h"
#include "contracts/sources/LaunchKeys.h"

namespace duvran::cli {

namespace {

using contracts::LaunchDefaults;
using contracts::LaunchKeys;
using PropertyMap = LaunchDefaultsFlags::PropertyMap;

// The three texts are the help; the option names are the same for the installation and an
// environment.
LaunchDefaultsFlags Make(cmdline::Command& command, cmdline::SymbolText property, cmdline::SymbolText option,
                         cmdline::SymbolText none) {
    auto jvmOptions = Verb::Values("--launch-jvm-option", std::move(option), Verb::Place::Value);
    return LaunchDefaultsFlags::Add(
        command,
        LaunchDefaultsFlags{Verb::Values("--launch-property", std::move(property), Verb::Place::Name),
                            std::move(jvmOptions), Verb::Flag("--no-launch-defaults", std::move(none))});
}

CliError NotKeyValue(std::string_view value) {
    return CliError(
        ExitCodes::kUsage,
        "'" + std::string(value) +
            "' isn't KEY=VALUE. Write --launch-property as a Camel setting and its value, such as "
            "camel.main.shutdownTimeout=90.");
}

// KEY=VALUE: a key of at least one character before the first "=".
bool IsKeyValue(std::string_view text) {
    const std::size_t equals = text.find('=');
    // "a=" passes and sets an empty value; "=a" and "a" are refused.
    return equals != std::string_view::npos && equals != 0;
}

// The base's properties with the given ones set in order, each first removing every key that names
// the same Camel setting, so a later value wins whatever the hyphens and letter case of its key.
// Removed entries are only marked, so that many properties cost no more than a pass each.
bool TrySet(const std::optional<PropertyMap>& base, const std::vector<std::string>& given,
            PropertyMap& result, std::optional<CliError>& error) {
    // An empty slot is a removed entry. Nothing is erased before the end, so the positions kept in
    // bySetting stay right.
    std::vector<std::optional<std::pair<std::string, std::optional<std::string>>>> entries;
    // The positions of the entries for each setting: a list, because the base may already hold one
    // setting under several spellings.
    std::unordered_map<std::string, std::vector<std::size_t>> bySetting;
    if (base) {
        entries.reserve(base->size() + given.size());
        for (const auto& [key, value] : *base) {
            // The position is taken before the entry is appended, so it is the one the entry is
            // about to get.
            bySetting[LaunchKeys::CamelSettingOf(key)].push_back(entries.size());
            entries.emplace_back(std::in_place, key, value);
        }
    }
    for (const std::string& text : given) {
        if (!IsKeyValue(text)) {
            error = NotKeyValue(text);
            return false;
        }
        const std::size_t equals = text.find('=');
        std::string key = text.substr(0, equals);
        std::vector<std::size_t>& same = bySetting[LaunchKeys::CamelSettingOf(key)];
        // With camel.main.shutdown-timeout=30 and x=1 in the base, a given
        // camel.main.shutdownTimeout=90 empties slot 0 and goes into slot 2; the result is x=1,
        // then camel.main.shutdownTimeout=90. A replaced setting thus moves to the end.
        for (std::size_t at : same) entries[at].reset();
        // From here on the setting has one live position, which a later repeat of the option
        // empties in turn.
        same.assign(1, entries.size());
        entries.emplace_back(std::in_place, std::move(key), text.substr(equals + 1));
    }
    // The result is written only after every given text was accepted, so a refusal leaves it
    // untouched.
    result = PropertyMap{};
    result.Reserve(entries.size());
    for (auto& entry : entries) {
        if (entry) result.Append(std::move(entry->first), std::move(entry->second));
    }
    return true;
}

// Gives a reference into the argument, or to a shared empty map, so the argument must outlive its
// use; EnvironmentPropertiesText keeps pointers to values in it.
const PropertyMap& PropertiesOf(const LaunchDefaultsFlags::Stored& defaults) {
    static const PropertyMap none;
    return defaults && defaults->properties ? *defaults->properties : none;
}

// The texts ordered by their keys (ordinal; equal keys keep their order), joined, terminal-safe.
std::string ByKey(std::vector<std::pair<std::string, std::string>> keyed) {
    if (keyed.empty()) return "-";
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<std::string> texts;
    texts.reserve(keyed.size());
    for (auto& [key, text] : keyed) texts.push_back(std::move(text));
    return TerminalText::Visible(Cells::Joined(texts));
}

}  // namespace

LaunchDefaultsFlags LaunchDefaultsFlags::ForInstallation(cmdline::Command& command) {
    return Make(command,
                "A Camel setting every deployment starts with, as KEY=VALUE, such as "
                "camel.main.shutdownTimeout=90. Added to the installation's list (a deployment's own setting "
                "of it wins). May be repeated.",
                "A Java option every deployment starts with, before its own options, such as -Xmx512m. The "
                "options given replace the installation's list. May be repeated.",
                "Remove the installation's launch defaults. The --launch-property and --launch-jvm-option "
                "flags of the same command then start from none.");
}

LaunchDefaultsFlags LaunchDefaultsFlags::ForEnvironment(cmdline::Command& command) {
    return Make(
        command,
        "A Camel setting the environment's deployments start with, as KEY=VALUE. Added to the "
        "environment's list, in place of the installation's setting of the same key. May be repeated.",
        "A Java option the environment's deployments start with. The options given here replace the "
        "installation's list for this environment. May be repeated.",
        "Remove the environment's launch defaults, so its deployments take the installation's. The "
        "--launch-property and --launch-jvm-option flags of the same command then start from none.");
}

// The command and the returned flags share the same option objects, and the parse result is read
// through them, so the caller has to keep what this returns.
LaunchDefaultsFlags LaunchDefaultsFlags::Add(cmdline::Command& command, LaunchDefaultsFlags flags) {
    command.Add(flags.Properties);
    command.Add(flags.JvmOptions);
    command.Add(flags.None);
    return flags;
}

std::optional<CliError> LaunchDefaultsFlags::Refusal(const LaunchDefaultsFlags& flags,
                                                     const cmdline::ParseResult& parsed) {
    // The first bad text in the order given is the one reported, with the same error TrySet makes
    // for it.
    for (const std::string& text : CommonOptions::Read(parsed, *flags.Properties))
        if (!IsKeyValue(text)) return NotKeyValue(text);
    return std::nullopt;
}

// An option whose list is empty counts as not given, and TryApply then leaves the stored defaults
// alone.
bool LaunchDefaultsFlags::Named(const LaunchDefaultsFlags& flags, const cmdline::ParseResult& parsed) {
    return CommonOptions::Read(parsed, *flags.None) ||
           !CommonOptions::Read(parsed, *flags.Properties).empty() ||
           !CommonOptions::Read(parsed, *flags.JvmOptions).empty();
}

bool LaunchDefaultsFlags::TryApply(const LaunchDefaultsFlags& flags, const cmdline::ParseResult& parsed,
                                   const Stored& stored, bool forEnvironment, Stored& result,
                                   std::optional<CliError>& error) {
    // Set first, so that the return for nothing named gives back the stored defaults unchanged.
    result = stored;
    error.reset();
    if (!Named(flags, parsed)) return true;

    // Either branch yields a temporary, a copy in the case of the stored defaults, and the
    // reference keeps it alive to the end of the function.
    const Stored& base = CommonOptions::Read(parsed, *flags.None) ? Stored() : stored;
    std::optional<PropertyMap> properties = base ? base->properties : std::nullopt;
    if (auto given = CommonOptions::Read(parsed, *flags.Properties); !given.empty()) {
        PropertyMap set;
        if (!TrySet(properties, given, set, error)) {
            result = stored;
            return false;
        }
        properties = std::move(set);
    }
    // Java options are replaced as a whole, unlike properties, which merge: stored -Xmx512m with
    // only -Xss1m given leaves just -Xss1m.
    std::optional<std::vector<std::optional<std::string>>> options = base ? base->jvmOptions : std::nullopt;
    if (auto given = CommonOptions::Read(parsed, *flags.JvmOptions); !given.empty())
        options = contracts::Elements(std::move(given));

    // Reached only when --no-launch-defaults came alone, since a given property or Java option
    // fills its side. The result is then no launch defaults at all, not an object with two empty
    // sides.
    if (!properties && !options) {
        result.reset();
        return true;
    }
    // The difference matters for an environment: EnvironmentOptionsText shows an absent list as
    // the installation's, but an empty one as none, set here. Filling in the sides there would cut
    // the environment off from the installation's options.
    if (!forEnvironment) {
        if (!properties) properties.emplace();
        if (!options) options.emplace();
    }
    // What this client doesn't know of the stored launch defaults goes back as it came.
    result = LaunchDefaults{std::move(properties), std::move(options), base ? base->extra : std::nullopt};
    return true;
}

void LaunchDefaultsFlags::WriteNextStart(const Session& session,
                                         std::optional<std::string_view> environment) {
    console::TextWriter& lines = session.Lines();
    if (environment) {
        lines.WriteLine(
            TerminalText::Visible("Launch defaults apply at each deployment's next start in environment '" +
                                  std::string(*environment) + "'."));
    } else {
        lines.WriteLine("Launch defaults apply at each deployment's next start.");
    }
    // Without an environment the suggested command carries the placeholder <environment>, which
    // the user fills in.
    session.Shell.Suggest(lines, "To restart a deployment now:",
                          {"duvran restart <project>/<integration> --env " +
                           std::string(environment.value_or("<environment>"))});
}

std::string LaunchDefaultsFlags::PropertiesText(const std::optional<PropertyMap>& properties) {
    std::vector<std::pair<std::string, std::string>> keyed;
    if (properties) {
        keyed.reserve(properties->size());
        // The raw key is kept beside the text for ByKey to sort on; a null value prints as "k=",
        // just like an empty one.
        for (const auto& [key, value] : *properties) keyed.emplace_back(key, key + "=" + value.value_or(""));
    }
    return ByKey(std::move(keyed));
}

std::string LaunchDefaultsFlags::OptionsText(
    const std::optional<std::vector<std::optional<std::string>>>& options) {
    // An absent and an empty list look the same here, since the installation has nothing beneath
    // it to show through.
    if (!options || options->empty()) return "-";
    return TerminalText::Visible(Cells::Joined(contracts::TextsOf(options), " "));
}

// Walks the environment's properties first, then adds those of the installation that they don't
// cover. With a=1 and b=2 installed and a=3 and c=4 here, the items are "a=3 (set here, over the
// installation's 1)", "b=2 (from the installation)" and "c=4 (set here)".
std::string LaunchDefaultsFlags::EnvironmentPropertiesText(const Stored& environment,
                                                           const Stored& installation) {
    const PropertyMap& here = PropertiesOf(environment);
    const PropertyMap& there = PropertiesOf(installation);
    // The installation's first value of each Camel setting.
    std::unordered_map<std::string, const std::optional<std::string>*> installed;
    installed.reserve(there.size());
    // try_emplace leaves an existing setting alone, which is what keeps the first value. The
    // pointers lead into the installation's map, which isn't changed here.
    for (const auto& [key, value] : there) installed.try_emplace(LaunchKeys::CamelSettingOf(key), &value);

    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(here.size() + there.size());
    std::unordered_set<std::string> setHere;
    setHere.reserve(here.size());
    for (const auto& [key, value] : here) {
        std::string setting = LaunchKeys::CamelSettingOf(key);
        const auto over = installed.find(setting);
        const std::string text = key + "=" + value.value_or("");
        keyed.emplace_back(key, over == installed.end() ? text + " (set here)"
                                                        : text + " (set here, over the installation's " +
                                                              over->second->value_or("") + ")");
        setHere.insert(std::move(setting));
    }
    for (const auto& [key, value] : there) {
        // Compared by setting, so an environment's key hides the installation's even when the two
        // are spelled differently.
        if (!setHere.contains(LaunchKeys::CamelSettingOf(key))) {
            keyed.emplace_back(key, key + "=" + value.value_or("") + " (from the installation)");
        }
    }
    // Items from both sides are sorted together by key, so where a value comes from doesn't affect
    // its place.
    return ByKey(std::move(keyed));
}

std::string LaunchDefaultsFlags::EnvironmentOptionsText(const Stored& environment,
                                                        const Stored& installation) {
    std::optional<std::string> installed;
    // An empty installation list counts as none, so the texts below never speak of replacing or
    // inheriting an empty list.
    if (installation && installation->jvmOptions && !installation->jvmOptions->empty()) {
        installed = Cells::Joined(contracts::TextsOf(installation->jvmOptions), " ");
    }
    if (!environment || !environment->jvmOptions) {
        return installed ? TerminalText::Visible(*installed + " (from the installation)") : "-";
    }
    // An empty list here is a choice of its own: over an installed -Xmx512m it reads "none (set
    // here, in place of the installation's -Xmx512m)".
    const std::string here = environment->jvmOptions->empty()
                                 ? "none"
                                 : Cells::Joined(contracts::TextsOf(environment->jvmOptions), " ");
    return TerminalText::Visible(installed
                                     ? here + " (set here, in place of the installation's " + *installed + ")"
                                     : here + " (set here)");
}

}  // namespace duvran::cli
