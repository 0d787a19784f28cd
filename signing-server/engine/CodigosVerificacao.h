#pragma once
// The status codes the verification side of the server reports (Verifier,
// the attribute readers, the extraction, the time-stamp token model and the
// classes Verificador and Carimbo), beside the signing side's in
// CodigosStatus.h.

namespace orv::signing::status {

inline constexpr int ERRO_INDICE = -2;                    // not evaluated (certificate and path statuses)
inline constexpr int ERRO_BASE64 = -803;                  // memory data to verify cannot be decoded
inline constexpr int ERRO_SAIDA_EXISTE = -30008;          // the output exists and may not be overwritten
inline constexpr int ERRO_SEM_NOME_DOCUMENTO = -30010;    // no document name attribute
inline constexpr int ERRO_HASH_DIFERENTE = -30011;        // the signed digest does not match the data
inline constexpr int ERRO_CONTEUDO_HASH = -30017;         // the content digest cannot be computed
inline constexpr int ERRO_INDICE_ASSINATURA = -30018;     // no signature at that index
inline constexpr int ERRO_ABRIR_DOCUMENTO = -30019;       // the extracted document is not opened
inline constexpr int ERRO_DECODIFICAR_MEMORIA = -30020;   // memory signature data is not a CMS message
inline constexpr int ERRO_SEM_DESCRICAO = -30021;         // no (or an empty) description attribute
inline constexpr int ERRO_DATA_ASSINATURA = -30022;       // signing time missing or unreadable
inline constexpr int ERRO_ASSINATURA_INVALIDA = -30029;   // a signature value does not verify
inline constexpr int ERRO_CONTEUDO_CARIMBO = -30034;      // the token's content cannot be read
inline constexpr int ERRO_INFO_CARIMBO = -30035;          // the TSTInfo cannot be parsed
inline constexpr int ERRO_EXCECAO_CARIMBO = -30037;       // an exception while the token was verified
inline constexpr int ERRO_EXCECAO_DATAS = -30038;         // an exception while the token's dates were formatted
inline constexpr int ERRO_NAO_DESANEXADA = -30043;        // the signature carries its content
inline constexpr int ERRO_ABRIR_MENSAGEM = -30044;        // the data cannot be opened for decoding
inline constexpr int ERRO_CONTAR_SIGNATARIOS = -30047;    // the signer count cannot be read
inline constexpr int ERRO_NONCE_LONGO = -30048;           // the token's nonce is longer than 20 bytes
inline constexpr int ERRO_SERIAL_LONGO = -30049;          // the token's serial number is longer than 20 bytes
inline constexpr int ERRO_VERSAO_CARIMBO = -30050;        // the TSTInfo is not version 1
// The token's signer does not chain to a "ROOT" store or does not carry the
// time-stamping purpose: its time proves nothing.
inline constexpr int ERRO_CARIMBADORA_NAO_CONFIAVEL = -30051;

// Verdicts on a signature that RFC 5652 refuses, each its own code.
inline constexpr int ERRO_SEM_ASSINATURA = -30070;          // the message holds no signature (no SignerInfo)
inline constexpr int ERRO_ATRIBUTO_TIPO_CONTEUDO = -30071;  // not one content-type attribute equal to the eContentType
inline constexpr int ERRO_ATRIBUTO_RESUMO = -30072;         // not one message-digest attribute of one value
inline constexpr int ERRO_CERTIFICADO_ASSINANTE = -30073;   // an ESS signing-certificate attribute names another certificate
inline constexpr int ERRO_ALGORITMO_NAO_ACEITO = -30074;    // a digest or signature algorithm that is not accepted

}  // namespace orv::signing::status
