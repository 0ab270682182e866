/*
 * Turns a lookup's reply into an address, a plain "not found" or neither, and checks that the
 * address belongs to the ID asked for.
 */
#include "cli/client/HttpStatus.h"
#include "cli/kit/RecordRead.h"

#include <utility>

#include "cli/client/RecordShape.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

RecordRead RecordRead::Of(const ApiResponse& response, std::string_view id) {
    if (!response.Ok()) return RecordRead{std::nullopt, response.Status == HttpStatus::kNotFound};
    json::Value body = json::Parse(response.Body);
    // A null body leaves NoRecord false, so only a 404 says that the record doesn't exist.
    if (body.IsNull()) return RecordRead{};
    // Checked before the typed read, which moves the body away.
    if (!RecordShape::Keyed<contracts::RecordAddress>({.uid = std::string(id)}).Holds(body))
        throw json::JsonError("The record is another than the one asked for.");
    return RecordRead{contracts::DuvranJson::Read<contracts::RecordAddress>(std::move(body),
                                                                            contracts::DuvranJson::Lenient),
                      false};
}

}  // namespace duvran::cli
