#pragma once
// The viewers of the host program, standing in for the system's certificate
// and CRL dialogs (CryptUIDlgViewCertificate, the shell's CRL view). The host
// (the desktop program) installs them once; the certificate library calls
// them when a server is asked to show a certificate or a CRL. Kept once per
// process (in orv_platform_crypt_process): every in-process server carries
// its own copy of this module and must reach the host's viewer.
//
// Both take the DER encoding, so that no object crosses from one copy of
// this module to another. A viewer is called on the caller's thread and is
// modal; an empty one means the process has none.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::crypt {

using CertificateViewer = std::function<void(const std::vector<std::uint8_t>& der, const std::string& title)>;
using CrlViewer = std::function<void(const std::vector<std::uint8_t>& der)>;

// Install (empty: remove) and read back the process's viewers.
void setCertificateViewer(CertificateViewer viewer);
CertificateViewer certificateViewer();
void setCrlViewer(CrlViewer viewer);
CrlViewer crlViewer();

}  // namespace orv::crypt
