/*
 * Follows one YAML document through the loader's events with a stack of open collections, so that
 * an alias can be judged by where it stands. StartDocument must come first, or the frames and kind
 * of the document before would linger.
 */
#include "contracts/collector/CollectorAliasScope.h"

namespace duvran::contracts {

void CollectorAliasScope::StartDocument() {
    frames_.clear();
    kind_.reset();
}

int CollectorAliasScope::Next() const { return frames_.empty() ? kTop : frames_.back().Next(); }

void CollectorAliasScope::Complete(std::optional<std::string_view> value) {
    if (!frames_.empty()) frames_.back().Complete(value);
}

void CollectorAliasScope::StartCollection(bool mapping) {
    CollectorPlaceFrame frame;
    frame.place = Next();
    frame.isMapping = mapping;
    frames_.push_back(std::move(frame));
}

void CollectorAliasScope::EndCollection() {
    if (!frames_.empty()) frames_.pop_back();
    Complete(std::nullopt);
}

void CollectorAliasScope::Scalar(std::string_view value) {
    if (frames_.size() == 1) {
        const CollectorPlaceFrame& top = frames_.back();
        if (top.isMapping && top.place == kTop && !top.awaitingKey && top.key == "kind") kind_ = std::string(value);
    }
    Complete(value);
}

bool CollectorAliasScope::AcceptAlias() {
    // Complete reports the alias to the frame as a finished item, so its place must be asked
    // first.
    int place = Next();
    Complete(std::nullopt);
    return place == kInside;
}

}  // namespace duvran::contracts
