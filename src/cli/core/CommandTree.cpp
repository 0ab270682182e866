#include "cli/core/CommandTree.h"

#include "cli/commands/ActivityCommands.h"
#include "cli/commands/AgentCommands.h"
#include "cli/commands/ApiCommands.h"
#include "cli/commands/CertificateCommands.h"
#include "cli/commands/DeadLetterCommands.h"
#include "cli/commands/DiagnosticCommands.h"
#include "cli/commands/EnvironmentCommands.h"
#include "cli/commands/EventCommands.h"
#include "cli/commands/ForwardingCommands.h"
#include "cli/commands/GatewayCommands.h"
#include "cli/commands/Groups.h"
#include "cli/commands/LoginCommands.h"
#include "cli/commands/MetricCommands.h"
#include "cli/commands/NoticeCommands.h"
#include "cli/commands/PlatformAuthorityCommands.h"
#include "cli/commands/PlatformSecretCommands.h"
#include "cli/commands/ProblemCommands.h"
#include "cli/commands/ProjectCommands.h"
#include "cli/commands/ReaderCommands.h"
#include "cli/commands/RecordCommands.h"
#include "cli/commands/RenameCommands.h"
#include "cli/commands/SearchCommands.h"
#include "cli/commands/SecretCommands.h"
#include "cli/commands/TraceCommands.h"
#include "cli/commands/UserCommands.h"
#include "cli/commands/Verb.h"
#include "cli/commands/VersionCommands.h"
#include "cli/core/RootHelp.h"
#include "cli/delivery/DeliveryCommands.h"
#include "cli/delivery/DeploymentCommands.h"

namespace duvran::cli {

namespace {

std::shared_ptr<cmdline::OptionBase> HelpOption(CommonOptions& common) {
    auto help = std::make_shared<cmdline::Option<bool>>("--help", "Show help and usage information");
    help->AddAlias("-h");
    help->AddAlias("/h");
    help->AddAlias("-?");
    help->AddAlias("/?");
    help->SetArity(cmdline::kZero);
    help->SetRecursive(true);
    help->SetAction(std::make_shared<RootHelp>(common));
    return help;
}

}  // namespace

BuiltTree CommandTree::Build() {
    auto options = std::make_shared<TreeOptions>();
    auto root = Verb::Named("duvran", "The command line of the Duvran integration platform.");

    root->Add(HelpOption(options->Common));
    for (auto& option : options->Common.Recursive()) root->Add(std::move(option));
    auto version = Verb::Flag("--version", "Print the CLI and server versions.");
    version->SetArity(cmdline::kZero);
    root->Add(std::move(version));

    const auto groups = Groups::Build();
    auto versionCommand = VersionCommands::Version(*options);

    LoginCommands::AddTo(*options, *root);
    ProjectCommands::AddTo(*options, *root, groups);
    EnvironmentCommands::AddTo(*options, *root, groups);
    DeliveryCommands::AddTo(*options, *root, groups, *versionCommand);
    DeploymentCommands::AddTo(*options, *root, groups);
    SecretCommands::AddTo(*options, *root, groups);
    EventCommands::AddTo(*options, *root, groups);
    DeadLetterCommands::AddTo(*options, *root);
    ReaderCommands::AddTo(*options, *root, groups);
    ApiCommands::AddTo(*options, *root, groups);
    GatewayCommands::AddTo(*options, *root, groups);
    CertificateCommands::AddTo(*options, *root, groups);
    AgentCommands::AddTo(*options, *root, groups);
    UserCommands::AddTo(*options, *root, groups);
    DiagnosticCommands::AddTo(*options, *root, groups, PlatformSecretCommands::Group(*options));
    ForwardingCommands::AddTo(*options, *root, groups);
    NoticeCommands::AddTo(*options, *root, groups);
    PlatformAuthorityCommands::AddTo(*options, *root);
    ProblemCommands::AddTo(*options, *root);
    MetricCommands::AddTo(*options, *root);
    TraceCommands::AddTo(*options, *root);
    ActivityCommands::AddTo(*options, *root);
    SearchCommands::AddTo(*options, *root);
    RenameCommands::AddTo(*options, *root);
    RecordCommands::AddTo(*options, groups);

    root->Add(std::move(versionCommand));
    Groups::AddTo(groups, *root);
    return {std::move(root), std::move(options)};
}

}  // namespace duvran::cli
