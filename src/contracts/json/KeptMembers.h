// Which of a JSON container's members or elements a walk keeps, and the container rebuilt without the
// others: nothing is held until the first one goes, and the container is rebuilt once, so that
// removing several stays linear.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::contracts {

class KeptMembers {
  public:
    explicit KeptMembers(std::size_t count) : count_(count) {}

    void Drop(std::size_t at) {
        if (kept_.empty()) kept_.assign(count_, true);
        kept_[at] = false;
    }
    bool Drops() const { return !kept_.empty(); }

    // The container less what was dropped, its order kept; nothing changes when nothing was.
    void Apply(json::Value::Object& object) const {
        if (!Drops()) return;
        json::Value::Object rebuilt;
        rebuilt.Reserve(object.size());
        std::size_t at = 0;
        for (auto& [name, member] : object) {
            if (kept_[at++]) rebuilt.Append(std::move(name), std::move(member));
        }
        object = std::move(rebuilt);
    }
    void Apply(json::Value::Array& array) const {
        if (!Drops()) return;
        std::size_t at = 0;
        std::erase_if(array, [&](const json::Value&) { return !kept_[at++]; });
    }

  private:
    std::size_t count_;
    std::vector<bool> kept_;
};

}  // namespace duvran::contracts
