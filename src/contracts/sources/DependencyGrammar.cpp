/*
 * Judges dependency declarations by what the Camel launcher would do with them: each ends as
 * Accepted, Ignored or Refused, with a message where the user should know or change something.
 * Read takes one configured entry; ReadDepsLine splits a //DEPS line into tokens, whose
 * placeholders are filled in first. The two have their own rules for camel names, which come out
 * as camel:<name>, and share ReadMavenEntry and Coordinates for the rest. Ignored and refused
 * entries carry no normalised form. The checks run in a fixed order, and later ones count on the
 * forms that earlier ones have taken out.
 */
#include "contracts/sources/DependencyGrammar.h"

#include <algorithm>

#include "contracts/sources/IgnoringCase.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

using Result = DependencyGrammar::Result;

// In C++20 operator+ doesn't join a std::string with a std::string_view, so the messages copy each
// view through this first.
std::string S(std::string_view v) { return std::string(v); }

// An accepted entry may still carry a message, which then is advice and no refusal.
Result Accepted(std::string normalised, std::optional<std::string> message = std::nullopt) {
    return {std::move(normalised), std::move(message), DependencyOutcome::Accepted};
}

Result Ignored(std::string message) { return {std::nullopt, std::move(message), DependencyOutcome::Ignored}; }

bool IsBomEntry(std::string_view e) { return e.size() > 3 && e.ends_with("@pom"); }

}  // namespace

std::string_view DependencyOutcomeName(DependencyOutcome outcome) {
    switch (outcome) {
        case DependencyOutcome::Accepted: return "Accepted";
        case DependencyOutcome::Ignored: return "Ignored";
        case DependencyOutcome::Refused: return "Refused";
    }
    // Reached only by a value outside the enumeration, which gives an empty name.
    return {};
}

std::string DependencyReading::ToString() const {
    // An absent normalised form or message prints as nothing, just as an empty one does.
    return "DependencyReading { Entry = " + Entry + ", Origin = " + Origin +
           ", Outcome = " + S(DependencyOutcomeName(Outcome)) + ", Normalised = " + Normalised.value_or("") +
           ", Message = " + Message.value_or("") + " }";
}

DependencyReading DependencyGrammar::Read(std::string_view entry, std::string_view origin,
                                          std::optional<std::string_view> camelVersion) {
    // Entry keeps the text as declared, blanks included, while the checks and messages below use
    // the trimmed e.
    DependencyReading reading{S(entry), S(origin)};
    std::string_view e = text::Trim(entry);
    Result result;
    if (e.empty()) {
        result = {std::nullopt,
                  "The dependency at '" + S(origin) + "' is empty. Remove the empty entry or name the dependency.",
                  DependencyOutcome::Refused};
    } else if (e.find(',') != std::string_view::npos) {
        // Since any comma ends here, an entry passed to ReadCommandLineEntry can't hold a complete
        // range such as [1.0,2.0).
        result = {std::nullopt,
                  "The dependency '" + S(e) + "' at '" + S(origin) +
                      "' has a comma, where Camel starts another dependency. Declare one dependency per entry, and a "
                      "version range with a comma on a //DEPS line.",
                  DependencyOutcome::Refused};
    } else {
        result = ReadCommandLineEntry(e, camelVersion);
    }
    reading.Outcome = result.Outcome;
    reading.Normalised = std::move(result.Normalised);
    reading.Message = std::move(result.Message);
    return reading;
}

std::vector<DependencyReading> DependencyGrammar::ReadDepsLine(std::string_view line, std::string_view origin,
                                                               std::optional<std::string_view> camelVersion) {
    std::vector<DependencyReading> readings;
    std::string_view s = WithoutLeadingCommentSigns(line);
    // Any other line gives an empty list, not an error, so a caller can pass in every line of a
    // source.
    if (!s.starts_with("//DEPS")) return readings;
    for (const auto& raw : SplitAtSpaces(JavaTrim(s.substr(6)))) {
        // The split is at spaces alone, so a tab at the edge of a token is still there and is cut
        // off here; a token with nothing else in it is dropped.
        std::string_view token = JavaTrim(raw);
        if (token.empty()) continue;
        Result result = ReadDepsEntry(token, camelVersion);
        readings.push_back({S(token), S(origin), result.Outcome, std::move(result.Normalised), std::move(result.Message)});
    }
    return readings;
}

DependencyGrammar::Result DependencyGrammar::ReadCommandLineEntry(std::string_view e,
                                                                  std::optional<std::string_view> camelVersion) {
    // Comes before the camel test, which would otherwise take the "@pom" ending for part of a
    // component name or version.
    if (IsBomEntry(e)) return Bom(e);
    if (!e.starts_with("camel:") && !e.starts_with("camel-")) return ReadMavenEntry(e);
    // Both "camel:" and "camel-" are six characters long, so one cut serves both. For
    // "camel-kafka:4.22.0" rest is "kafka:4.22.0", n is "kafka" and v becomes "4.22.0".
    std::string_view rest = e.substr(6);
    std::size_t colon = rest.find(':');
    std::string_view n = rest.substr(0, colon);
    if (auto problem = ComponentProblem(e, n)) return *problem;  // parts after the version are not looked at
    std::string normalised = "camel:" + S(n);
    if (colon == std::string_view::npos) return Accepted(normalised);
    std::string_view rest2 = rest.substr(colon + 1);
    std::string_view v = rest2.substr(0, rest2.find(':'));
    // A version equal to the integration's own Camel version is dropped without a message, since
    // leaving it out changes nothing.
    if (camelVersion && v == *camelVersion) return Accepted(normalised);
    if (v.empty()) {
        return Ignored("Camel can't download '" + S(e) + "' and starts without it, so the build leaves it out. Write " +
                       normalised + ".");
    }
    std::string line = camelVersion ? "the integration's Camel line " + S(*camelVersion) : "the integration's Camel line";
    // The entry is accepted without its version, so the normalised form follows the Camel line;
    // the message tells the user about the difference.
    return Accepted(normalised, "For '" + S(e) + "' camel run loads version " + S(v) + ", while this build takes camel-" +
                                    S(n) + " from " + line + ". Write " + normalised +
                                    " to take the Camel line's version.");
}

std::optional<DependencyGrammar::Result> DependencyGrammar::ComponentProblem(std::string_view e, std::string_view n) {
    // No result means that the name can be used. A name of allowed characters that repeats the
    // prefix is a problem too: for "camel:camel-kafka" n is "camel-kafka", Camel looks for
    // camel-camel-kafka, and the advice is to write camel:kafka.
    bool component = IsComponentName(n);
    if (component && !n.starts_with("camel-")) return std::nullopt;
    std::string lead = "Camel looks for org.apache.camel:camel-" + S(n) + " for '" + S(e) +
                       "', fails with 'Could not find artifact org.apache.camel:camel-" + S(n) +
                       "' and starts without it, so the build leaves it out. ";
    if (component) return Ignored(lead + "Write camel:" + S(n.substr(6)) + ".");
    return Ignored(lead + "A component name is lower-case letters, digits and '-'.");
}

DependencyGrammar::Result DependencyGrammar::ReadMavenEntry(std::string_view e) {
    // The special prefixes are tested before the colon test below, which would take an entry such
    // as "agent:x:y:1" for Maven coordinates with the group "agent".
    for (auto prefix : SourcePrefixes) {
        if (sources::StartsWithIgnoreCase(e, prefix)) {
            return Ignored("Camel reads '" + S(prefix.substr(0, prefix.size() - 1)) + "' as a Maven group in '" + S(e) +
                           "', fails with 'Could not find artifact' and starts without it, so the build leaves it "
                           "out. Name the artifact as mvn:<group>:<artifact>:<version>.");
        }
    }
    for (auto prefix : LocalFilePrefixes) {
        if (sources::StartsWithIgnoreCase(e, prefix)) {
            return Ignored("Camel ignores '" + S(e) +
                           "' and adds nothing to the classpath, so the build leaves it out. To use a jar, put the "
                           "jar in the integration's directory.");
        }
    }
    if (sources::StartsWithIgnoreCase(e, "agent:")) {
        return Ignored("'" + S(e) +
                       "' declares a Java agent, and a deployment starts only the platform's own agent, so the build "
                       "leaves it out.");
    }
    if (e.find(':') != std::string_view::npos) {
        if (e.starts_with("mvn:")) return Coordinates(e, e.substr(4), true);
        // Everything between "mvn@" and the first colon is skipped and not judged. The find can't
        // fail, as the enclosing test has found a colon.
        if (e.starts_with("mvn@")) return Coordinates(e, e.substr(e.find(':') + 1), true);
        return Coordinates(e, e, false);
    }
    return Ignored("Camel ignores '" + S(e) +
                   "', which is neither camel-<component> nor <group>:<artifact>:<version>, and adds nothing to the "
                   "classpath, so the build leaves it out. Write mvn:<group>:<artifact>:<version>.");
}

DependencyGrammar::Result DependencyGrammar::Coordinates(std::string_view e, std::string_view coords, bool prefixed) {
    // `e` is the entry as written, used for messages and the normalised form; `coords` is the same
    // without its mvn prefix, and `prefixed` tells whether there was one. Trailing empty parts are
    // gone after the split, so "g:a:" counts as two parts without a version, while "g::1" has an
    // empty part and is ignored below.
    std::vector<std::string_view> parts = SplitAsJava(coords);
    if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
        return Ignored("Camel fails on '" + S(e) + "' with 'Bad artifact coordinates " + S(coords) +
                       "' and starts without it, so the build leaves it out. Fill in the empty part.");
    }
    // Camel's own artifacts may leave out the version: "org.apache.camel:camel-kafka" becomes
    // "camel:kafka", with or without the mvn prefix. Other artifacts of the group pass as written,
    // but only without the prefix.
    if (parts.size() == 2 && parts[0] == "org.apache.camel") {
        if (parts[1].starts_with("camel-") && IsComponentName(parts[1].substr(6))) {
            return Accepted("camel:" + S(parts[1].substr(6)));
        }
        if (prefixed) return NoVersion(e, parts);
        return Accepted(S(e));
    }
    // Beyond this point there are three to five parts and the last one is the version.
    if (parts.size() < 3 || parts.size() > 5) return NoVersion(e, parts);
    std::string_view last = parts.back();
    // A third part that starts with a digit is a version standing where the type belongs:
    // "g:a:1.0:sources" reads as type 1.0 and version sources. Calling front() needs the check
    // above that no part is empty.
    if (parts.size() == 4 && text::IsAsciiDigit(parts[2].front())) {
        return Ignored("Camel reads '" + S(e) + "' as type '" + S(parts[2]) + "' and version '" + S(parts[3]) +
                       "', fails with 'Could not find artifact' and starts without it, so the build leaves it out. "
                       "For a jar without a classifier, write mvn:" +
                       S(parts[0]) + ":" + S(parts[1]) + ":" + S(parts[2]) + ".");
    }
    if (sources::EndsWithIgnoreCase(last, "snapshot")) {
        return Ignored("'" + S(e) +
                       "' is a snapshot version, which this installation's repositories don't serve, so the build "
                       "leaves it out. Name a released version.");
    }
    bool range = last.starts_with('(') || last.starts_with('[');
    // Either closing bracket fits either opening one, as in [1.0,2.0). A range split at its comma
    // arrives here as "[1.0" and has none.
    if (range && !last.ends_with(')') && !last.ends_with(']')) {
        return Ignored("Camel can't resolve the version range '" + S(last) + "' of '" + S(e) +
                       "', which is cut short, and starts without it, so the build leaves it out. Camel splits "
                       "camel.jbang.dependencies at every comma, so declare a range on a //DEPS line.");
    }
    // Coordinates without a prefix gain one, so "g:a:1.0" becomes "mvn:g:a:1.0"; those of the
    // group org.apache.camel stay as written.
    std::string normalised = prefixed || e.starts_with("org.apache.camel:") ? S(e) : "mvn:" + S(e);
    if (last == "RELEASE" || last == "LATEST") {
        return Accepted(normalised, "'" + S(e) +
                                        "' resolves to whatever release is newest when the build runs, and the "
                                        "version records the release it got. Name a version to build the same jars "
                                        "every time.");
    }
    if (range) {
        return Accepted(normalised, "'" + S(e) +
                                        "' is a range of versions, which resolves to the newest release in it when "
                                        "the build runs, and the version records the release it got. Name one "
                                        "version to build the same jars every time.");
    }
    return Accepted(normalised);
}

DependencyGrammar::Result DependencyGrammar::Bom(std::string_view e) {
    return Ignored("Camel imports no BOM, so '" + S(e) +
                   "' adds nothing to the classpath and the build leaves it out. Name each artifact with its version.");
}

DependencyGrammar::Result DependencyGrammar::NoVersion(std::string_view e, const std::vector<std::string_view>& parts) {
    // Fills in what is known of the coordinates. The entry "mvn:" leaves no parts at all, so the
    // advice reads mvn:<group>:<artifact>:<version>; with "g:a" it reads mvn:g:a:<version>.
    std::string group = parts.empty() ? "<group>" : S(parts[0]);
    std::string artifact = parts.size() < 2 ? "<artifact>" : S(parts[1]);
    return Ignored("Camel ignores '" + S(e) +
                   "' because it has no version, and adds nothing to the classpath, so the build leaves it out. Add "
                   "the version, as mvn:" +
                   group + ":" + artifact + ":<version>.");
}

DependencyGrammar::Result DependencyGrammar::ReadDepsEntry(std::string_view e,
                                                           std::optional<std::string_view> camelVersion) {
    if (IsBomEntry(e)) return Bom(e);
    // From here on r, with its placeholder filled in, is what gets judged. `missing` holds the
    // name of a placeholder without a default, which is refused and not just ignored because Camel
    // then fails at start.
    auto [r, missing] = WithFirstPlaceholderReplaced(e);
    if (missing) {
        return {std::nullopt,
                "Camel fails at start on '" + S(e) + "' with 'Cannot find JVM system property: " + *missing +
                    " for dependency: " + S(e) + "'. Give the placeholder a default, as ${" + *missing +
                    ":<value>}, or write the value.",
                DependencyOutcome::Refused};
    }
    // What is left is a second, different placeholder or one without its closing brace.
    if (r.find("${") != std::string::npos) {
        return Ignored("Camel replaces only the first ${name:default} of '" + S(e) + "', can't download '" + r +
                       "' and starts without it, so the build leaves it out. Write the value.");
    }
    if (HasCommaOutsideARange(r)) {
        return Ignored("Camel reads '" + r +
                       "' as one dependency, which it can't download, and starts without it, so the build leaves it "
                       "out. Declare each dependency on its own, separated by a space.");
    }
    // A view into r, which lives to the end of the method; the results hold copies of the text.
    std::string_view rv = r;
    if (rv.starts_with("camel:")) return DepsCamelName(rv, rv.substr(6), camelVersion);
    if (rv.starts_with("camel-")) {
        std::string_view rest = rv.substr(6);
        // Only a plain "camel-kafka" names a component here. With a colon, as in
        // "camel-kafka:4.22.0", Camel takes the first part for a Maven group, unlike in
        // ReadCommandLineEntry, where the same text is accepted.
        if (rv.find_first_of(":/") == std::string_view::npos) {
            if (auto problem = ComponentProblem(rv, rest)) return *problem;
            return Accepted("camel:" + S(rest));
        }
        std::string_view group = rv.substr(0, rv.find(':'));
        return Ignored("On a //DEPS line Camel reads '" + r + "' as the Maven group '" + S(group) +
                       "' with no version and adds nothing to the classpath, so the build leaves it out. Write "
                       "camel:" +
                       S(group.substr(6)) + ".");
    }
    Result maven = ReadMavenEntry(rv);
    // The launcher reads a range with a comma from the //DEPS line itself; it has no declared form.
    if (maven.Outcome == DependencyOutcome::Accepted && rv.find(',') != std::string_view::npos) {
        // A reading can therefore be Accepted and still have no normalised form, so a caller must
        // go by Outcome and not by whether Normalised is set.
        maven.Normalised.reset();
    }
    return maven;
}

DependencyGrammar::Result DependencyGrammar::DepsCamelName(std::string_view e, std::string_view rest,
                                                           std::optional<std::string_view> camelVersion) {
    // "camel:kafka" and "camel:camel-kafka" both give "camel-kafka", so on a //DEPS line the
    // repeated prefix does no harm, while ReadCommandLineEntry ignores it.
    std::string a = rest.starts_with("camel-") ? S(rest) : "camel-" + S(rest);
    std::size_t colon = a.find(':');
    if (colon == std::string::npos) {
        std::string_view n = std::string_view(a).substr(6);
        if (auto problem = ComponentProblem(e, n)) return *problem;
        return Accepted("camel:" + S(n));
    }
    // A version is not taken here, even one equal to the Camel version, because Camel adds its own
    // behind it: "camel:kafka:4.21.0" under 4.22.0 makes it look for camel-kafka:4.21.0:4.22.0.
    std::string_view n = std::string_view(a).substr(6, colon - 6);
    std::string hint = IsComponentName(n) && !n.starts_with("camel-")
                           ? "Write camel:" + S(n) + ", which takes the Camel version."
                           : "A component name is lower-case letters, digits and '-'.";
    return Ignored("On a //DEPS line Camel looks for org.apache.camel:" + a + ":" +
                   (camelVersion ? S(*camelVersion) : "<Camel version>") + " for '" + S(e) +
                   "', fails with 'Error downloading' and starts without it, so the build leaves it out. " + hint);
}

std::pair<std::string, std::optional<std::string>> DependencyGrammar::WithFirstPlaceholderReplaced(std::string_view s) {
    // Returns the text with its placeholder filled in, or the unchanged text with the name of a
    // placeholder that has no default. Without a placeholder, or without its closing brace, the
    // text comes back as it is and no name is given.
    std::size_t open = s.find("${");
    std::size_t close = open == std::string_view::npos ? open : s.find('}', open);
    if (close == std::string_view::npos) return {S(s), std::nullopt};
    std::string_view name = s.substr(open + 2, close - open - 2);
    std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {S(s), S(name)};
    std::string placeholder = "${" + S(name) + "}";
    // The default starts after the first colon, so later colons belong to it: ${v:a:b} gives
    // "a:b".
    std::string_view fallback = name.substr(colon + 1);
    std::string out;
    out.reserve(s.size());
    // Replaces each repeat of exactly the same placeholder, so "g:${v:1}:${v:1}" becomes "g:1:1",
    // while ${w:2} would stay. The search goes on in s behind the match, so text put in from the
    // default is not searched again.
    for (std::size_t at = 0;;) {
        std::size_t next = s.find(placeholder, at);
        out += s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (next == std::string_view::npos) break;
        out += fallback;
        at = next + placeholder.size();
    }
    return {out, std::nullopt};
}

std::string_view DependencyGrammar::WithoutLeadingCommentSigns(std::string_view line) {
    // Strips '#' and '/' one at a time until "//DEPS" itself begins: "////DEPS g:a:1" loses two
    // slashes. In "# //DEPS g:a:1" the loop stops at the blank, and the second trim removes it.
    std::string_view s = JavaTrim(line);
    std::size_t at = 0;
    while (at < s.size() && (s[at] == '#' || (s[at] == '/' && !s.substr(at).starts_with("//DEPS")))) ++at;
    return JavaTrim(s.substr(at));
}

std::vector<std::string> DependencyGrammar::SplitAtSpaces(std::string_view s) {
    std::vector<std::string> tokens;
    // Without a space there is one token, and quotes come off only as a pair around the whole of
    // it. The size test keeps a lone quote from matching itself. An empty text gives one empty
    // token, which ReadDepsLine drops.
    if (s.find(' ') == std::string_view::npos) {
        bool quoted = s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
        tokens.emplace_back(quoted ? s.substr(1, s.size() - 2) : s);
        return tokens;
    }
    std::string token;
    char quote = 0;
    for (char c : s) {
        // Quote marks are removed wherever they stand, and spaces between them stay: "g:a:[1, 2]"
        // x:y:1 gives the tokens g:a:[1, 2] and x:y:1.
        if (c == '"' || c == '\'') {
            if (quote == 0) {
                quote = c;
                continue;
            }
            if (quote == c) {
                quote = 0;
                continue;
            }
            token += c;  // the other kind of quote inside a quote is text
        } else if (c == ' ' && quote == 0) {
            if (!token.empty()) tokens.push_back(std::move(token));
            // A moved-from string has no specified contents, so it must be cleared before it is
            // filled again.
            token.clear();
        } else {
            token += c;
        }
    }
    // With a quote left open, the rest of the line, spaces included, ends up in this last token.
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

// Cuts what Java's String.trim cuts, every character up to U+0020. The cast matters where char is
// signed: bytes of a multi-byte character would be negative there and be cut as well.
std::string_view DependencyGrammar::JavaTrim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

bool DependencyGrammar::HasCommaOutsideARange(std::string_view s) {
    // One flag is enough, as version ranges don't nest: "g:a:[1,2)" has no comma outside, while
    // "g:a:1,g:b:2" has one.
    bool inRange = false;
    for (char c : s) {
        if (c == '(' || c == '[') inRange = true;
        else if (c == ')' || c == ']') inRange = false;
        else if (c == ',' && !inRange) return true;
    }
    return false;
}

bool DependencyGrammar::IsComponentName(std::string_view s) {
    // The test for emptiness is needed because all_of is true for an empty text.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
               return text::IsAsciiLower(c) || text::IsAsciiDigit(c) || c == '-';
           });
}

// Splits at colons and drops empty parts at the end, as Java's split does, but keeps those before
// it: "g:a::" gives g and a, "g::1" gives g, an empty part and 1, and ":" gives nothing.
std::vector<std::string_view> DependencyGrammar::SplitAsJava(std::string_view s) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t colon = s.find(':', at);
        parts.push_back(s.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

}  // namespace duvran::contracts
