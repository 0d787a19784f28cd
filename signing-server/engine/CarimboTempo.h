#pragma once
// CarimboTempo: one RFC 3161 time-stamp token found in a signer's unsigned
// attributes (id-aa-timeStampToken), verified when it is built.
//
// A token counts as valid (status 1) only when
//   - it decodes as a SignedData message carrying certificates,
//   - its first signer's signature verifies with that signer's certificate
//     taken from the token,
//   - its TSTInfo reads (InfoCarimbo), and
//   - that certificate carries the time-stamping purpose (id-kp-timeStamping)
//     and chains, at the token's generation time, to a "ROOT" store.
// Failing the last test gives -30051: a token signed by any other key proves
// no time, so nothing is judged at the time it states.
//
// The authority certificate kept (and added to the user's "AddressBook", so
// that it can be found again by thumbprint) is the token's signer, found by
// the signer's identifier; a token whose signer is not among its
// certificates has none.
//
// A record is complete when its constructor returns; only verificarImprint
// can change it afterwards (1 to -30011). It is shared between the
// verification result that built it and the Carimbo objects handed out for
// it, so it outlives whichever goes first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certificate-library/Certificate.h"
#include "platform/cms/CmsOids.h"
#include "platform/crypt/TimeStampAuthority.h"
#include "signing-server/engine/InfoCarimbo.h"
#include "signing-server/interfaces/CodigosAssinador.h"

namespace orv::signing {

inline constexpr const char* OID_CARIMBO_TEMPO = orv::cms::oids::kTimeStampToken;
inline constexpr const char* OID_FINALIDADE_CARIMBO = orv::crypt::OID_TIME_STAMPING;

class CarimboTempo {
public:
    // Copies the token, verifies it and formats its dates. Never throws.
    CarimboTempo(const std::uint8_t* token, std::uint32_t tamanho);
    ~CarimboTempo();
    CarimboTempo(const CarimboTempo&) = delete;
    CarimboTempo& operator=(const CarimboTempo&) = delete;

    int getStatus() const { return status_; }
    // The TSTInfo; null when the token was not verified.
    const InfoCarimbo* getInfo() const { return info_.get(); }
    // The authority's certificate (the token's signer); null when none.
    const orv::certlib::Certificate* getCertificado() const { return certificado_.get(); }
    // "dd/mm/yyyy hh:mm:ss" of the generation time, in UTC and in local time
    // (the UTC offset in force on that date); empty when not verified.
    std::string getDataUTC() const { return dataUTC_; }
    std::string getDataCalculada() const { return dataCalculada_; }
    const std::vector<std::uint8_t>& getToken() const { return token_; }

    // Compares the expected imprint (upper-case hexadecimal, case-sensitive)
    // with the token's: 1 when equal, else -30011, which also becomes the status.
    int verificarImprint(const std::string& esperado);

private:
    int verificarToken();
    int formatarDatas();

    std::unique_ptr<InfoCarimbo> info_;
    std::unique_ptr<orv::certlib::Certificate> certificado_;
    int status_ = status::ERRO_MENSAGEM;  // no token bytes: nothing to verify
    std::vector<std::uint8_t> token_;
    std::string dataUTC_;
    std::string dataCalculada_;

};

}  // namespace orv::signing
