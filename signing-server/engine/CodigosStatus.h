/*
 * Holds the table of status codes the server reports. Each row pairs an integer, named by a
 * constant from CodigosAssinador.h, with its family and a short English meaning. The rows are
 * grouped by family in the enum's declaration order, and there are 101 in all. The std::array size
 * must equal that count: an extra row fails to compile, and a missing one leaves a trailing
 * value-initialised row whose code is zero. buscarCodigoStatus scans the table, at run time or at
 * compile time, to turn a reported code back into its row, and gives null for a code with no row.
 * A new code needs a constant in the interface header, a row here and the array size raised by
 * one.
 */
#pragma once
// The status integers OrvSignerCOM reports: 1 for success, negative codes
// grouped in families by area. This is the server's one table of codes; a
// code that is not in it is never produced. The signing side (Signer and the
// class Assinador) produces the codes named below; the rest belong to the
// certificate library and to the classes that read signatures, certificates,
// CRLs and stores.

#include <array>
#include <string_view>

#include "signing-server/interfaces/CodigosAssinador.h"

namespace orv::signing {


// Groups the codes by the area that raises them. The enumerators carry no explicit values, so
// their integers (0 to 10) follow declaration order and have nothing to do with the code ranges
// noted beside them.
enum class FamiliaStatus {
    // Two rows: an allocation that fails and an index outside the certification path.
    Geral,          // -1, -2
    // Two rows: a store that cannot be opened and an object that holds no certificate.
    Repositorio,    // -2xx certificate stores and contexts
    // Two rows, about paths or files that cannot be opened and about bundle records that are not
    // closed.
    Arquivo,        // -4xx files
    // One row, for a certificate viewer that is not available.
    Visualizador,   // -5xx certificate viewer
    // Twelve rows. They cover unreadable fields and extensions (key usages, thumbprint, validity,
    // policies, basic constraints), a missing CRL distribution point or ICP-Brasil field, an
    // issuer not found in CA or Root, and a full or partial load failure.
    Campos,         // -6xx certificate fields and extensions
    // Thirteen rows. They cover CRL download into the store or the cache, the validity window of
    // the issuer's CRL, the outcomes of installing a CRL, and building the certification path.
    CrlCaminho,     // -7xx CRLs and certification paths
    // Four rows, for hexadecimal, serial-number and Base64 text that cannot be turned into bytes,
    // or that comes out empty.
    Codificacao,    // -8xx encodings
    // Three rows: revoked, not yet valid and expired certificates.
    Validade,       // -9xx validity and revocation
    // Two rows: a certificate text that is missing or that the store refuses, and a store word
    // other than root, ca or normal.
    Adicao,         // -10xx, -11xx adding certificates to stores
    // Sixteen rows: five HTTP statuses and nine WinInet errors from a CRL download, plus the
    // subject and issuer name objects that cannot be built.
    Download,       // -12xx CRL download and the name objects
    // Forty-four rows, the largest family. They are shared by signing, co-signing, verification,
    // reading signed attributes, extraction, time-stamp tokens, PIN prompts and object
    // initialisation.
    Assinatura,     // -300xx signing, verification, attributes, tokens, object state
};

// One row of the table. Every member is literal data, so rows can be built and read in constant
// expressions.
struct CodigoStatus {
    // The value comes from the named constant, so the table never restates a number;
    // buscarCodigoStatus matches on it with ==.
    int codigo;
    // Only descriptive: nothing here derives the family from the code, so each row's family must
    // be set by hand to match the range its constant falls in.
    FamiliaStatus familia;
    // Points at a string literal with static storage, so the view never dangles, not even through
    // the pointer that buscarCodigoStatus returns.
    std::string_view significado;
};

// Every code the server reports, in the order of the families.
inline constexpr std::array<CodigoStatus, 101> TABELA_CODIGOS_STATUS = {{
    {status::ERRO_MEMORIA, FamiliaStatus::Geral, "memory cannot be allocated"},
    {status::ERRO_INDICE, FamiliaStatus::Geral, "index outside the certification path; certificate not evaluated"},
    {status::ERRO_ABRIR_REPOSITORIO, FamiliaStatus::Repositorio, "a certificate store cannot be opened"},
    {status::ERRO_SEM_CERTIFICADO, FamiliaStatus::Repositorio, "the object holds no certificate"},
    {status::ERRO_ARQUIVO, FamiliaStatus::Arquivo, "a path is absent or empty, or a file cannot be opened"},
    {status::ERRO_FORMATO_ARQUIVO, FamiliaStatus::Arquivo, "no file path, or a bundle record not closed"},
    {status::ERRO_VISUALIZADOR, FamiliaStatus::Visualizador, "the certificate viewer is not available"},
    {status::ERRO_SEM_ENDERECO_LCR, FamiliaStatus::Campos, "no CRL distribution point"},
    {status::ERRO_LER_USO_AVANCADO, FamiliaStatus::Campos, "the enhanced key usage cannot be read"},
    {status::ERRO_LER_USO_CHAVE, FamiliaStatus::Campos, "the key usage cannot be read"},
    {status::ERRO_LER_THUMBPRINT, FamiliaStatus::Campos, "the thumbprint cannot be read"},
    {status::ERRO_LER_VALIDADE, FamiliaStatus::Campos, "the validity dates cannot be read or compared"},
    {status::ERRO_CARGA_CERTIFICADO, FamiliaStatus::Campos, "every load step of the certificate failed"},
    {status::ERRO_EMISSOR_NAO_ENCONTRADO, FamiliaStatus::Campos, "the issuer certificate is not in CA or Root"},
    {status::ERRO_CARGA_PARCIAL, FamiliaStatus::Campos, "some load steps of the certificate failed"},
    {status::ERRO_SEM_CAMPO_ICP_BRASIL, FamiliaStatus::Campos, "no ICP-Brasil field in the subject alternative name"},
    {status::ERRO_LER_POLITICAS, FamiliaStatus::Campos, "no readable certificate policies"},
    {status::ERRO_EXTENSAO_USO_AVANCADO, FamiliaStatus::Campos, "the enhanced key usage extension cannot be read"},
    {status::ERRO_RESTRICOES_BASICAS, FamiliaStatus::Campos, "the basic constraints cannot be decoded"},
    {status::ERRO_URL_LCR, FamiliaStatus::CrlCaminho, "CRL download: the URL cannot be split"},
    {status::ERRO_INSTALAR_LCR, FamiliaStatus::CrlCaminho, "CRL download: another failure, or the store refuses the CRL"},
    {status::LCR_AINDA_NAO_VALIDA, FamiliaStatus::CrlCaminho, "the issuer's CRL is not yet valid"},
    {status::LCR_EXPIRADA, FamiliaStatus::CrlCaminho, "the issuer's CRL has expired"},
    {status::LCR_NAO_INSTALADA, FamiliaStatus::CrlCaminho, "no CRL of the issuer"},
    {status::ERRO_BAIXAR_LCR_CACHE, FamiliaStatus::CrlCaminho, "CRL download into the cache failed"},
    {status::ERRO_TAMANHO_LCR_CACHE, FamiliaStatus::CrlCaminho, "the size of the cached CRL cannot be read"},
    {status::ERRO_ABRIR_LCR_CACHE, FamiliaStatus::CrlCaminho, "the cached CRL cannot be opened"},
    {status::ERRO_CAMINHO_CERTIFICACAO, FamiliaStatus::CrlCaminho, "the certification path cannot be built"},
    {status::ERRO_LCR_NAO_CONFERE, FamiliaStatus::CrlCaminho, "a CRL given does not fit or is not valid now"},
    {status::LCR_JA_INSTALADA, FamiliaStatus::CrlCaminho, "CRL installation: the store holds it, as new or newer"},
    {status::ERRO_CODIFICACAO_LCR, FamiliaStatus::CrlCaminho, "CRL installation: the encoding is refused"},
    {status::ERRO_REPOSITORIO_LCR, FamiliaStatus::CrlCaminho, "CRL installation: another store error"},
    {status::ERRO_HEXADECIMAL, FamiliaStatus::Codificacao, "a hexadecimal text holds another character, or a thumbprint is empty"},
    {status::ERRO_NUMERO_SERIE_VAZIO, FamiliaStatus::Codificacao, "the serial number text comes out empty"},
    {status::ERRO_BASE64, FamiliaStatus::Codificacao, "memory data to verify cannot be decoded"},
    {status::ERRO_BASE64_CERTIFICADO, FamiliaStatus::Codificacao, "a Base64 certificate text gives no bytes"},
    {status::CERTIFICADO_REVOGADO, FamiliaStatus::Validade, "the certificate is revoked"},
    {status::CERTIFICADO_AINDA_NAO_VALIDO, FamiliaStatus::Validade, "the certificate is not yet valid"},
    {status::CERTIFICADO_EXPIRADO, FamiliaStatus::Validade, "the certificate has expired"},
    {status::ERRO_ADICIONAR_CERTIFICADO, FamiliaStatus::Adicao, "no certificate text, or the store refuses it"},
    {status::ERRO_TIPO_REPOSITORIO, FamiliaStatus::Adicao, "a store word other than root, ca and normal"},
    {status::ERRO_HTTP_401, FamiliaStatus::Download, "CRL download: HTTP 401"},
    {status::ERRO_HTTP_407, FamiliaStatus::Download, "CRL download: HTTP 407"},
    {status::ERRO_HTTP_500, FamiliaStatus::Download, "CRL download: HTTP 500"},
    {status::ERRO_HTTP_403, FamiliaStatus::Download, "CRL download: HTTP 403"},
    {status::ERRO_HTTP_404, FamiliaStatus::Download, "CRL download: HTTP 404"},
    {status::ERRO_INTERNET_12029, FamiliaStatus::Download, "CRL download: WinInet 12029"},
    {status::ERRO_INTERNET_12002, FamiliaStatus::Download, "CRL download: WinInet 12002"},
    {status::ERRO_INTERNET_12005, FamiliaStatus::Download, "CRL download: WinInet 12005"},
    {status::ERRO_INTERNET_12154, FamiliaStatus::Download, "CRL download: WinInet 12154"},
    {status::ERRO_INTERNET_12152, FamiliaStatus::Download, "CRL download: WinInet 12152"},
    {status::ERRO_INTERNET_12044, FamiliaStatus::Download, "CRL download: WinInet 12044"},
    {status::ERRO_INTERNET_12030, FamiliaStatus::Download, "CRL download: WinInet 12030"},
    {status::ERRO_INTERNET_12031, FamiliaStatus::Download, "CRL download: WinInet 12031"},
    {status::ERRO_INTERNET_12004, FamiliaStatus::Download, "CRL download: WinInet 12004"},
    {status::ERRO_NOME_SUJEITO, FamiliaStatus::Download, "the subject name object cannot be built"},
    {status::ERRO_NOME_EMISSOR, FamiliaStatus::Download, "the issuer name object cannot be built"},
    {status::ERRO_DECODIFICAR_CMS, FamiliaStatus::Assinatura, "signature data cannot be decoded as a CMS message"},
    {status::ERRO_ARQUIVO_VAZIO, FamiliaStatus::Assinatura, "the file to sign, or the signature file, is empty or its size unreadable"},
    {status::ERRO_CERTIFICADO_NAO_ENCONTRADO, FamiliaStatus::Assinatura, "thumbprint empty or not 40 characters, or not in MY"},
    {status::ERRO_CHAVE_PRIVADA, FamiliaStatus::Assinatura, "the signing certificate's private key is not available"},
    {status::ERRO_MENSAGEM, FamiliaStatus::Assinatura, "a message or signing call failed"},
    {status::ERRO_SAIDA_EXISTE, FamiliaStatus::Assinatura, "the document to extract exists and may not be overwritten"},
    {status::ERRO_SEM_NOME_DOCUMENTO, FamiliaStatus::Assinatura, "no document name attribute"},
    {status::ERRO_HASH_DIFERENTE, FamiliaStatus::Assinatura, "the signed digest does not match the data"},
    {status::ERRO_CRIAR_SAIDA, FamiliaStatus::Assinatura, "the output file cannot be created"},
    {status::ERRO_CONTEUDO_HASH, FamiliaStatus::Assinatura, "the digest of the message content cannot be computed"},
    {status::ERRO_INDICE_ASSINATURA, FamiliaStatus::Assinatura, "signature index outside the verified signatures"},
    {status::ERRO_ABRIR_DOCUMENTO, FamiliaStatus::Assinatura, "the extracted document cannot be opened"},
    {status::ERRO_DECODIFICAR_MEMORIA, FamiliaStatus::Assinatura, "memory signature data cannot be decoded as a CMS message"},
    {status::ERRO_SEM_DESCRICAO, FamiliaStatus::Assinatura, "no document description attribute"},
    {status::ERRO_DATA_ASSINATURA, FamiliaStatus::Assinatura, "the signing time is missing or unreadable"},
    {status::ERRO_CODIFICAR_ATRIBUTO, FamiliaStatus::Assinatura, "a signed attribute value cannot be encoded"},
    {status::ERRO_PROVEDOR_TEXTO, FamiliaStatus::Assinatura, "the key provider information cannot be converted to text"},
    {status::ERRO_DADOS_VAZIOS, FamiliaStatus::Assinatura, "the data is empty, or the signature holds no content"},
    {status::ERRO_DATA, FamiliaStatus::Assinatura, "a date is not valid"},
    {status::ERRO_FORMATO_MEMORIA, FamiliaStatus::Assinatura, "the memory data format is not accepted"},
    {status::ERRO_ASSINATURA_INVALIDA, FamiliaStatus::Assinatura, "a signature value does not verify"},
    {status::ERRO_NAO_INICIALIZADO, FamiliaStatus::Assinatura, "the object has not been initialised"},
    {status::ERRO_SEM_PROVEDOR, FamiliaStatus::Assinatura, "the signing certificate has no key provider information"},
    {status::ERRO_CONTEUDO_CARIMBO, FamiliaStatus::Assinatura, "the content of a time-stamp token cannot be read"},
    {status::ERRO_INFO_CARIMBO, FamiliaStatus::Assinatura, "the token information cannot be parsed"},
    {status::ERRO_EXCECAO_CARIMBO, FamiliaStatus::Assinatura, "an exception while a time-stamp token is verified"},
    {status::ERRO_ADQUIRIR_PROVEDOR, FamiliaStatus::Assinatura, "the cryptographic provider cannot be acquired"},
    {status::ERRO_HEX_DOCUMENTO, FamiliaStatus::Assinatura, "memory co-signing: the document hexadecimal text is not valid"},
    {status::ERRO_BASE64_DOCUMENTO, FamiliaStatus::Assinatura, "Base64 memory data holds a character outside the alphabet"},
    {status::ERRO_HEX_DOCUMENTO_CURTO, FamiliaStatus::Assinatura, "memory co-signing: the document hexadecimal text is under one byte"},
    {status::ERRO_NAO_DESANEXADA, FamiliaStatus::Assinatura, "the signature carries its content"},
    {status::ERRO_ABRIR_MENSAGEM, FamiliaStatus::Assinatura, "the signature data cannot be opened for decoding"},
    {status::ERRO_CONTAR_SIGNATARIOS, FamiliaStatus::Assinatura, "the number of signers cannot be read"},
    {status::ERRO_NONCE_LONGO, FamiliaStatus::Assinatura, "the token's nonce is longer than 20 bytes"},
    {status::ERRO_SERIAL_LONGO, FamiliaStatus::Assinatura, "the token's serial number is longer than 160 bits"},
    {status::ERRO_VERSAO_CARIMBO, FamiliaStatus::Assinatura, "the token's information is not version 1"},
    {status::ERRO_CARIMBADORA_NAO_CONFIAVEL, FamiliaStatus::Assinatura, "the time-stamping authority is not trusted (no chain to a ROOT store or no time-stamping purpose)"},
    {status::ERRO_PIN_INCORRETO, FamiliaStatus::Assinatura, "the token refused the PIN (or the key file the passphrase) as wrong"},
    {status::ERRO_PIN_SEM_PROMPT, FamiliaStatus::Assinatura, "the PIN or passphrase is needed and nothing can ask for it (no prompt, no pinentry, no terminal)"},
    {status::ERRO_SEM_ASSINATURA, FamiliaStatus::Assinatura, "the message holds no signature"},
    {status::ERRO_ATRIBUTO_TIPO_CONTEUDO, FamiliaStatus::Assinatura, "the signed attributes hold not exactly one content-type attribute equal to the content type"},
    {status::ERRO_ATRIBUTO_RESUMO, FamiliaStatus::Assinatura, "the signed attributes hold not exactly one message-digest attribute"},
    {status::ERRO_CERTIFICADO_ASSINANTE, FamiliaStatus::Assinatura, "the signing-certificate attribute names another certificate than the signer's"},
    {status::ERRO_ALGORITMO_NAO_ACEITO, FamiliaStatus::Assinatura, "the digest or signature algorithm is not accepted"},
}};

// The row of `codigo`, or null for a code the server never produces.
constexpr const CodigoStatus* buscarCodigoStatus(int codigo) {
    // A linear scan over all 101 rows in table order. When two rows share a value the first one
    // wins. Being constexpr, a call with a constant argument can be evaluated at compile time. The
    // pointer it returns addresses an element of the inline constexpr table, which lives for the
    // whole program, so callers may keep it.
    for (const CodigoStatus& c : TABELA_CODIGOS_STATUS)
        if (c.codigo == codigo) return &c;
    // No row is named status::SUCESSO, so as long as success differs from every error value,
    // looking it up also gives null; a null result alone does not mark a failure.
    return nullptr;
}

}  // namespace orv::signing
