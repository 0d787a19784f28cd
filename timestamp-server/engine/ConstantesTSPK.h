#pragma once
// The time-stamp server's own copy of the DER fragments, file extensions and
// folder name it builds requests and packages from, in its fixed order. The
// values shared with the certificate library's table are taken from there, so
// the two copies cannot drift; the SHA-2 request prefixes and certReq FALSE
// exist only here.
//
// DER fragments are upper-case hexadecimal, two digits per byte.

#include <array>
#include <cstddef>
#include <string_view>

#include "certificate-library/ConstantesOidDer.h"

namespace orv::tspk {

inline constexpr std::string_view DER_SEQUENCIA = orv::certlib::DER_SEQUENCIA;
// TimeStampReq from the version to the header of the hashed message's OCTET
// STRING: INTEGER 1, MessageImprint { AlgorithmIdentifier { OID, NULL }, OCTET STRING }.
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA1 = orv::certlib::DER_PREFIXO_REQUISICAO_SHA1;
// SHA-224 (2.16.840.1.101.3.4.2.4), 28 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA224 = "020101302D300D06096086480165030402040500041C";
// SHA-256 (2.16.840.1.101.3.4.2.1), 32 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA256 = "0201013031300D060960864801650304020105000420";
// SHA-512 (2.16.840.1.101.3.4.2.3), 64 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA512 = "0201013051300D060960864801650304020305000440";
inline constexpr std::string_view DER_VERDADEIRO = orv::certlib::DER_VERDADEIRO;
// certReq FALSE, written out (authorities that read the private extensions expect it)
inline constexpr std::string_view DER_FALSO = "010100";
inline constexpr std::string_view DER_OID = orv::certlib::DER_OID;
inline constexpr std::string_view DER_INTEIRO_4 = orv::certlib::DER_INTEIRO_4;
inline constexpr std::string_view DER_CONTEXTO_0 = orv::certlib::DER_CONTEXTO_0;
inline constexpr std::string_view DER_EXTENSAO_230 = orv::certlib::DER_EXTENSAO_230;
inline constexpr std::string_view DER_EXTENSAO_231 = orv::certlib::DER_EXTENSAO_231;
inline constexpr std::string_view DER_EXTENSAO_250 = orv::certlib::DER_EXTENSAO_250;
inline constexpr std::string_view EXTENSAO_TSPK = orv::certlib::EXTENSAO_TSPK;
inline constexpr std::string_view EXTENSAO_TSR = orv::certlib::EXTENSAO_TSR;
inline constexpr std::string_view EXTENSAO_P7D = orv::certlib::EXTENSAO_P7D;
inline constexpr std::string_view EXTENSAO_TSQ = orv::certlib::EXTENSAO_TSQ;
inline constexpr std::string_view PASTA_TEMPORARIA_TSPK = orv::certlib::PASTA_TEMPORARIA_TSPK;

struct ConstanteTSPK {
    std::string_view nome;
    std::string_view valor;
};

inline constexpr std::array<ConstanteTSPK, 18> TABELA_CONSTANTES_TSPK = {{
    {"DER_SEQUENCIA", DER_SEQUENCIA},
    {"DER_PREFIXO_REQUISICAO_SHA1", DER_PREFIXO_REQUISICAO_SHA1},
    {"DER_PREFIXO_REQUISICAO_SHA224", DER_PREFIXO_REQUISICAO_SHA224},
    {"DER_PREFIXO_REQUISICAO_SHA256", DER_PREFIXO_REQUISICAO_SHA256},
    {"DER_PREFIXO_REQUISICAO_SHA512", DER_PREFIXO_REQUISICAO_SHA512},
    {"DER_VERDADEIRO", DER_VERDADEIRO},
    {"DER_FALSO", DER_FALSO},
    {"DER_OID", DER_OID},
    {"DER_INTEIRO_4", DER_INTEIRO_4},
    {"DER_CONTEXTO_0", DER_CONTEXTO_0},
    {"DER_EXTENSAO_230", DER_EXTENSAO_230},
    {"DER_EXTENSAO_231", DER_EXTENSAO_231},
    {"DER_EXTENSAO_250", DER_EXTENSAO_250},
    {"EXTENSAO_TSPK", EXTENSAO_TSPK},
    {"EXTENSAO_TSR", EXTENSAO_TSR},
    {"EXTENSAO_P7D", EXTENSAO_P7D},
    {"EXTENSAO_TSQ", EXTENSAO_TSQ},
    {"PASTA_TEMPORARIA_TSPK", PASTA_TEMPORARIA_TSPK},
}};

}  // namespace orv::tspk
