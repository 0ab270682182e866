/*
 * Builds YAML text by passing one libyaml event per call to a single emitter, whose output is
 * appended to a string. The calls must follow YAML's own order: stream start, document start, one
 * root node, document end, stream end, with each collection closed after its contents. Impl::Emit
 * is the one way in for events and turns libyaml's failures into exceptions. libyaml buffers its
 * output, so the text is read through Text(), which flushes first.
 */
#include "platform/yaml/YamlEmitter.h"

#include <yaml.h>

#include <new>
#include <stdexcept>

namespace duvran::yaml {
namespace {

// libyaml copies what it is given but wants NUL-terminated texts; none stands for "not written".
struct CText {
    std::string text;
    bool present;
    explicit CText(std::string_view t) : text(t), present(!t.empty()) {}
    // The pointer leads into this object's own string, so the CText must live until the event has
    // been initialized.
    yaml_char_t* Get() { return present ? reinterpret_cast<yaml_char_t*>(text.data()) : nullptr; }
};

// Without a style the choice is left to libyaml; the last return serves a value outside the
// enumerators.
yaml_scalar_style_t StyleOf(std::optional<ScalarStyle> style) {
    if (!style) return YAML_ANY_SCALAR_STYLE;
    switch (*style) {
        case ScalarStyle::Plain: return YAML_PLAIN_SCALAR_STYLE;
        case ScalarStyle::SingleQuoted: return YAML_SINGLE_QUOTED_SCALAR_STYLE;
        case ScalarStyle::DoubleQuoted: return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
        case ScalarStyle::Literal: return YAML_LITERAL_SCALAR_STYLE;
        case ScalarStyle::Folded: return YAML_FOLDED_SCALAR_STYLE;
    }
    return YAML_ANY_SCALAR_STYLE;
}

int WriteToString(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    // To libyaml 1 means written; 0 would make it report a write error.
    return 1;
}

}  // namespace

struct Emitter::Impl {
    yaml_emitter_t emitter{};
    std::string out;

    explicit Impl(const EmitterSettings& settings) {
        if (yaml_emitter_initialize(&emitter) == 0) throw std::bad_alloc();
        // libyaml keeps the address of out, so an Impl must stay where it was built. Emitter holds
        // it by pointer, which lets an Emitter be moved without moving the string.
        yaml_emitter_set_output(&emitter, &WriteToString, &out);
        yaml_emitter_set_encoding(&emitter, YAML_UTF8_ENCODING);
        yaml_emitter_set_indent(&emitter, settings.indent);
        yaml_emitter_set_width(&emitter, settings.width);
        yaml_emitter_set_unicode(&emitter, settings.unicode ? 1 : 0);
        yaml_emitter_set_canonical(&emitter, settings.canonical ? 1 : 0);
        yaml_emitter_set_break(&emitter, YAML_LN_BREAK);
    }
    ~Impl() { yaml_emitter_delete(&emitter); }

    // yaml_emitter_emit takes the event over, whether it succeeds or not.
    void Emit(yaml_event_t& event, int made) {
        // The event is initialized while the caller's arguments are evaluated, so by now it is
        // filled in or made is 0.
        if (made == 0) throw std::bad_alloc();
        // libyaml holds some events back to look ahead, so an event out of order may be reported
        // only by a later call.
        if (yaml_emitter_emit(&emitter, &event) == 0) {
            if (emitter.error == YAML_MEMORY_ERROR) throw std::bad_alloc();
            throw std::logic_error(emitter.problem == nullptr ? "the YAML emitter failed" : emitter.problem);
        }
    }
};

Emitter::Emitter(const EmitterSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
Emitter::~Emitter() = default;
// A moved-from Emitter has no Impl and may only be destroyed or assigned to.
Emitter::Emitter(Emitter&&) noexcept = default;
Emitter& Emitter::operator=(Emitter&&) noexcept = default;

void Emitter::StreamStart() {
    yaml_event_t event;
    impl_->Emit(event, yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING));
}

void Emitter::StreamEnd() {
    yaml_event_t event;
    impl_->Emit(event, yaml_stream_end_event_initialize(&event));
}

void Emitter::DocumentStart(bool implicit) {
    yaml_event_t event;
    // The three nulls mean no version directive and no tag directives.
    impl_->Emit(event, yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, implicit ? 1 : 0));
}

void Emitter::DocumentEnd(bool implicit) {
    yaml_event_t event;
    impl_->Emit(event, yaml_document_end_event_initialize(&event, implicit ? 1 : 0));
}

void Emitter::MappingStart(bool flow, std::string_view anchor, std::string_view tag) {
    CText a(anchor), t(tag);
    yaml_event_t event;
    // The flag after the tag says whether it may be left out. It is 0 when a tag was given, so
    // that the tag is written.
    impl_->Emit(event, yaml_mapping_start_event_initialize(&event, a.Get(), t.Get(), t.present ? 0 : 1,
                                                           flow ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE));
}

void Emitter::MappingEnd() {
    yaml_event_t event;
    impl_->Emit(event, yaml_mapping_end_event_initialize(&event));
}

void Emitter::SequenceStart(bool flow, std::string_view anchor, std::string_view tag) {
    CText a(anchor), t(tag);
    yaml_event_t event;
    impl_->Emit(event, yaml_sequence_start_event_initialize(&event, a.Get(), t.Get(), t.present ? 0 : 1,
                                                            flow ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE));
}

void Emitter::SequenceEnd() {
    yaml_event_t event;
    impl_->Emit(event, yaml_sequence_end_event_initialize(&event));
}

void Emitter::Scalar(std::string_view value, std::optional<ScalarStyle> style, std::string_view tag,
                     std::string_view anchor) {
    CText a(anchor), t(tag);
    std::string v(value);
    yaml_event_t event;
    // Used for both the plain and the quoted form: without a tag, libyaml needs leave to omit it,
    // and with one it must not.
    int implicit = t.present ? 0 : 1;
    // The value is passed with its length and not through CText, because an empty scalar is a real
    // value and must not become null.
    impl_->Emit(event, yaml_scalar_event_initialize(&event, a.Get(), t.Get(), reinterpret_cast<yaml_char_t*>(v.data()),
                                                    static_cast<int>(v.size()), implicit, implicit, StyleOf(style)));
}

void Emitter::Alias(std::string_view anchor) {
    // CText would turn an empty name into null, which libyaml doesn't take for an alias.
    if (anchor.empty()) throw std::logic_error("an alias needs the name of its anchor");
    CText a(anchor);
    yaml_event_t event;
    impl_->Emit(event, yaml_alias_event_initialize(&event, a.Get()));
}

const std::string& Emitter::Text() {
    // Moves what libyaml has buffered into out. The reference returned is to the live string,
    // which grows with later events.
    yaml_emitter_flush(&impl_->emitter);
    return impl_->out;
}

}  // namespace duvran::yaml
