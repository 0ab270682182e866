// A resource as the hub stores it: the metadata every kind shares, the kind's spec, and the hub's
// status as raw JSON, which reads as its kind's status record where the kind declares one. Only ever
// read from replies.
#pragma once

#include <type_traits>

#include "contracts/json/JsonConverters.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/OriginRef.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

// The spec of a document over raw JSON holds nothing (not JSON null) when the reply had none; a
// spec record is absent instead.
template <class T>
using DocumentSpec = std::conditional_t<std::is_same_v<T, json::Value>, json::Value, std::optional<T>>;

template <class T>
struct Document {
    std::int32_t v = 0;
    std::optional<std::string> kind;
    std::optional<std::string> id;
    // Absent for documents that belong to no project.
    std::optional<std::string> project;
    DateTimeOffset createdAt;
    std::optional<std::string> createdBy;
    DateTimeOffset updatedAt;
    std::optional<std::string> updatedBy;
    DocumentSpec<T> spec{};
    std::optional<std::string> uid;
    // Its shape depends on the kind: read it typed with StatusAs. JSON null reads as absent.
    std::optional<json::Value> status;
    std::optional<OriginRef> origin;
    // The names that place the document; a kind fills those that apply to it.
    std::optional<std::string> name;
    std::optional<std::string> environment;
    std::optional<std::string> integration;
    std::optional<std::string> api;
    std::optional<std::string> version;

    friend bool operator==(const Document&, const Document&) = default;

    BOOST_DESCRIBE_CLASS(Document, (),
                         (v, kind, id, project, createdAt, createdBy, updatedAt, updatedBy, spec, uid, status,
                          origin, name, environment, integration, api, version),
                         (), ())
};

// A document's status is its kind's status record, where the kind declares one.
template <class T>
    requires requires { typename DocumentStatusOf<T>::type; }
struct RawMemberRecord<Document<T>> {
    static constexpr std::string_view member = "status";
    using type = typename DocumentStatusOf<T>::type;
};

namespace binding_detail {
// DeletedRecords reads a status's "deleted" itself, whatever the kind, and passes over what isn't a
// list of texts.
inline void PassOverDeleted(json::Value::Object& status) {
    std::vector<std::string> names;
    for (const auto& [name, value] : status)
        if (text::EqualsIgnoreCase(name, "deleted")) names.emplace_back(name);
    for (const std::string& name : names) status.Remove(name);
}
}  // namespace binding_detail

// A document's status reads as its kind's status record where the kind declares one, in every read
// of the document: a status that doesn't read as it fails the document, so that a table, a printed
// record and a stored record read before a write refuse it alike.
template <class T>
    requires requires { typename DocumentStatusOf<T>::type; }
struct JsonMarkings<Document<T>> {
    static constexpr JsonBinding kStatus =
        RawReadAs<typename DocumentStatusOf<T>::type, &binding_detail::PassOverDeleted>("status record");
    static constexpr JsonOwnConverter converters[] = {{"status", &kStatus}};
};

// The names of a document as text for tables and messages: empty when there is no document or
// it lacks the name.
struct Served {
    template <class T>
    static std::string NameOf(const Document<T>* document) {
        return document != nullptr ? document->name.value_or("") : std::string();
    }
    template <class T>
    static std::string EnvironmentOf(const Document<T>* document) {
        return document != nullptr ? document->environment.value_or("") : std::string();
    }
    template <class T>
    static std::string VersionOf(const Document<T>* document) {
        return document != nullptr ? document->version.value_or("") : std::string();
    }
};

}  // namespace duvran::contracts
