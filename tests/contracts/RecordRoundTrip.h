// Table tests of records' JSON forms: a text read as a record with one option set and written back
// with another, compared byte for byte, or a read that must fail.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "contracts/json/DuvranJson.h"

namespace duvran::testing {

constexpr contracts::JsonOptions kStrict = contracts::DuvranJson::Strict;
constexpr contracts::JsonOptions kLenient = contracts::DuvranJson::Lenient;
constexpr const char* kRefused = nullptr;

// Reads the text as T with one set and writes the record with another.
template <class T>
std::string Reread(std::string_view text, contracts::JsonOptions read, contracts::JsonOptions write) {
    return contracts::DuvranJson::Write(contracts::DuvranJson::Read<T>(text, read), write);
}

struct RoundTrip {
    const char* name;
    std::string (*reread)(std::string_view, contracts::JsonOptions, contracts::JsonOptions);
    const char* json;
    contracts::JsonOptions read;
    contracts::JsonOptions write;
    const char* written;  // or kRefused: the read fails
};

inline void Check(std::initializer_list<RoundTrip> cases) {
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.json);
        if (c.written == kRefused) {
            EXPECT_THROW(c.reread(c.json, c.read, c.write), json::JsonError);
        } else {
            EXPECT_EQ(c.reread(c.json, c.read, c.write), c.written);
        }
    }
}

}  // namespace duvran::testing
