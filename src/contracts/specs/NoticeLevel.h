// How the installation's notice is shown: the stored notice and the one the hub reports as showing
// both carry it.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

enum class NoticeLevel : std::int32_t {
    info = 0,
    warn = 1,
};
BOOST_DESCRIBE_ENUM(NoticeLevel, info, warn)

}  // namespace duvran::contracts
