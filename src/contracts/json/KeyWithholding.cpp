#include "contracts/json/KeyWithholding.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "contracts/json/KeptMembers.h"
#include "platform/json/JsonError.h"

namespace duvran::contracts {

namespace {

// The more of the two: a value that goes whole is withheld whatever else was.
Withheld MoreWithheld(Withheld a, Withheld b) {
    return std::max(a, b);
}

const json::Value* MemberAt(const json::Value& element, const std::vector<std::string>& path) {
    const json::Value* at = &element;
    for (const std::string& name : path) {
        if (!at->IsObject()) return nullptr;
        at = at->AsObject().Find(name);
        if (at == nullptr) return nullptr;
    }
    return at;
}

// The steps that the runs of a list's columns took for the texts of the element being walked, each
// by the text it took, in the order of the texts' places: the walk withholds them with the record's
// own, finding each in a number of looks that grows with the log of their count.
using Taken = std::vector<std::pair<const json::Value*, KeyRun::Step>>;

const KeyRun::Step* TakenFor(const Taken* taken, const json::Value& text) {
    if (taken == nullptr || taken->empty()) return nullptr;
    const auto found = std::lower_bound(
        taken->begin(), taken->end(), &text,
        [](const auto& each, const json::Value* at) { return std::less<>{}(each.first, at); });
    return found != taken->end() && found->first == &text ? &found->second : nullptr;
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

    // A text at its step of the sequences it stands in, which found its own keys too.
    Withheld Text(json::Value& text, const KeyRun::Step& step) const {
        if (step.keys.empty() || (!step.runs && !ownKeys)) return Withheld::Nothing;
        if (how == KeyWithholding::Remove) return Withheld::Whole;
        text = json::Value::String(KeyRun::Shown(text.AsString(), step));
        return Withheld::Some;
    }

    // The texts of the element in the columns that earlier elements of its list left open, each
    // read before anything of the element is withheld.
    static void Continue(const json::Value& element, KeyStream::Runs& runs, Taken& taken) {
        for (KeyStream::Column& column : runs.columns) {
            const json::Value* member = MemberAt(element, column.path);
            if (member == nullptr || !member->IsString()) {
                column.run.Pass();
                continue;
            }
            // Taken whatever it holds: the column covers its member, which opens no column again.
            taken.emplace_back(member, column.run.Next(member->AsString()));
        }
        std::erase_if(runs.columns, [](const KeyStream::Column& column) { return !column.run.Open(); });
        runs.begun = static_cast<std::size_t>(
            std::count_if(runs.columns.begin(), runs.columns.end(),
                          [](const KeyStream::Column& column) { return column.run.Begun(); }));
        std::sort(taken.begin(), taken.end(),
                  [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); });
    }

    // `texts` is the run of the list the element stands in, or of the outermost of lists of lists.
    Withheld Element(json::Value& element, KeyStream::Runs& runs, KeyRun& texts) const {
        Taken taken;
        if (!runs.columns.empty()) Continue(element, runs, taken);
        if (element.IsString()) return Text(element, texts.Next(element.AsString()));
        if (element.IsArray()) return Array(element.AsArray(), &texts);
        texts.Pass();
        std::vector<std::string_view> path;
        return Walk(element, &runs, path, &taken);
    }

    Withheld Array(json::Value::Array& array, KeyRun* outer) const {
        KeyStream::Runs inner(KeyRun::kWholeList);
        KeyRun& texts = outer != nullptr ? *outer : inner.texts;
        KeptMembers kept(array.size());
        Withheld done = Withheld::Nothing;
        std::size_t at = 0;
        for (json::Value& element : array) {
            const Withheld each = Element(element, inner, texts);
            if (each == Withheld::Whole) kept.Drop(at);
            done = MoreWithheld(done, each);
            ++at;
        }
        kept.Apply(array);
        return done == Withheld::Nothing ? done : Withheld::Some;
    }

    // A text member of a record, at `path` in the element of a list whose runs are `runs` (none
    // outside lists): one text of the record's members, of its column, and of what the column's run
    // took for it.
    Withheld Member(json::Value& text, KeyRun& members, KeyStream::Runs* runs,
                    const std::vector<std::string_view>& path, const Taken* taken) const {
        const std::string_view held = text.AsString();
        const bool mayBegin = MayBeginKey(held);
        KeyRun::Step step = members.Next(held, mayBegin);
        const KeyRun::Step* column = TakenFor(taken, text);
        if (column != nullptr) step.Merge(*column);
        if (runs != nullptr && column == nullptr && mayBegin) {
            KeyRun run(runs->bound);
            step.Merge(run.Next(held, true));
            if (run.Open()) {
                // Every later element is held against each open run, so a reply that begins keys
                // under ever new members and ends none would cost the square of its rows.
                if (run.Begun() && runs->begun++ >= KeyStream::kMostOpenRuns)
                    throw json::JsonError(std::string(KeyStream::kTooManyOpenRuns),
                                          json::JsonError::PathInMessage::Omitted);
                runs->columns.push_back({{path.begin(), path.end()}, std::move(run)});
            }
        }
        return Text(text, step);
    }

    // `runs` are those of the list whose element holds the value at `path` (none outside lists).
    Withheld Walk(json::Value& value, KeyStream::Runs* runs, std::vector<std::string_view>& path,
                  const Taken* taken) const {
        if (value.IsString()) return ownKeys ? OwnKeys(value) : Withheld::Nothing;
        if (value.IsArray()) return Array(value.AsArray(), nullptr);
        if (!value.IsObject()) return Withheld::Nothing;
        auto& object = value.AsObject();
        KeptMembers kept(object.size());
        KeyRun members;
        Withheld done = Withheld::Nothing;
        std::size_t at = 0;
        for (auto& [name, member] : object) {
            const std::string_view named = name;
            Withheld each = Withheld::Nothing;
            if (ownKeys && HoldsPrivateKey(named)) {
                each = Withheld::Whole;
                members.Pass();
            } else {
                path.push_back(named);
                if (member.IsString()) {
                    each = Member(member, members, runs, path, taken);
                } else {
                    members.Pass();
                    each = Walk(member, runs, path, taken);
                }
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
    return KeyWalker{how, true}.Walk(value, nullptr, path, nullptr);
}

Withheld WithholdKeyRuns(json::Value& value, KeyWithholding how) {
    std::vector<std::string_view> path;
    return KeyWalker{how, false}.Walk(value, nullptr, path, nullptr);
}

Withheld KeyStream::Next(json::Value& line) {
    return KeyWalker{how_, !runsOnly_}.Element(line, runs_, runs_.texts);
}

bool KeyStream::Open() const {
    return runs_.texts.Open() || !runs_.columns.empty();
}

}  // namespace duvran::contracts
