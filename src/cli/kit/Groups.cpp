#include "cli/kit/Groups.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

Groups Groups::Build() {
    return Groups{
        Verb::Named("get", "List things of one kind."),
        Verb::Named("describe", "Read one thing in full."),
        Verb::Named("delete", "Remove one thing."),
        Verb::Named("create", "Create one thing, the same as <kind> create."),
    };
}

void Groups::AddTo(const Groups& groups, cmdline::Command& root) {
    root.Add(groups.Get);
    root.Add(groups.Describe);
    root.Add(groups.Delete);
    root.Add(groups.Create);
}

std::string Groups::ToString() const {
    const auto name = [](const std::shared_ptr<cmdline::Command>& command) {
        return command ? std::string(command->Name()) : std::string();
    };
    return "Groups { Get = " + name(Get) + ", Describe = " + name(Describe) + ", Delete = " + name(Delete) +
           ", Create = " + name(Create) + " }";
}

}  // namespace duvran::cli
