// What a hub reply must be to be read as the record a command asked for: a JSON object of the
// record's kind that holds the kind's spec as an object (a "spec" of null is none) and that is the
// record asked for by the names its description gives it (contracts/json/RecordNames.h: a stored
// document's id, uid, name, project, environment, integration, api and version; a stored event's
// stream and seq), never a list a command writes: the command says what it asked for (`Asked`), and
// the reply's names are held against that. A reply says what it is by "kind" (and a document by
// "apiVersion" too): one that carries a kind names the kind it is, so a kind other than the record's
// is another record, whatever its names say; a record without a spec (a DNS connection, an
// authority, an event) goes by a kind word too. Member names are compared without regard to case,
// as replies are bound.
//
// Each name that places the record (project, environment, integration, api, version, stream, seq)
// and its uid, where the command asked by them, must be the asked one wherever the reply carries
// it; one the reply leaves out, or holds as null or empty, names nothing, and nothing the command
// didn't ask by is held. A record's id and its name are two names of one record: it is the record
// asked for when one of them it carries is the name the command asked by (either of them; an id may
// also be the record's address, its names joined, "dev.shop.orders" or "orders@1.2.0", holding its
// own name), and the other is then the hub's name for it. An id made of the names that place the
// record (those it carries and those asked) names the record inside them: where that own name is
// another than the one asked, the reply is another record's, whatever its name says ("shop.u2" is
// not member u1 of shop); only an id made of no names (a ULID, "7f3a9c") is the hub's own. A reply
// that carries neither, or only others, is another record. A record of a kind named by its name (a
// member, a deployment, an integration), which may leave its name out, carries an id of the hub's
// own beside it: the answer of a write to the route of such a record that leaves its name out and
// carries such an id says nothing against it, and is the record written (AsAnswer); a read, which a
// write is built on, names the record or is another. A kind named by its id (a project, an
// environment, a role, a provider, a user, a gateway, an agent, an API key) is another record by an
// id other than the one asked. A record of no name, an API's deployment, goes by its version the
// same way. A record the hub keeps once (the installation's settings, the forwarding document, the
// notice) is asked for by no name: it is held by its kind alone. A record looked up by the
// identifier the hub keys it by (a record's uid, a trace's id) is held to it wherever it carries it;
// a trace's id is hexadecimal, and held without regard to its case.
//
// The one rule of every read, listed row and write answer that a write, a question, a count, a wait
// or a printed record depends on: the kit's StoredRecord reads through it, and so do the production
// mark, the purge, a deployment's progress, the describe verbs, the rows a command counts and the
// answers of writes. It reads; it prints and sends nothing.
//
// The name a record goes by is read by the same rule (NameOf), wherever a command takes it to act
// on, count, print or build a route from: the member its kind is named by (the id of a kind named by
// its id, a provider's name as its list shows it; the version of a version, an API version and an
// API's deployment; any other record's name), and where the record leaves that out, its other names:
// a deployment's integration, the other of a provider's or a kind named by its id's id and name, and
// its own name inside an id made of its names. An id of the hub's own is never a name: a record that
// carries nothing else has no name, and no route is built from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/RecordNames.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct RecordShape {
    // What the command asked for, by the names it typed (or a lookup resolved, or a singleton's
    // route fixes). Unset: it didn't ask by that name.
    struct Asked {
        std::optional<std::string> id;
        std::optional<std::string> uid;
        std::optional<std::string> name;
        std::optional<std::string> project;
        std::optional<std::string> environment;
        std::optional<std::string> integration;
        std::optional<std::string> api;
        std::optional<std::string> version;
        std::optional<std::string> stream;
        std::optional<std::int64_t> seq;
        std::optional<std::string> traceId;
    };

    // The kind words the record goes by: one, or for an integration any kind of its family; none for
    // a record of any kind.
    std::vector<std::string> Kinds;
    Asked Names;
    // The names the record goes by, from its description.
    contracts::RecordNames Members;
    // Whether the reply must hold the kind's content under "spec"; flat records (a DNS connection,
    // an authority, an event) don't, nor a row of a list read only for its names.
    bool HasSpec = true;
    // Whether a reply asked for by the identifier the hub keys it by (a uid, a trace's id) may leave
    // that identifier out, as the record's description allows: it is then held to the identifier
    // only wherever it carries it.
    bool KeyMayBeLeftOut = false;
    // Whether the shape holds the answer of a write to the record (see above).
    bool Answer = false;

    // A stored document of the kind (contracts::Document).
    static RecordShape Of(std::string_view kind, Asked asked);
    // An integration of any kind of its family (a channel is an integration of kind
    // "event-channel").
    static RecordShape Integration(Asked asked);
    // The installation's settings: the one document of kind "settings", held by its kind alone.
    static RecordShape Settings();
    // The environment or the project named: a document that is named by its id and by its own
    // member ("environment", "project") alike.
    static RecordShape Environment(std::string_view name);
    static RecordShape Project(std::string_view name);
    // A record of type T without a spec, going by the kind word.
    template <class T>
    static RecordShape Flat(std::string_view kind, Asked asked) {
        return RecordShape{{std::string(kind)}, std::move(asked), contracts::NamesOf<T>(), false};
    }
    // A record of type T looked up by the identifier the hub keys it by (its uid, a trace's id), of
    // any kind, whose description lets every member be absent: held to that identifier wherever the
    // reply carries it.
    template <class T>
    static RecordShape Keyed(Asked asked) {
        return RecordShape{{}, std::move(asked), contracts::NamesOf<T>(), false, true};
    }
    // The same shape, also of one more kind.
    RecordShape OrKind(std::string kind) const;
    // The same shape without a spec to hold: a row whose spec isn't read.
    RecordShape WithoutSpec() const;
    // The same shape for the answer of a write to the record.
    RecordShape AsAnswer() const;

    // The names a record carries as texts, empty where it carries none.
    struct Carried {
        std::string_view Id;
        std::string_view Name;
        std::string_view Project;
        std::string_view Environment;
        std::string_view Integration;
        std::string_view Api;
        std::string_view Version;
    };

    // Whether the value is the record.
    bool Holds(const json::Value& reply) const;

    // The name the record goes by (see above); empty when it carries none. A reply's members are read
    // without regard to case, as replies are bound; a record read through the binding gives what it
    // read.
    std::string NameOf(const json::Value& record) const;
    template <class T>
    std::string NameOf(const T& record) const {
        Carried carried;
        if constexpr (requires { record.id; }) carried.Id = TextOf(record.id);
        if constexpr (requires { record.name; }) carried.Name = TextOf(record.name);
        if constexpr (requires { record.project; }) carried.Project = TextOf(record.project);
        if constexpr (requires { record.environment; }) carried.Environment = TextOf(record.environment);
        if constexpr (requires { record.integration; }) carried.Integration = TextOf(record.integration);
        if constexpr (requires { record.api; }) carried.Api = TextOf(record.api);
        if constexpr (requires { record.version; }) carried.Version = TextOf(record.version);
        return NameOf(carried);
    }
    std::string NameOf(const Carried& carried) const;
    // The text of one of the names a record carries (its uid, its project...), its member read
    // without regard to case; empty where it carries none.
    static std::string MemberText(const json::Value& record, contracts::RecordName name);
    // The body's top object when it is the record; none otherwise (also for text that isn't JSON).
    std::optional<json::Value> Read(std::string_view body) const;

  private:
    static std::string_view TextOf(const std::optional<std::string>& text) {
        return text ? std::string_view(*text) : std::string_view();
    }
};

}  // namespace duvran::cli
