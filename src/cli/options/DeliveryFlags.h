// The option objects that the delivery, deployment and version commands share; each builder adds
// the ones it needs, so one object may sit on several commands and is read back by identity.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class DeliveryFlags {
  public:
    using Flag = cmdline::Option<bool>;
    using Text = cmdline::Option<std::string>;
    using Texts = cmdline::Option<std::vector<std::string>>;

    DeliveryFlags();
    DeliveryFlags(const DeliveryFlags&) = delete;
    DeliveryFlags& operator=(const DeliveryFlags&) = delete;

    const std::shared_ptr<Text> Kind;
    const std::shared_ptr<Text> InitKind;
    const std::shared_ptr<Flag> NoManifest;
    const std::shared_ptr<Flag> RefreshSchemas;
    const std::shared_ptr<Text> Bump;
    const std::shared_ptr<Text> PublishVersion;
    const std::shared_ptr<Text> Prune;
    const std::shared_ptr<Text> DiffPrune;
    const std::shared_ptr<Text> CamelVersion;
    const std::shared_ptr<Text> Note;
    const std::shared_ptr<Flag> Readme;
    const std::shared_ptr<Text> SourceFile;
    const std::shared_ptr<Text> FileVersion;
    const std::shared_ptr<Flag> Watch;
    const std::shared_ptr<Flag> NoLogs;
    const std::shared_ptr<Flag> Local;
    const std::shared_ptr<Flag> Reload;
    const std::shared_ptr<Flag> WithSecrets;
    const std::shared_ptr<Flag> Build;
    const std::shared_ptr<Text> BuildVersion;
    const std::shared_ptr<Text> Endpoint;
    const std::shared_ptr<Text> MessageBody;
    const std::shared_ptr<Texts> Headers;
    const std::shared_ptr<Text> Timeout;
    const std::shared_ptr<Text> InvokeAgent;
    const std::shared_ptr<Text> LogAgent;
    const std::shared_ptr<Text> RunVersion;
    const std::shared_ptr<Flag> Stopped;
    const std::shared_ptr<Texts> Set;
    const std::shared_ptr<Texts> Unset;
    const std::shared_ptr<Flag> Force;
    const std::shared_ptr<Flag> NoWait;
    const std::shared_ptr<Text> State;
    const std::shared_ptr<Flag> All;
    const std::shared_ptr<Text> From;
    const std::shared_ptr<Text> To;

    // "a, b or c": all but the last joined with ", ", then " or " and the last.
    static std::string KindWords(const std::vector<std::string_view>& words);
    // A --prune option (help name "name") whose single value must be a valid resource name.
    static std::shared_ptr<Text> PruneName(std::string description);
};

}  // namespace duvran::cli
