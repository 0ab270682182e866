// Table cases for the spec records: a JSON text read with the lenient set, then written back with
// the strict set (and, where the case says, the lenient one), each compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

struct SpecCase {
    const char* name;
    const char* json;
    // The strict write of what was read; nullptr when the read must fail.
    const char* strict;
    // The lenient write, which carries the members the record did not know; nullptr to skip.
    const char* lenient = nullptr;
};

template <class T>
void CheckSpecCases(std::span<const SpecCase> cases) {
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.strict == nullptr) {
            EXPECT_THROW(DuvranJson::Read<T>(c.json, DuvranJson::Lenient), json::JsonError);
            continue;
        }
        T read{};
        ASSERT_NO_THROW(read = DuvranJson::Read<T>(c.json, DuvranJson::Lenient));
        EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict), c.strict);
        if (c.lenient != nullptr) {
            EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Lenient), c.lenient);
        }
    }
}

// The message a refused lenient read gives.
template <class T>
std::string RefusalOf(const char* json) {
    try {
        DuvranJson::Read<T>(json, DuvranJson::Lenient);
    } catch (const json::JsonError& error) {
        return error.Message();
    }
    return "(read)";
}

}  // namespace duvran::contracts
