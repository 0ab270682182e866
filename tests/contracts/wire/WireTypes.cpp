#include "contracts/wire/WireTypes.h"

#include <stdexcept>

namespace duvran::testing::wire {

namespace {

// Filled while the program starts, from the lists of every area; read-only once tests run.
std::vector<WireType>& Registry() {
    static std::vector<WireType> types;
    return types;
}

}  // namespace

WireTypeList::WireTypeList(std::vector<WireType> types) {
    for (WireType& type : types) {
        if (FindWireType(type.name) != nullptr) {
            throw std::logic_error("The wire type " + type.name + " is listed twice.");
        }
        Registry().push_back(std::move(type));
    }
}

const WireType* FindWireType(std::string_view name) {
    for (const WireType& type : Registry()) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

const std::vector<WireType>& AllWireTypes() {
    return Registry();
}

}  // namespace duvran::testing::wire
