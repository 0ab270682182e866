// The sections that end an integration's detail: the channels it publishes to, reads and stores
// into, the delivery state of its readers in every environment it runs in, and the kind's own
// fields of an integration that isn't a plain one. Every read here is secondary: a failure leaves
// its section out.
#include <algorithm>

#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/kit/ReaderRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/api/Channels.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

// Each item's name, bare in the integration's own project, else "project/name"; the first of
// equal names kept, in list order. `name` gives none for an item that isn't listed.
template <class Item, class NameOf>
std::vector<std::string> Distinct(std::string_view project,
                                  const std::optional<std::vector<std::optional<Item>>>& items, NameOf name) {
    // Compared by the finished text, so equal names from different projects stay apart. In project
    // "shop", the items "orders", "orders" of "shop" and "orders" of "stock" give "orders" and
    // "stock/orders".
    std::vector<std::string> names;
    for (const Item& item : contracts::Present(items)) {
        const std::optional<std::string> named = name(item);
        if (!named) continue;
        // An item without a project is taken as belonging to the integration's own, so it is
        // written bare.
        std::string text = !item.project || *item.project == project ? *named : *item.project + "/" + *named;
        if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(std::move(text));
    }
    return names;
}

// Only asks whether there is a first item, so AddChannels can decide on the section before it
// builds any names.
bool AnyStores(const std::optional<std::vector<std::optional<contracts::RouteStore>>>& stores) {
    const auto present = contracts::Present(stores);
    return present.begin() != present.end();
}

}  // namespace

std::vector<std::string> IntegrationVerbs::ChannelPublishes(
    std::string_view project,
    const std::optional<std::vector<std::optional<contracts::RoutePublish>>>& publishes) {
    // A publish without a channel still gives a name, an empty one, so it is listed and not
    // skipped as ChannelReads does.
    return Distinct(project, publishes, [](const contracts::RoutePublish& publish) {
        return std::optional<std::string>(publish.channel.value_or(""));
    });
}

std::vector<std::string> IntegrationVerbs::ChannelReads(
    std::string_view project, const std::optional<std::vector<std::optional<contracts::RouteRead>>>& reads) {
    return Distinct(project, reads, [](const contracts::RouteRead& read) {
        // Only reads of the "ev" family are channel reads. Reads of another family, and those of
        // "ev" without a channel, give none and are skipped by Distinct.
        return read.family == "ev" ? read.channel : std::nullopt;
    });
}

std::vector<std::string> IntegrationVerbs::Stores(
    std::string_view project,
    const std::optional<std::vector<std::optional<contracts::RouteStore>>>& stores) {
    return Distinct(project, stores, [](const contracts::RouteStore& store) {
        return std::optional<std::string>(store.entityType.value_or(""));
    });
}

std::string IntegrationVerbs::Named(std::span<const std::string> names) {
    // A dash says that there is nothing to name, which an empty cell would leave open.
    if (names.empty()) return "-";
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Adds one table with the latest version in the first row and a row for each environment below it.
// The section is left out on a refused or unreadable reply, and when the integration neither uses
// channels nor stores anything.
void IntegrationVerbs::AddChannels(Session& session, Detail& detail, const Target& target) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::IntegrationChannels(target.Project.Value, target.Name), session.Shell.Stop());
    if (!reply.Ok()) return;
    contracts::IntegrationChannels channels;
    try {
        channels = DuvranClient::Read<contracts::IntegrationChannels>(reply.Body);
    } catch (const json::JsonError&) {
        return;
    }
    // Falls back to an empty use, so the "latest" row is written with dashes even when the hub
    // sends no latest version.
    const contracts::RouteUse latest = channels.latest.value_or(contracts::RouteUse{});
    // Holds pointers into the reply's data, so `channels` must stay alive and unchanged until the
    // table is filled. Environments without a use are dropped here, which lets the code below
    // follow each pointer unchecked.
    std::vector<std::pair<std::string, const contracts::ChannelUse*>> environments;
    if (channels.environments) {
        for (const auto& [name, use] : *channels.environments) {
            if (use) environments.emplace_back(name, &*use);
        }
    }
    // Stores are looked up separately because an integration may store without using channels, and
    // one that stores only in an older deployed version must still get its table.
    const bool stores = AnyStores(latest.stores) ||
                        std::any_of(environments.begin(), environments.end(), [](const auto& environment) {
                            return AnyStores(environment.second->stores);
                        });
    if (!channels.usesChannels && !stores) return;
    // Puts the environments in name order, so the rows don't depend on the order in which the
    // reply is walked.
    std::stable_sort(environments.begin(), environments.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::string& project = target.Project.Value;
    Table table({"where", "version", "publishes", "reads", "stores"});
    table.Add({"latest", channels.version.value_or(""), Named(ChannelPublishes(project, latest.publishes)),
               Named(ChannelReads(project, latest.reads)), Named(Stores(project, latest.stores))});
    for (const auto& [name, use] : environments) {
        table.Add({name, use->version.value_or(""), Named(ChannelPublishes(project, use->publishes)),
                   Named(ChannelReads(project, use->reads)), Named(Stores(project, use->stores))});
    }
    detail.AddTable("channels", std::move(table));
}

void IntegrationVerbs::AddDelivery(Session& session, Detail& detail, const Target& target,
                                   const Deployments& deployments) {
    std::vector<std::string> environments;
    for (const auto& deployment : deployments)
        environments.push_back(contracts::Served::EnvironmentOf(&deployment));
    // std::unique removes only equal neighbours, so the sort has to come first. Without both
    // steps, two deployments in one environment would ask for its readers twice and list every row
    // double.
    std::sort(environments.begin(), environments.end());
    environments.erase(std::unique(environments.begin(), environments.end()), environments.end());

    Table table(
        {"environment", "read", "delivery", "behind", "oldest", "working", "retrying", "dead", "asking"});
    // The same filter serves every environment; only the environment changes from one read to the
    // next.
    const std::array<QueryPair, 2> query{QueryPair{"project", target.Project.Value},
                                         QueryPair{"integration", target.Name}};
    for (const std::string& environment : environments) {
        for (const auto& row : ReaderRows::Read(session, environment, query).Items)
            AddDelivery(table, environment, row);
    }
    detail.AddTable("delivery", std::move(table));
}

// One reader as a row of the delivery table. The cells are pushed by position, so their order must
// follow the headers set in the other AddDelivery.
void IntegrationVerbs::AddDelivery(Table& table, std::string_view environment,
                                   const contracts::ReaderRow& row) {
    std::vector<std::string> cells{std::string(environment),
                                   ReaderRows::Read(row.read.value_or(contracts::RouteRead{}), environment),
                                   row.delivery.value_or("")};
    // The pending count decides whether the delivery state is known. Without it the row ends after
    // three cells, leaving the rest blank instead of claiming zeros; with it, a missing single
    // count is written as 0.
    if (row.pending) {
        const auto count = [](const std::optional<std::int64_t>& value) {
            return std::to_string(value.value_or(0));
        };
        cells.push_back(std::to_string(*row.pending));
        // An age is given only while something waits: 3 pending with an oldest of 90 seconds shows
        // the age, 0 pending leaves the cell empty even if an age came along.
        cells.push_back(
            *row.pending > 0 && row.oldestPendingSeconds ? ReaderRows::Age(*row.oldestPendingSeconds) : "");
        cells.push_back(count(row.working));
        cells.push_back(count(row.redelivering));
        cells.push_back(count(row.deadLetters));
        cells.push_back(row.asking && *row.asking > 0 ? "yes" : "no");
    }
    table.Add(std::move(cells));
}

// Prints the fields of the spec's source under their own heading, after the detail has been
// written. It reads the body again for itself, and a failure here leaves out only this block.
void IntegrationVerbs::WriteDefinition(Session& session, std::string_view body) {
    contracts::Document<contracts::IntegrationSpec> document;
    try {
        document = DuvranClient::Read<contracts::Document<contracts::IntegrationSpec>>(body);
    } catch (const json::JsonError&) {
        return;
    }
    // A source that isn't an object has no members to walk, and a plain integration has no fields
    // of its own kind to show.
    if (!document.spec || document.spec->type == "integration" || !document.spec->source.IsObject()) return;
    const bool mft = document.spec->type == "mft";
    Detail detail;
    for (const json::Member& member : document.spec->source.AsObject()) {
        const std::string name(member.first.View());
        const std::string label = Words(name);
        const json::Value& value = member.second;
        // One nested element is enough to give each element a row of compact JSON: [{"a":1},2]
        // becomes two rows. A flat list such as [1,2] stays on one line as "1, 2".
        if (value.IsArray() &&
            std::any_of(value.AsArray().begin(), value.AsArray().end(),
                        [](const json::Value& e) { return e.IsObject() || e.IsArray(); })) {
            std::vector<std::string> rows;
            for (const json::Value& element : value.AsArray()) rows.push_back(Records::Compact(element));
            detail.AddRows(label, rows);
        } else if (mft && value.IsArray() && name == "flags") {
            // Flags of this kind are joined by spaces, not commas, so ["-a","-b"] reads "-a -b",
            // as on a command line.
            std::string flags;
            for (const json::Value& element : value.AsArray()) {
                if (!flags.empty()) flags += ' ';
                flags += Text(element).value_or("");
            }
            detail.Add(label, flags);
        } else {
            detail.Add(label, Text(value));
        }
    }
    // Composed before anything is written, so the heading never stands alone over an empty block.
    const std::string composed = detail.Compose();
    if (composed.empty()) return;
    session.Shell.Out.Write("\nDEFINITION\n" + composed);
}

// Turns a member's name into a label: "sourceFile" gives "source file". Each capital starts a word
// of its own, so "baseURL" gives "base u r l". The first character is kept as it is, and so are
// bytes outside A to Z.
std::string IntegrationVerbs::Words(std::string_view name) {
    std::string words;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z') {
            words += ' ';
            words += static_cast<char>(c - 'A' + 'a');
        } else {
            words += c;
        }
    }
    return words;
}

// The one-line text of a value. None stands for null or undefined and differs from an empty
// string, which is a value. Lists call this method again for each item.
std::optional<std::string> IntegrationVerbs::Text(const json::Value& element) {
    switch (element.GetKind()) {
        case json::Value::Kind::Undefined:
        case json::Value::Kind::Null:
            return std::nullopt;
        case json::Value::Kind::String:
            return std::string(element.AsString());
        case json::Value::Kind::Number:
            // The number's own text is used, so "1.50" stays "1.50" and long numbers aren't
            // rounded.
            return std::string(element.AsNumberText());
        case json::Value::Kind::Bool:
            return element.AsBool() ? "true" : "false";
        case json::Value::Kind::Array: {
            std::string text;
            bool first = true;
            for (const json::Value& item : element.AsArray()) {
                if (!first) text += ", ";
                first = false;
                // A null item leaves its place empty but keeps its comma: ["a",null,"b"] gives "a,
                // , b", so the positions still match the list.
                text += Text(item).value_or("");
            }
            return text;
        }
        case json::Value::Kind::Object: {
            std::string text;
            bool first = true;
            for (const json::Member& member : element.AsObject()) {
                if (!first) text += ", ";
                first = false;
                text += std::string(member.first.View()) + "=";
                const json::Value& value = member.second;
                // Only the top level is written as "name=value": {"host":"x","port":22} gives
                // "host=x, port=22". A nested list or object is written as compact JSON, because
                // its own commas would otherwise run into those between the members.
                text +=
                    value.IsObject() || value.IsArray() ? Records::Compact(value) : Text(value).value_or("");
            }
            return text;
        }
    }
    // Each case above returns; this line keeps the function from running off its end, which C++
    // leaves undefined.
    return std::nullopt;
}

}  // namespace duvran::cli
