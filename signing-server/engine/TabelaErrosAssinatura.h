#pragma once
// Exceptions to status codes for the signing family: the one table that says
// which code an operation reports when a step fails with an exception of the
// layers below (platform/crypt, platform/cms, the C++ library). The signing
// engine reads it at each operation's end, and the COM class Assinador reads
// it as its last guard, so that no exception ever crosses a COM method.
//
// A row names the step where the failure happened (or any step), the kind of
// exception and, for the platform errors, its code (or any code). The first
// row that fits gives the status; FalhaAssinatura carries its own.

#include <array>
#include <exception>
#include <optional>

#include "platform/cms/CmsError.h"
#include "platform/crypt/CryptError.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing {

// Where an operation was when the exception came.
enum class EtapaAssinatura {
    Qualquer,              // any step (rows that hold everywhere)
    LocalizarCertificado,  // opening "MY" and finding the thumbprint
    ObterChave,            // loading the signing key to sign
    ObterChaveCoAssinatura,// loading the key to co-sign (the provider acquisition)
    CaminhoCertificacao,   // building the path and collecting its CRLs
    Assinar,               // producing the signer and the message
    GravarSaida,           // writing the signature file
};

enum class OrigemErro {
    Crypt,        // orv::crypt::CryptError
    Cms,          // orv::cms::CmsError
    SemMemoria,   // std::bad_alloc
    Tamanho,      // std::length_error: a size that does not fit its field
    Outra,        // any other exception
};

struct LinhaErroAssinatura {
    EtapaAssinatura etapa;
    OrigemErro origem;
    int subcodigo;  // CryptErrc or CmsErrc as int; -1 for any
    int status;
};

namespace detail {
constexpr int crypt(orv::crypt::CryptErrc e) { return static_cast<int>(e); }
constexpr int cms(orv::cms::CmsErrc e) { return static_cast<int>(e); }
inline constexpr int kQualquer = -1;
}  // namespace detail

inline constexpr std::array<LinhaErroAssinatura, 24> TABELA_ERROS_ASSINATURA = {{
    // The key for a new signature: not reachable (no link, missing, unsafe,
    // unreadable, not this certificate's, token absent or removed) gives the
    // unavailable-key code; a wrong PIN or passphrase, and a PIN that nothing
    // can ask, have codes of their own; a cancelled prompt is a failed call.
    {EtapaAssinatura::ObterChave, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::NoKeyProperty), status::ERRO_SEM_PROVEDOR},
    {EtapaAssinatura::ObterChave, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::Cancelled), status::ERRO_MENSAGEM},
    {EtapaAssinatura::ObterChave, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::BadPassphrase), status::ERRO_PIN_INCORRETO},
    {EtapaAssinatura::ObterChave, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::PromptUnavailable), status::ERRO_PIN_SEM_PROMPT},
    {EtapaAssinatura::ObterChave, OrigemErro::Crypt, detail::kQualquer, status::ERRO_CHAVE_PRIVADA},
    // Co-signing acquires the key's provider before it reads the message.
    {EtapaAssinatura::ObterChaveCoAssinatura, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::NoKeyProperty), status::ERRO_SEM_PROVEDOR},
    {EtapaAssinatura::ObterChaveCoAssinatura, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::Cancelled), status::ERRO_MENSAGEM},
    {EtapaAssinatura::ObterChaveCoAssinatura, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::BadPassphrase), status::ERRO_PIN_INCORRETO},
    {EtapaAssinatura::ObterChaveCoAssinatura, OrigemErro::Crypt, detail::crypt(orv::crypt::CryptErrc::PromptUnavailable), status::ERRO_PIN_SEM_PROMPT},
    {EtapaAssinatura::ObterChaveCoAssinatura, OrigemErro::Crypt, detail::kQualquer, status::ERRO_ADQUIRIR_PROVEDOR},
    // A store that cannot be opened or read.
    {EtapaAssinatura::LocalizarCertificado, OrigemErro::Crypt, detail::kQualquer, status::ERRO_ABRIR_REPOSITORIO},
    {EtapaAssinatura::CaminhoCertificacao, OrigemErro::Crypt, detail::kQualquer, status::ERRO_CAMINHO_CERTIFICACAO},
    {EtapaAssinatura::CaminhoCertificacao, OrigemErro::Outra, detail::kQualquer, status::ERRO_CAMINHO_CERTIFICACAO},
    {EtapaAssinatura::Assinar, OrigemErro::Cms, detail::cms(orv::cms::CmsErrc::KeyMismatch), status::ERRO_CHAVE_PRIVADA},
    {EtapaAssinatura::Assinar, OrigemErro::Cms, detail::kQualquer, status::ERRO_MENSAGEM},
    {EtapaAssinatura::Assinar, OrigemErro::Crypt, detail::kQualquer, status::ERRO_MENSAGEM},
    // The content file changed while it was being written out beside its signature.
    {EtapaAssinatura::GravarSaida, OrigemErro::Cms, detail::cms(orv::cms::CmsErrc::ContentChanged), status::ERRO_MENSAGEM},
    {EtapaAssinatura::GravarSaida, OrigemErro::Cms, detail::kQualquer, status::ERRO_CRIAR_SAIDA},
    {EtapaAssinatura::GravarSaida, OrigemErro::Outra, detail::kQualquer, status::ERRO_CRIAR_SAIDA},
    // Anywhere.
    {EtapaAssinatura::Qualquer, OrigemErro::SemMemoria, detail::kQualquer, status::ERRO_MEMORIA},
    {EtapaAssinatura::Qualquer, OrigemErro::Tamanho, detail::kQualquer, status::ERRO_MEMORIA},
    {EtapaAssinatura::Qualquer, OrigemErro::Cms, detail::cms(orv::cms::CmsErrc::Malformed), status::ERRO_DECODIFICAR_CMS},
    {EtapaAssinatura::Qualquer, OrigemErro::Cms, detail::kQualquer, status::ERRO_MENSAGEM},
    {EtapaAssinatura::Qualquer, OrigemErro::Outra, detail::kQualquer, status::ERRO_MENSAGEM},
}};

// The status for `erro` thrown at `etapa`. Never throws; any exception kind
// not in the table gives -30007 (a failure is never reported as success).
int statusDaExcecao(std::exception_ptr erro, EtapaAssinatura etapa) noexcept;

}  // namespace orv::signing
