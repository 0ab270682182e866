// Every typed JSON read and write of the program: requests are written with Strict, replies read
// with Lenient. Output is compact with the standard escaping; a caller that needs another layout
// hands in its own writer.
#pragma once

#include <string>
#include <string_view>

#include "contracts/json/JsonBinding.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::contracts {

struct DuvranJson {
    static constexpr JsonOptions Strict{true};
    static constexpr JsonOptions Lenient{false};

    // Throws json::JsonError when the text is not JSON or does not read as T. JSON null reads
    // as absent only into an optional T.
    template <class T>
    static T Read(std::string_view text, JsonOptions options) {
        json::Value value = json::Parse(text);
        const json::ParsedSource source(text, value);
        options.source = &source;
        // Read in place, so that the source still knows the tree's values.
        return Read<T>(std::move(value), options);
    }
    // From a value tree the exact texts are gone: a json::RawText member holds the value's tokens.
    template <class T>
    static T Read(json::Value&& value, JsonOptions options) {
        T result{};
        ReadInto(value, result, options);
        return result;
    }
    template <class T>
    static T Read(const json::Value& value, JsonOptions options) {
        return Read<T>(json::Value(value), options);
    }

    template <class T>
    static std::string Write(const T& value, JsonOptions options) {
        json::Writer writer;
        Write(writer, value, options);
        return writer.Take();
    }
    template <class T>
    static void Write(json::Writer& writer, const T& value, JsonOptions options) {
        BindingOf<T>().write(writer, &value, options);
    }
};

}  // namespace duvran::contracts
