// The certificate and authority records and their stored documents, checked against the rules all
// bindings share (see BoundTypes.h), with the arrays of them that replies carry. PlatformAuthorityView
// is on the core's list, which checks it.
#include "contracts/BoundTypes.h"

#include "contracts/api/CertificateAuthorities.h"
#include "contracts/api/CertificateList.h"
#include "contracts/api/CertificateSettings.h"
#include "contracts/api/CertificateSpecs.h"
#include "contracts/api/DnsConnection.h"
#include "contracts/api/Document.h"
#include "contracts/api/HubAddresses.h"
#include "contracts/api/PlatformAuthority.h"

// clang-format off
DUVRAN_BOUND_TYPES(Certificates,
    // ACME accounts and customer authorities.
    AcmeAccountSpec, ExternalAccountBinding, CustomerAuthority, CustomerAuthorityRequest, CustomerAuthorityView,
    // DNS connections.
    DnsConnection, DnsConnectionRequest, DnsConnectionWrite, DnsConnectionResult, AzureDnsSettings,
    AzureDnsSettingsWrite, AzureSignIn, Rfc2136Settings, DnsLedgerEntry,
    // Certificate settings and uploads.
    CertificateSettings, CertificateSettingsWrite, UploadedCertificate, CertificateUpload,
    ClientCertificateAuthority, PlatformAuthoritySettings,
    // The certificate list.
    CertificateList, ManagedCertificate, HostnameCertificateState, DnsConnectionRemovePlan, AffectedCertificate,
    // Stored certificate specs.
    ServerCertificateSpec, SiteCertificateSpec, ClientCertificateSpec, AuthorityFault, CertificateClaim,
    // The platform authority and the hub's addresses.
    PlatformAuthoritySpec, PlatformAuthorityIssuedCertificate, PlatformAuthorityRevokedCertificate,
    HubAddressStatus, HubAddressNode, HubCertificateSpec, HubNameCertificate,
    // The stored documents.
    Document<AcmeAccountSpec>, Document<ClientCertificateSpec>, Document<HubCertificateSpec>,
    Document<PlatformAuthoritySpec>, Document<ServerCertificateSpec>, Document<SiteCertificateSpec>)
// clang-format on

// clang-format off
DUVRAN_BOUND_ARRAYS(Certificates,
    AffectedCertificate, ClientCertificateAuthority, CustomerAuthority, CustomerAuthorityView, DnsConnection,
    DnsConnectionWrite, DnsLedgerEntry, HostnameCertificateState, HubAddressNode, HubAddressStatus,
    HubNameCertificate, ManagedCertificate, PlatformAuthorityIssuedCertificate,
    PlatformAuthorityRevokedCertificate, UploadedCertificate)
// clang-format on
