#pragma once
// The status integers OrvSignerCOM reports: 1 for success, negative codes
// grouped in families by area. This is the server's one table of codes; a
// code that is not in it is never produced. The signing side (Signer and the
// class Assinador) produces the codes named below; the rest belong to the
// certificate library and to the classes that read signatures, certificates,
// CRLs and stores.

#include <array>
#include <string_view>

namespace orv::signing {

namespace status {
inline constexpr int SUCESSO = 1;
inline constexpr int ERRO_MEMORIA = -1;                   // memory cannot be allocated
inline constexpr int ERRO_ABRIR_REPOSITORIO = -201;       // a certificate store cannot be opened
inline constexpr int ERRO_ARQUIVO = -401;                 // path empty, or the file cannot be opened
inline constexpr int ERRO_CAMINHO_CERTIFICACAO = -709;    // the certification path cannot be built
inline constexpr int ERRO_HEXADECIMAL = -801;             // a character other than a hex digit or a blank
inline constexpr int ERRO_DECODIFICAR_CMS = -30002;       // signature data is not a CMS message
inline constexpr int ERRO_ARQUIVO_VAZIO = -30003;         // the file is empty (or its size cannot be read)
inline constexpr int ERRO_CERTIFICADO_NAO_ENCONTRADO = -30005;  // thumbprint empty, not 40 long, or not in "MY"
inline constexpr int ERRO_CHAVE_PRIVADA = -30006;         // the signing key is not available
inline constexpr int ERRO_MENSAGEM = -30007;              // a message or signing call failed
inline constexpr int ERRO_CRIAR_SAIDA = -30016;           // the output file cannot be created
inline constexpr int ERRO_CODIFICAR_ATRIBUTO = -30023;    // a signed attribute value cannot be encoded
inline constexpr int ERRO_PROVEDOR_TEXTO = -30024;        // key provider names cannot become text
inline constexpr int ERRO_DADOS_VAZIOS = -30025;          // data empty, or the signature holds no content
inline constexpr int ERRO_DATA = -30026;                  // a date is not valid
inline constexpr int ERRO_FORMATO_MEMORIA = -30027;       // memory data format not accepted
inline constexpr int ERRO_NAO_INICIALIZADO = -30031;      // the object has not been initialised
inline constexpr int ERRO_SEM_PROVEDOR = -30032;          // the certificate has no key provider information
inline constexpr int ERRO_ADQUIRIR_PROVEDOR = -30039;     // the key's provider cannot be acquired
inline constexpr int ERRO_HEX_DOCUMENTO = -30040;         // memory co-signing: document hex text not valid
inline constexpr int ERRO_BASE64_DOCUMENTO = -30041;      // Base64 text holds a character outside the alphabet
inline constexpr int ERRO_HEX_DOCUMENTO_CURTO = -30042;   // memory co-signing: document hex text under one byte
// The key's PIN or passphrase (told apart from a missing or removed token, -30006/-30039).
inline constexpr int ERRO_PIN_INCORRETO = -30060;         // the token refused the PIN, or the key file the passphrase
inline constexpr int ERRO_PIN_SEM_PROMPT = -30061;        // the PIN is needed and nothing can ask it (no prompt, no pinentry, no terminal)
}  // namespace status

enum class FamiliaStatus {
    Geral,          // -1, -2
    Repositorio,    // -2xx certificate stores and contexts
    Arquivo,        // -4xx files
    Visualizador,   // -5xx certificate viewer
    Campos,         // -6xx certificate fields and extensions
    CrlCaminho,     // -7xx CRLs and certification paths
    Codificacao,    // -8xx encodings
    Validade,       // -9xx validity and revocation
    Adicao,         // -10xx, -11xx adding certificates to stores
    Download,       // -12xx CRL download and the name objects
    Assinatura,     // -300xx signing, verification, attributes, tokens, object state
};

struct CodigoStatus {
    int codigo;
    FamiliaStatus familia;
    std::string_view significado;
};

// Every code the server reports, in the order of the families.
inline constexpr std::array<CodigoStatus, 101> TABELA_CODIGOS_STATUS = {{
    {-1, FamiliaStatus::Geral, "memory cannot be allocated"},
    {-2, FamiliaStatus::Geral, "index outside the certification path; certificate not evaluated"},
    {-201, FamiliaStatus::Repositorio, "a certificate store cannot be opened"},
    {-202, FamiliaStatus::Repositorio, "the object holds no certificate"},
    {-401, FamiliaStatus::Arquivo, "a path is absent or empty, or a file cannot be opened"},
    {-402, FamiliaStatus::Arquivo, "no file path, or a bundle record not closed"},
    {-502, FamiliaStatus::Visualizador, "the certificate viewer is not available"},
    {-601, FamiliaStatus::Campos, "no CRL distribution point"},
    {-602, FamiliaStatus::Campos, "the enhanced key usage cannot be read"},
    {-603, FamiliaStatus::Campos, "the key usage cannot be read"},
    {-604, FamiliaStatus::Campos, "the thumbprint cannot be read"},
    {-605, FamiliaStatus::Campos, "the validity dates cannot be read or compared"},
    {-606, FamiliaStatus::Campos, "every load step of the certificate failed"},
    {-608, FamiliaStatus::Campos, "the issuer certificate is not in CA or Root"},
    {-609, FamiliaStatus::Campos, "some load steps of the certificate failed"},
    {-610, FamiliaStatus::Campos, "no ICP-Brasil field in the subject alternative name"},
    {-611, FamiliaStatus::Campos, "no readable certificate policies"},
    {-612, FamiliaStatus::Campos, "the enhanced key usage extension cannot be read"},
    {-613, FamiliaStatus::Campos, "the basic constraints cannot be decoded"},
    {-701, FamiliaStatus::CrlCaminho, "CRL download: the URL cannot be split"},
    {-702, FamiliaStatus::CrlCaminho, "CRL download: another failure, or the store refuses the CRL"},
    {-703, FamiliaStatus::CrlCaminho, "the issuer's CRL is not yet valid"},
    {-704, FamiliaStatus::CrlCaminho, "the issuer's CRL has expired"},
    {-705, FamiliaStatus::CrlCaminho, "no CRL of the issuer"},
    {-706, FamiliaStatus::CrlCaminho, "CRL download into the cache failed"},
    {-707, FamiliaStatus::CrlCaminho, "the size of the cached CRL cannot be read"},
    {-708, FamiliaStatus::CrlCaminho, "the cached CRL cannot be opened"},
    {-709, FamiliaStatus::CrlCaminho, "the certification path cannot be built"},
    {-710, FamiliaStatus::CrlCaminho, "a CRL given does not fit or is not valid now"},
    {-711, FamiliaStatus::CrlCaminho, "CRL installation: the store holds it, as new or newer"},
    {-712, FamiliaStatus::CrlCaminho, "CRL installation: the encoding is refused"},
    {-713, FamiliaStatus::CrlCaminho, "CRL installation: another store error"},
    {-801, FamiliaStatus::Codificacao, "a hexadecimal text holds another character, or a thumbprint is empty"},
    {-802, FamiliaStatus::Codificacao, "the serial number text comes out empty"},
    {-803, FamiliaStatus::Codificacao, "memory data to verify cannot be decoded"},
    {-804, FamiliaStatus::Codificacao, "a Base64 certificate text gives no bytes"},
    {-901, FamiliaStatus::Validade, "the certificate is revoked"},
    {-902, FamiliaStatus::Validade, "the certificate is not yet valid"},
    {-903, FamiliaStatus::Validade, "the certificate has expired"},
    {-1001, FamiliaStatus::Adicao, "no certificate text, or the store refuses it"},
    {-1101, FamiliaStatus::Adicao, "a store word other than root, ca and normal"},
    {-1201, FamiliaStatus::Download, "CRL download: HTTP 401"},
    {-1202, FamiliaStatus::Download, "CRL download: HTTP 407"},
    {-1203, FamiliaStatus::Download, "CRL download: HTTP 500"},
    {-1204, FamiliaStatus::Download, "CRL download: HTTP 403"},
    {-1205, FamiliaStatus::Download, "CRL download: HTTP 404"},
    {-1206, FamiliaStatus::Download, "CRL download: WinInet 12029"},
    {-1207, FamiliaStatus::Download, "CRL download: WinInet 12002"},
    {-1208, FamiliaStatus::Download, "CRL download: WinInet 12005"},
    {-1209, FamiliaStatus::Download, "CRL download: WinInet 12154"},
    {-1210, FamiliaStatus::Download, "CRL download: WinInet 12152"},
    {-1211, FamiliaStatus::Download, "CRL download: WinInet 12044"},
    {-1212, FamiliaStatus::Download, "CRL download: WinInet 12030"},
    {-1213, FamiliaStatus::Download, "CRL download: WinInet 12031"},
    {-1214, FamiliaStatus::Download, "CRL download: WinInet 12004"},
    {-1215, FamiliaStatus::Download, "the subject name object cannot be built"},
    {-1216, FamiliaStatus::Download, "the issuer name object cannot be built"},
    {-30002, FamiliaStatus::Assinatura, "signature data cannot be decoded as a CMS message"},
    {-30003, FamiliaStatus::Assinatura, "the file to sign, or the signature file, is empty or its size unreadable"},
    {-30005, FamiliaStatus::Assinatura, "thumbprint empty or not 40 characters, or not in MY"},
    {-30006, FamiliaStatus::Assinatura, "the signing certificate's private key is not available"},
    {-30007, FamiliaStatus::Assinatura, "a message or signing call failed"},
    {-30008, FamiliaStatus::Assinatura, "the document to extract exists and may not be overwritten"},
    {-30010, FamiliaStatus::Assinatura, "no document name attribute"},
    {-30011, FamiliaStatus::Assinatura, "the signed digest does not match the data"},
    {-30016, FamiliaStatus::Assinatura, "the output file cannot be created"},
    {-30017, FamiliaStatus::Assinatura, "the digest of the message content cannot be computed"},
    {-30018, FamiliaStatus::Assinatura, "signature index outside the verified signatures"},
    {-30019, FamiliaStatus::Assinatura, "the extracted document cannot be opened"},
    {-30020, FamiliaStatus::Assinatura, "memory signature data cannot be decoded as a CMS message"},
    {-30021, FamiliaStatus::Assinatura, "no document description attribute"},
    {-30022, FamiliaStatus::Assinatura, "the signing time is missing or unreadable"},
    {-30023, FamiliaStatus::Assinatura, "a signed attribute value cannot be encoded"},
    {-30024, FamiliaStatus::Assinatura, "the key provider information cannot be converted to text"},
    {-30025, FamiliaStatus::Assinatura, "the data is empty, or the signature holds no content"},
    {-30026, FamiliaStatus::Assinatura, "a date is not valid"},
    {-30027, FamiliaStatus::Assinatura, "the memory data format is not accepted"},
    {-30029, FamiliaStatus::Assinatura, "a signature value does not verify"},
    {-30031, FamiliaStatus::Assinatura, "the object has not been initialised"},
    {-30032, FamiliaStatus::Assinatura, "the signing certificate has no key provider information"},
    {-30034, FamiliaStatus::Assinatura, "the content of a time-stamp token cannot be read"},
    {-30035, FamiliaStatus::Assinatura, "the token information cannot be parsed"},
    {-30037, FamiliaStatus::Assinatura, "an exception while a time-stamp token is verified"},
    {-30039, FamiliaStatus::Assinatura, "the cryptographic provider cannot be acquired"},
    {-30040, FamiliaStatus::Assinatura, "memory co-signing: the document hexadecimal text is not valid"},
    {-30041, FamiliaStatus::Assinatura, "Base64 memory data holds a character outside the alphabet"},
    {-30042, FamiliaStatus::Assinatura, "memory co-signing: the document hexadecimal text is under one byte"},
    {-30043, FamiliaStatus::Assinatura, "the signature carries its content"},
    {-30044, FamiliaStatus::Assinatura, "the signature data cannot be opened for decoding"},
    {-30047, FamiliaStatus::Assinatura, "the number of signers cannot be read"},
    {-30048, FamiliaStatus::Assinatura, "the token's nonce is longer than 20 bytes"},
    {-30049, FamiliaStatus::Assinatura, "the token's serial number is longer than 20 bytes"},
    {-30050, FamiliaStatus::Assinatura, "the token's information is not version 1"},
    {-30051, FamiliaStatus::Assinatura, "the time-stamping authority is not trusted (no chain to a ROOT store or no time-stamping purpose)"},
    {-30060, FamiliaStatus::Assinatura, "the token refused the PIN (or the key file the passphrase) as wrong"},
    {-30061, FamiliaStatus::Assinatura, "the PIN or passphrase is needed and nothing can ask for it (no prompt, no pinentry, no terminal)"},
    {-30070, FamiliaStatus::Assinatura, "the message holds no signature"},
    {-30071, FamiliaStatus::Assinatura, "the signed attributes hold not exactly one content-type attribute equal to the content type"},
    {-30072, FamiliaStatus::Assinatura, "the signed attributes hold not exactly one message-digest attribute"},
    {-30073, FamiliaStatus::Assinatura, "the signing-certificate attribute names another certificate than the signer's"},
    {-30074, FamiliaStatus::Assinatura, "the digest or signature algorithm is not accepted"},
}};

// The row of `codigo`, or null for a code the server never produces.
constexpr const CodigoStatus* buscarCodigoStatus(int codigo) {
    for (const CodigoStatus& c : TABELA_CODIGOS_STATUS)
        if (c.codigo == codigo) return &c;
    return nullptr;
}

}  // namespace orv::signing
