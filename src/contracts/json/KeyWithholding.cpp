#include "contracts/json/KeyWithholding.h"

#include <algorithm>
#include <string_view>

namespace duvran::contracts {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";

// The more of the two: a value that goes whole is withheld whatever else was.
Withheld Either(Withheld a, Withheld b) {
    return std::max(a, b);
}

// Which of a container's members or elements stay: nothing is held until the first one goes, and the
// container is rebuilt once, so that removing several stays linear.
class Kept {
  public:
    explicit Kept(std::size_t count) : count_(count) {}
    void Drop(std::size_t at) {
        if (kept_.empty()) kept_.assign(count_, true);
        kept_[at] = false;
    }
    bool Drops() const { return !kept_.empty(); }

    void Apply(json::Value::Object& object) const {
        json::Value::Object rebuilt;
        rebuilt.Reserve(object.size());
        std::size_t at = 0;
        for (auto& [name, member] : object) {
            if (kept_[at++]) rebuilt.Append(std::move(name), std::move(member));
        }
        object = std::move(rebuilt);
    }
    void Apply(json::Value::Array& array) const {
        std::size_t at = 0;
        std::erase_if(array, [&](const json::Value&) { return !kept_[at++]; });
    }

  private:
    std::size_t count_;
    std::vector<bool> kept_;
};

// The member at `path` of an element, with the object that holds it.
struct Placed {
    json::Value::Object* holder = nullptr;
    json::Value* member = nullptr;
};

Placed At(json::Value& element, const std::vector<std::string>& path) {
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

struct Walker {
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
            const Placed placed = At(element, column.path);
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
        if (element.IsString()) return Either(done, Text(element, runs.texts.Next(element.AsString())));
        runs.texts.Pass();
        std::vector<std::string_view> path;
        return Either(done, Walk(element, &runs, path));
    }

    // `runs` are those of the list whose element holds the value at `path` (none outside lists).
    Withheld Walk(json::Value& value, KeyStream::Runs* runs, std::vector<std::string_view>& path) const {
        if (value.IsString()) {
            const std::string_view text = value.AsString();
            if (text.find(kBegin) == std::string_view::npos) return Withheld::Nothing;
            if (runs != nullptr && !path.empty()) {
                if (const auto begins = UnendedKey(text)) {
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
            Kept kept(array.size());
            Withheld done = Withheld::Nothing;
            std::size_t at = 0;
            for (json::Value& element : array) {
                const Withheld each = Element(element, inner);
                if (each == Withheld::Whole) kept.Drop(at);
                done = Either(done, each);
                ++at;
            }
            if (kept.Drops()) kept.Apply(array);
            return done == Withheld::Nothing ? done : Withheld::Some;
        }
        if (!value.IsObject()) return Withheld::Nothing;
        auto& object = value.AsObject();
        Kept kept(object.size());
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
            done = Either(done, each);
            ++at;
        }
        if (kept.Drops()) kept.Apply(object);
        return done == Withheld::Nothing ? done : Withheld::Some;
    }
};

}  // namespace

Withheld WithholdKeys(json::Value& value, KeyWithholding how) {
    std::vector<std::string_view> path;
    return Walker{how, true}.Walk(value, nullptr, path);
}

Withheld WithholdKeyRuns(json::Value& value, KeyWithholding how) {
    std::vector<std::string_view> path;
    return Walker{how, false}.Walk(value, nullptr, path);
}

Withheld KeyStream::Next(json::Value& line) {
    return Walker{how_, !runsOnly_}.Element(line, runs_);
}

bool KeyStream::Open() const {
    return runs_.texts.Open() || !runs_.columns.empty();
}

}  // namespace duvran::contracts
