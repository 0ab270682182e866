// A thin owner of libyaml's emitter that writes events into a string, for texts that need an
// emitter with its settings (indent, width, unicode, canonical form).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/yaml/YamlEvents.h"

namespace duvran::yaml {

struct EmitterSettings {
    int indent = 2;
    int width = -1;  // -1: lines are never folded
    bool unicode = true;
    bool canonical = false;
};

// Every call adds one event. Events out of order are a programming error: they throw
// std::logic_error with the emitter's own problem.
class Emitter {
public:
    explicit Emitter(const EmitterSettings& settings = {});
    ~Emitter();
    Emitter(Emitter&&) noexcept;
    Emitter& operator=(Emitter&&) noexcept;
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    void StreamStart();
    void StreamEnd();
    void DocumentStart(bool implicit = true);
    void DocumentEnd(bool implicit = true);
    void MappingStart(bool flow = false, std::string_view anchor = {}, std::string_view tag = {});
    void MappingEnd();
    void SequenceStart(bool flow = false, std::string_view anchor = {}, std::string_view tag = {});
    void SequenceEnd();
    // No style lets the emitter choose one that reads back as the same text.
    void Scalar(std::string_view value, std::optional<ScalarStyle> style = std::nullopt, std::string_view tag = {},
                std::string_view anchor = {});
    void Alias(std::string_view anchor);

    // What has been written so far (everything, once the stream has ended).
    const std::string& Text();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvran::yaml
