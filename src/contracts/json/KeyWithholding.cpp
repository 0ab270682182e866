#include "contracts/json/KeyWithholding.h"

#include <algorithm>
#include <string_view>

#include "contracts/json/KeptMembers.h"
#include "platform/json/JsonError.h"

namespace duvran::contracts {

namespace {

// The more of the two: a value that goes whole is withheld whatever else was.
Withheld MoreWithheld(Withheld a, Withheld b) {
    return std::max(a, b);
}

// The member at `path` of an element, with the object that holds it.
struct PlacedText {
    json::Value::Object* holder = nullptr;
    json::Value* member = nullptr;
};

PlacedText MemberAt(json::Value& element, const std::vector<std::string>& path) {
    json::Value* at = &element;
    json::Value::Object* holder = nullptr;
    for (const std::string& name : path) {
        if (!at->IsObject()) return {};
        holder = &at->AsObject();
        at = holder->Find(name);
        if (at == nullptr) return {};
    }
    return {holder, at};
}

struct KeyWalker {
    KeyWithholding how;
    // Whether a text that holds a key itself is withheld too, not only the texts of a key's run.
    bool ownKeys;

    Withheld OwnKeys(json::Value& text) const {
        const std::string_view held = text.AsString();
        if (how == KeyWithholding::Remove) return HoldsPrivateKey(held) ? Withheld::Whole : Withheld::Nothing;
        if (!FindKeyToWithhold(held)) return Withheld::Nothing;
        text = json::Value::String(WithholdKeysIn(held));
        return Withheld::Some;
    }

    // A text at its step of a run.
    Withheld Text(json::Value& text, KeyRun::Step step) const {
        if (step.place == KeyRun::Place::Outside) return ownKeys ? OwnKeys(text) : Withheld::Nothing;
        if (how == KeyWithholding::Remove) return Withheld::Whole;
        text = json::Value::String(KeyRun::Shown(text.AsString(), step));
        return Withheld::Some;
    }

    // The texts of the element that lie in runs of its list begun by earlier elements.
    Withheld Continue(json::Value& element, KeyStream::Runs& runs) const {
        Withheld done = Withheld::Nothing;
        for (KeyStream::Column& column : runs.columns) {
            const PlacedText placed = MemberAt(element, column.path);
            if (placed.member == nullptr || !placed.member->IsString()) {
                column.run.Pass();
                continue;
            }
            const KeyRun::Step step = column.run.Next(placed.member->AsString());
            if (Text(*placed.member, step) == Withheld::Whole) placed.holder->Remove(column.path.back());
            done = Withheld::Some;
        }
        std::erase_if(runs.columns, [](const KeyStream::Column& column) { return !column.run.Open(); });
        return done;
    }

    Withheld Element(json::Value& element, KeyStream::Runs& runs) const {
        Withheld done = runs.columns.empty() ? Withheld::Nothing : Continue(element, runs);
        if (element.IsString()) return MoreWithheld(done, Text(element, runs.texts.Next(element.AsString())));
        runs.texts.Pass();
        std::vector<std::string_view> path;
        return MoreWithheld(done, Walk(element, &runs, path));
    }

    // `runs` are those of the list whose element holds the value at `path` (none outside lists).
    Withheld Walk(json::Value& value, KeyStream::Runs* runs, std::vector<std::string_view>& path) const {
        if (value.IsString()) {
            const std::string_view text = value.AsString();
            if (text.find(kKeyBegins) == std::string_view::npos) return Withheld::Nothing;
            if (runs != nullptr && !path.empty()) {
                if (const auto begins = UnendedKey(text)) {
                    // Every later element is held against each open run, so a reply that begins keys
                    // under ever new members and ends none would cost the square of its rows.
                    if (runs->columns.size() >= KeyStream::kMostOpenRuns)
                        throw json::JsonError(std::string(KeyStream::kTooManyOpenRuns),
                                              json::JsonError::PathInMessage::Omitted);
                    KeyStream::Column column{{path.begin(), path.end()}, KeyRun(runs->bound)};
                    const KeyRun::Step step = column.run.Next(text);
                    runs->columns.push_back(std::move(column));
                    return Text(value, step);
                }
            }
            return ownKeys ? OwnKeys(value) : Withheld::Nothing;
        }
        if (value.IsArray()) {
            auto& array = value.AsArray();
            KeyStream::Runs inner(KeyRun::kWholeList);
            KeptMembers kept(array.size());
            Withheld done = Withheld::Nothing;
            std::size_t at = 0;
            for (json::Value& element : array) {
                const Withheld each = Element(element, inner);
                if (each == Withheld::Whole) kept.Drop(at);
                done = MoreWithheld(done, each);
                ++at;
            }
            kept.Apply(array);
            return done == Withheld::Nothing ? done : Withheld::Some;
        }
        if (!value.IsObject()) return Withheld::Nothing;
        auto& object = value.AsObject();
        KeptMembers kept(object.size());
        Withheld done = Withheld::Nothing;
        std::size_t at = 0;
        for (auto& [name, member] : object) {
            const std::string_view named = name;
            Withheld each = Withheld::Nothing;
            if (ownKeys && HoldsPrivateKey(named)) {
                each = Withheld::Whole;
            } else {
                path.push_back(named);
                each = Walk(member, runs, path);
                path.pop_back();
            }
            if (each == Withheld::Whole) kept.Drop(at);
            done = MoreWithheld(done, each);
            ++at;
        }
        kept.Apply(object);
        return done == Withheld::Nothing ? done : Withheld::Some;
    }
};

}  // namespace

Withheld WithholdKeys(json::Value& value, KeyWithholding how) {
    std::vector<std::string_view> path;
    return KeyWalker{how, true}.Walk(value, nullptr, path);
}

Withheld WithholdKeyRuns(json::Value& value, KeyWithholding how) {
    std::vector<std::string_view> path;
    return KeyWalker{how, false}.Walk(value, nullptr, path);
}

Withheld KeyStream::Next(json::Value& line) {
    return KeyWalker{how_, !runsOnly_}.Element(line, runs_);
}

bool KeyStream::Open() const {
    return runs_.texts.Open() || !runs_.columns.empty();
}

}  // namespace duvran::contracts
