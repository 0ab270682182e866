// The access records (users, members, who-am-I, sign-in, keys, roles, providers and mappings) with
// their stored documents and pages, checked against the rules all bindings share (see BoundTypes.h),
// with the arrays of them that replies carry.
#include "contracts/BoundTypes.h"

#include "contracts/api/ApiKeys.h"
#include "contracts/api/BreakGlassWindow.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Document.h"
#include "contracts/api/HubKeys.h"
#include "contracts/api/Members.h"
#include "contracts/api/Page.h"
#include "contracts/api/Passwords.h"
#include "contracts/api/Providers.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/Roles.h"
#include "contracts/api/SignIn.h"
#include "contracts/api/UserEmail.h"
#include "contracts/api/Users.h"
#include "contracts/api/WhoAmI.h"

// clang-format off
DUVRAN_BOUND_TYPES(Access,
    // Users, their rows, claims and e-mails, and the caller.
    UserSpec, ExternalLogin, UserRow, UserWrite, UserEdit, UserEmail, UserClaims, UserClaimValue, WhoAmI,
    SessionView, BreakGlassWindow,
    // Members, roles, providers and mappings.
    MemberSpec, MemberWrite, RoleSpec, ProviderSpec, MappingSpec, MappingWrite, MappedGrant,
    // Keys.
    ApiKeySpec, ApiKeyWrite, MintedApiKey, SigningKeySpec, ConsumerNameKeySpec,
    // The command line's sign-in through the browser.
    CliLoginStart, CliLoginStarted, CliLoginRedeem, CliLoginDetails, CliLoginApproved,
    // The hub's own sign-in pages and passwords.
    SignInOptions, SignInProvider, PasswordSignIn, TotpSignIn, SignInResult, SessionCheck, PasswordSet,
    PasswordLinkTest, PasswordResetLink,
    // The stored documents, their pages and the rename of a role.
    Document<UserSpec>, Document<MemberSpec>, Document<RoleSpec>, Document<ProviderSpec>, Document<MappingSpec>,
    Document<ApiKeySpec>, Document<SigningKeySpec>, Document<ConsumerNameKeySpec>, Page<UserRow>,
    Page<Document<MemberSpec>>, Page<Document<RoleSpec>>, Page<Document<ProviderSpec>>,
    Page<Document<MappingSpec>>, Page<Document<ApiKeySpec>>, Renamed<RoleSpec>)
// clang-format on

DUVRAN_BOUND_ARRAYS(Access, ExternalLogin, MappedGrant, SignInProvider, UserClaims, UserClaimValue, UserEmail,
                    Document<RoleSpec>)
