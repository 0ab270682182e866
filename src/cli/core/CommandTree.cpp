/*
 * Assembles the tree that a command line is parsed against. Build makes the shared options first,
 * since nearly everything after them is handed a reference to them, then fills the root with
 * options and commands area by area. Groups are built up front, passed to the areas that take
 * them, and attached to the root at the end. The root and the options leave together, as the
 * commands go on using both the options and the shell.
 */
#include "cli/core/CommandTree.h"

#include "cli/access/MemberCommands.h"
#include "cli/access/RoleCommands.h"
#include "cli/access/UserCommands.h"
#include "cli/administration/CertificateCommands.h"
#include "cli/administration/DiagnosticCommands.h"
#include "cli/administration/ForwardingCommands.h"
#include "cli/administration/NoticeCommands.h"
#include "cli/administration/PlatformAuthorityCommands.h"
#include "cli/administration/PlatformSecretCommands.h"
#include "cli/agents/AgentCommands.h"
#include "cli/apis/ApiCommands.h"
#include "cli/apis/GatewayCommands.h"
#include "cli/configuration/EnvironmentCommands.h"
#include "cli/configuration/ProjectCommands.h"
#include "cli/configuration/SecretCommands.h"
#include "cli/core/IdentityCommands.h"
#include "cli/core/RootHelp.h"
#include "cli/deploy/DeploymentCommands.h"
#include "cli/develop/DeliveryCommands.h"
#include "cli/events/DeadLetterCommands.h"
#include "cli/events/EventCommands.h"
#include "cli/events/ReaderCommands.h"
#include "cli/kit/Groups.h"
#include "cli/options/Verb.h"
#include "cli/start/LoginCommands.h"
#include "cli/start/RecordCommands.h"
#include "cli/start/RenameCommands.h"
#include "cli/start/SearchCommands.h"
#include "cli/start/VersionCommands.h"
#include "cli/telemetry/ActivityCommands.h"
#include "cli/telemetry/MetricCommands.h"
#include "cli/telemetry/ProblemCommands.h"
#include "cli/telemetry/TraceCommands.h"

namespace duvran::cli {

namespace {

// Makes the help option with its own action, so asking for help runs RootHelp. It must be given
// the options object that the tree keeps, as the help reads it later.
std::shared_ptr<cmdline::OptionBase> HelpOption(CommonOptions& common) {
    auto help = std::make_shared<cmdline::Option<bool>>("--help", "Show help and usage information");
    help->AddAlias("-h");
    help->AddAlias("/h");
    help->AddAlias("-?");
    help->AddAlias("/?");
    // It takes no value, so a word after --help isn't read as its argument.
    help->SetArity(cmdline::kZero);
    help->SetRecursive(true);
    help->SetAction(std::make_shared<RootHelp>(common));
    return help;
}

}  // namespace

BuiltTree CommandTree::Build(Shell& shell) {
    // Held by shared pointer so that the object stays at one address: the references handed out
    // below remain good when the pointer is moved into the result.
    auto options = std::make_shared<TreeOptions>();
    auto root = Verb::Named("duvran", "The command line of the Duvran integration platform.");

    root->Add(HelpOption(options->Common));
    for (auto& option : options->Common.Recursive()) root->Add(std::move(option));
    auto version = Verb::Flag("--version", "Print the CLI and server versions.");
    version->SetArity(cmdline::kZero);
    // The option carries an action of its own, separate from the version command built below.
    version->SetAction(VersionCommands::RootAction(*options, shell));
    root->Add(std::move(version));

    // One set of groups serves all the calls below that take it, so commands from different areas
    // can meet in the same group.
    const auto groups = Groups::Build();
    // Built this early because DeliveryCommands needs a reference to it, but added to the root
    // near the end. Moving it into the root before that call would leave a null pointer to
    // dereference.
    auto versionCommand = VersionCommands::Version(*options, shell);

    LoginCommands::AddTo(*options, *root, shell);
    // Completion builds a whole tree of its own, so it is added by the tree rather than a group.
    root->Add(IdentityCommands::Completion(shell));
    ProjectCommands::AddTo(*options, *root, groups, shell);
    root->Add(MemberCommands::Group(*options, groups, shell));
    root->Add(RoleCommands::Group(*options, groups, shell));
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
    // The platform secret group is handed to DiagnosticCommands instead of being added to the root
    // here.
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
    // Unlike its neighbours, this call gets the groups but not the root.
    RecordCommands::AddTo(*options, groups, shell);

    root->Add(std::move(versionCommand));
    Groups::AddTo(groups, *root);
    // Moves the two pointers, not what they point to.
    return {std::move(root), std::move(options)};
}

}  // namespace duvran::cli
