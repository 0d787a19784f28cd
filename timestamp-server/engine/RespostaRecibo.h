#pragma once
// What a Recibo keeps of the last response it checked: the PKIStatusInfo, the
// token and the TSTInfo fields the engine's readers show. Plain records; the
// Recibo fills them, and reset() puts them back to the state every check
// starts from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::tspk {

struct StatusRecibo {
    std::int32_t status = -1;  // PKIStatus, -1 until read
    std::int32_t falha = -1;   // failure number (PKIFailureInfo bit), -1 until read
};

struct TokenRecibo {
    std::vector<std::uint8_t> bytes;  // the time-stamp token (a CMS SignedData)
    std::int32_t versao = 1;          // its SignedData version
};

struct PrecisaoRecibo {
    std::int32_t segundos = 0;
    std::int32_t milisegundos = 0;
    std::int32_t microsegundos = 0;
};

// A private extension of the token (1.3.6.1.4.1.13579.2.2.0 or .2.2.1).
struct ExtensaoRecibo {
    std::string oid;
    std::vector<std::uint8_t> valor;
    bool critica = false;  // always false: a critical extension is refused by the walk
};

struct InfoRecibo {
    std::vector<std::uint8_t> tstInfo;  // the token's content
    std::int32_t tamanhoTstInfo = -1;
    std::int32_t versao = -1;
    std::int32_t tamanhoImprint = 0;
    std::string algoritmoImprint;               // the imprint's digest algorithm, dotted OID ("" unread)
    std::optional<std::string> politica;        // TSA policy, dotted text
    std::vector<std::uint8_t> imprint;          // hashed message
    std::uint32_t numeroSerie = 0;              // last four bytes of serialNumber
    std::vector<std::uint8_t> serialBytes;      // its INTEGER content as carried (up to 160 bits), shown whole
    std::optional<std::string> dataGeracao;     // genTime exactly as in the token
    std::optional<PrecisaoRecibo> precisao;     // absent until the walk meets an Accuracy
    std::uint8_t ordering = 0;
    std::int32_t nonce = -1;                    // last four bytes, signed
    bool temNonce = false;                      // the token carries a nonce (it is optional)
    std::vector<std::uint8_t> nonceBytes;       // its INTEGER content as carried (at most 20 bytes)
    std::optional<ExtensaoRecibo> extensao;
};

struct RespostaRecibo {
    StatusRecibo status;
    InfoRecibo info;
    TokenRecibo token;

    // The state every check begins with: status and failure -1; every TSTInfo
    // buffer and text cleared; version, TSTInfo count, serial number and nonce
    // -1; ordering 1 (as the token model reads an absent ordering); no token.
    void reset() {
        status = StatusRecibo{};
        info = InfoRecibo{};
        info.numeroSerie = 0xFFFFFFFFu;
        info.ordering = 1;
        token = TokenRecibo{};
    }
};

}  // namespace orv::tspk
