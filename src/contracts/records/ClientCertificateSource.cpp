/*
 * Converts a client certificate source between JSON and its struct, where plain text is one form
 * and an object the other. Read fills the target for exactly one form or refuses, and Write picks
 * the form from whether the text is present. The binding at the end joins the two functions for
 * the JSON layer.
 */
#include "contracts/records/ClientCertificateSource.h"

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

[[noreturn]] void Refuse(std::string message) {
    throw json::JsonError(std::move(message), json::JsonError::PathInMessage::Omitted);
}

// Null counts as absent, so {"issuedBy": null} is refused later by the same check as an object
// without the member.
void ReadText(const json::Value& value, std::string_view canonical, std::optional<std::string>& out) {
    if (value.IsNull()) {
        out.reset();
    } else if (value.IsString()) {
        out = value.AsString();
    } else {
        Refuse("Member '" + std::string(canonical) + "' of a client certificate must be text.");
    }
}

void Read(json::Value& value, void* out, JsonOptions) {
    auto& source = *static_cast<ClientCertificateSource*>(out);
    // The target may hold an earlier reading; without this reset, a text read over an object would
    // leave both forms set.
    source = {};
    if (value.IsString()) {
        source.value = std::string(value.AsString());
        return;
    }
    if (!value.IsObject()) {
        Refuse(
            "A client certificate is a secret's placeholder, or an object naming the authority that issues "
            "it in "
            "'issuedBy'.");
    }
    for (const auto& [name, member] : value.AsObject()) {
        // Only ASCII letters fold: a name spelled with other characters is another name.
        const std::string folded = text::AsciiLower(name);
        if (folded == "issuedby") {
            ReadText(member, "issuedBy", source.issuedBy);
        } else if (folded == "name") {
            ReadText(member, "name", source.name);
        } else {
            Refuse("A client certificate an authority issues has 'issuedBy' and 'name', not '" +
                   std::string(name) + "'.");
        }
    }
    // Only presence is tested, after all members are read, so the members may come in either
    // order.
    if (!source.issuedBy) {
        Refuse(
            "A client certificate written as an object names the authority that issues it in 'issuedBy': "
            "platform, or a certificate authority of the installation.");
    }
}

void Write(json::Writer& writer, const void* in, JsonOptions) {
    const auto& source = *static_cast<const ClientCertificateSource*>(in);
    // The text wins when both forms are set, and the authority and name are then not written.
    if (source.value) {
        writer.String(*source.value);
        return;
    }
    writer.StartObject();
    writer.Name("issuedBy");
    if (source.issuedBy) {
        writer.String(*source.issuedBy);
    } else {
        writer.Null();
    }
    if (source.name) {
        writer.Name("name");
        writer.String(*source.name);
    }
    writer.EndObject();
}

}  // namespace

constinit const JsonBinding ClientCertificateSourceConverter{
    Read, Write, nullptr, &typeid(ClientCertificateSource), "ClientCertificateSourceConverter",
};

}  // namespace duvran::contracts
