#include "cli/client/HttpStatus.h"
#include "cli/kit/RecordRead.h"

#include <utility>

#include "contracts/json/DuvranJson.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {


}  // namespace

RecordRead RecordRead::Of(const ApiResponse& response) {
    if (!response.Ok()) return RecordRead{std::nullopt, response.Status == HttpStatus::kNotFound};
    json::Value body = json::Parse(response.Body);
    if (body.IsNull()) return RecordRead{};
    return RecordRead{contracts::DuvranJson::Read<contracts::RecordAddress>(std::move(body),
                                                                            contracts::DuvranJson::Lenient),
                      false};
}

}  // namespace duvran::cli
