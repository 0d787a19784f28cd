#pragma once
// The rules of the ICP-Brasil policy checker, one function each. A rule that
// finds nothing gives no result; one that finds something gives its level
// and messages. Rules read the certificate through its wrapper only and may
// raise (ErroDesktop) when the server fails; the checker turns that into an
// error finding.

#include <optional>

#include "desktop/core/icpbrasil/TCertificadoStatus.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/os/FileTime.h"

namespace orv::desktop::regras {

using Resultado = std::optional<TCertificadoStatus>;

// Chain error bits, path flags, revocation. Always gives a status (level 0
// with the line "Este certificado é válido." when nothing is wrong).
TCertificadoStatus status(TOrvCertificadoCadeia& elemento);
Resultado validadePorTipo(const TOrvCertificado& c);
Resultado cpf(const TOrvCertificado& c);
Resultado cnpj(const TOrvCertificado& c);
Resultado tamanhoChave(const TOrvCertificado& c);
Resultado caracteresAssunto(const TOrvCertificado& c);
Resultado nomesAlternativos(const TOrvCertificado& c);
// `raizICPBrasil`: whether the certificate's path ends at an ICP-Brasil root.
Resultado emissorICPBrasil(bool raizICPBrasil);
Resultado restricaoCaminho(const TOrvCertificado& c);
// The certificate's end of validity against its issuer's (the next element
// of its own path), in whole years from `agora`: fewer whole years left to
// the issuer than to the certificate is an error. The years keep their sign
// (negative for an end already past), so a signature judged years after both
// ends, as a time-stamped one is, compares the same way.
Resultado validadeEmissor(TOrvCertificado& c, const orv::os::FileTime& agora);
Resultado usoChave(const TOrvCertificado& c);
Resultado usoExtendido(const TOrvCertificado& c);
Resultado certificadoSigilo(const TOrvCertificado& c);
Resultado flagAC(const TOrvCertificado& c);
Resultado usoChaveRestricoesBasicas(const TOrvCertificado& c);

// Whole years between two dates as the server writes them
// ("dd/mm/yyyy hh:mm:ss"): whole days apart, divided by 365.25, truncated.
// Raises ErroDesktop for a date that cannot be read.
int anosInteiros(const std::string& de, const std::string& ate);
// Whole years from `agora` to the date `ate`, negative when it is past;
// truncated toward zero. Raises ErroDesktop for a date that cannot be read.
int anosAte(const orv::os::FileTime& agora, const std::string& ate);

}  // namespace orv::desktop::regras
