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
#include "cli/commands/VersionCommands.h"
#include "cli/core/IdentityCommands.h"
#include "cli/core/RootHelp.h"
#include "cli/delivery/DeliveryCommands.h"
#include "cli/delivery/DeploymentCommands.h"
#include "cli/options/Verb.h"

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

BuiltTree CommandTree::Build(Shell& shell) {
    auto options = std::make_shared<TreeOptions>();
    auto root = Verb::Named("duvran", "The command line of the Duvran integration platform.");

    root->Add(HelpOption(options->Common));
    for (auto& option : options->Common.Recursive()) root->Add(std::move(option));
    auto version = Verb::Flag("--version", "Print the CLI and server versions.");
    version->SetArity(cmdline::kZero);
    version->SetAction(VersionCommands::RootAction(*options, shell));
    root->Add(std::move(version));

    const auto groups = Groups::Build();
    auto versionCommand = VersionCommands::Version(*options, shell);

    LoginCommands::AddTo(*options, *root, shell);
    // Completion builds a whole tree of its own, so it is added by the tree rather than a group.
    root->Add(IdentityCommands::Completion(shell));
    ProjectCommands::AddTo(*options, *root, groups, shell);
    EnvironmentCommands::AddTo(*options, *root, groups, shell);
    DeliveryCommands::AddTo(*options, *root, groups, *versionCommand, shell);
    DeploymentCommands::AddTo(*options, *root, groups, shell);
    SecretCommands::AddTo(*options, *root, groups, shell);
    EventCommands::AddTo(*options, *root, groups, shell);
    DeadLetterCommands::AddTo(*options, *root, shell);
    ReaderCommands::AddTo(*options, *root, groups, shell);
    ApiCommands::AddTo(*options, *root, groups, shell);
    GatewayCommands::AddTo(*options, *root, groups, shell);
    CertificateCommands::AddTo(*options, *root, groups, shell);
    AgentCommands::AddTo(*options, *root, groups, shell);
    UserCommands::AddTo(*options, *root, groups, shell);
    DiagnosticCommands::AddTo(*options, *root, groups, PlatformSecretCommands::Group(*options, shell), shell);
    ForwardingCommands::AddTo(*options, *root, groups, shell);
    NoticeCommands::AddTo(*options, *root, groups, shell);
    PlatformAuthorityCommands::AddTo(*options, *root, shell);
    ProblemCommands::AddTo(*options, *root, shell);
    MetricCommands::AddTo(*options, *root, shell);
    TraceCommands::AddTo(*options, *root, shell);
    ActivityCommands::AddTo(*options, *root, shell);
    SearchCommands::AddTo(*options, *root, shell);
    RenameCommands::AddTo(*options, *root, shell);
    RecordCommands::AddTo(*options, groups, shell);

    root->Add(std::move(versionCommand));
    Groups::AddTo(groups, *root);
    return {std::move(root), std::move(options)};
}

}  // namespace duvran::cli
