#pragma once
// The status integers OrvSignerCOM's methods return, by name: 1 for success,
// negative codes grouped in families by area (-2xx stores, -4xx files, -6xx
// certificate fields, -7xx CRLs and paths, -8xx encodings, -9xx validity and
// revocation, -300xx signing and verification). The server's table of codes
// (engine/CodigosStatus.h) is made of these names; a client compares a
// status with them, never with a bare number.

namespace orv::signing::status {

// --- signing side (Signer and the class Assinador)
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

// --- certificates, CRLs and paths (the certificate library, ICertificado,
// ICRL)
inline constexpr int ERRO_SEM_CERTIFICADO = -202;          // the object holds no certificate
inline constexpr int ERRO_EMISSOR_NAO_ENCONTRADO = -608;   // the issuer certificate is not in CA or Root
inline constexpr int LCR_AINDA_NAO_VALIDA = -703;          // the issuer's CRL is not yet valid
inline constexpr int LCR_EXPIRADA = -704;                  // the issuer's CRL has expired
inline constexpr int LCR_NAO_INSTALADA = -705;             // no CRL of the issuer
inline constexpr int CERTIFICADO_REVOGADO = -901;          // the certificate is revoked
// The rest of the certificate, store, CRL, encoding and download families.
inline constexpr int ERRO_FORMATO_ARQUIVO = -402;         // no file path, or a bundle record not closed
inline constexpr int ERRO_VISUALIZADOR = -502;            // the certificate viewer is not available
inline constexpr int ERRO_SEM_ENDERECO_LCR = -601;        // no CRL distribution point
inline constexpr int ERRO_LER_USO_AVANCADO = -602;        // the enhanced key usage cannot be read
inline constexpr int ERRO_LER_USO_CHAVE = -603;           // the key usage cannot be read
inline constexpr int ERRO_LER_THUMBPRINT = -604;          // the thumbprint cannot be read
inline constexpr int ERRO_LER_VALIDADE = -605;            // the validity dates cannot be read or compared
inline constexpr int ERRO_CARGA_CERTIFICADO = -606;       // every load step of the certificate failed
inline constexpr int ERRO_CARGA_PARCIAL = -609;           // some load steps of the certificate failed
inline constexpr int ERRO_SEM_CAMPO_ICP_BRASIL = -610;    // no ICP-Brasil field in the subject alternative name
inline constexpr int ERRO_LER_POLITICAS = -611;           // no readable certificate policies
inline constexpr int ERRO_EXTENSAO_USO_AVANCADO = -612;   // the enhanced key usage extension cannot be read
inline constexpr int ERRO_RESTRICOES_BASICAS = -613;      // the basic constraints cannot be decoded
inline constexpr int ERRO_URL_LCR = -701;                 // CRL download: the URL cannot be split
inline constexpr int ERRO_INSTALAR_LCR = -702;            // CRL download: another failure, or the store refuses the CRL
inline constexpr int ERRO_BAIXAR_LCR_CACHE = -706;        // CRL download into the cache failed
inline constexpr int ERRO_TAMANHO_LCR_CACHE = -707;       // the size of the cached CRL cannot be read
inline constexpr int ERRO_ABRIR_LCR_CACHE = -708;         // the cached CRL cannot be opened
inline constexpr int ERRO_LCR_NAO_CONFERE = -710;         // a CRL given does not fit or is not valid now
inline constexpr int LCR_JA_INSTALADA = -711;             // CRL installation: the store holds it, as new or newer
inline constexpr int ERRO_CODIFICACAO_LCR = -712;         // CRL installation: the encoding is refused
inline constexpr int ERRO_REPOSITORIO_LCR = -713;         // CRL installation: another store error
inline constexpr int ERRO_NUMERO_SERIE_VAZIO = -802;      // the serial number text comes out empty
inline constexpr int ERRO_BASE64_CERTIFICADO = -804;      // a Base64 certificate text gives no bytes
inline constexpr int CERTIFICADO_AINDA_NAO_VALIDO = -902; // the certificate is not yet valid
inline constexpr int CERTIFICADO_EXPIRADO = -903;         // the certificate has expired
inline constexpr int ERRO_ADICIONAR_CERTIFICADO = -1001;  // no certificate text, or the store refuses it
inline constexpr int ERRO_TIPO_REPOSITORIO = -1101;       // a store word other than root, ca and normal
inline constexpr int ERRO_HTTP_401 = -1201;               // CRL download: HTTP 401
inline constexpr int ERRO_HTTP_407 = -1202;               // CRL download: HTTP 407
inline constexpr int ERRO_HTTP_500 = -1203;               // CRL download: HTTP 500
inline constexpr int ERRO_HTTP_403 = -1204;               // CRL download: HTTP 403
inline constexpr int ERRO_HTTP_404 = -1205;               // CRL download: HTTP 404
inline constexpr int ERRO_INTERNET_12029 = -1206;         // CRL download: WinInet 12029
inline constexpr int ERRO_INTERNET_12002 = -1207;         // CRL download: WinInet 12002
inline constexpr int ERRO_INTERNET_12005 = -1208;         // CRL download: WinInet 12005
inline constexpr int ERRO_INTERNET_12154 = -1209;         // CRL download: WinInet 12154
inline constexpr int ERRO_INTERNET_12152 = -1210;         // CRL download: WinInet 12152
inline constexpr int ERRO_INTERNET_12044 = -1211;         // CRL download: WinInet 12044
inline constexpr int ERRO_INTERNET_12030 = -1212;         // CRL download: WinInet 12030
inline constexpr int ERRO_INTERNET_12031 = -1213;         // CRL download: WinInet 12031
inline constexpr int ERRO_INTERNET_12004 = -1214;         // CRL download: WinInet 12004
inline constexpr int ERRO_NOME_SUJEITO = -1215;           // the subject name object cannot be built
inline constexpr int ERRO_NOME_EMISSOR = -1216;           // the issuer name object cannot be built
// A file to sign or verify that does not exist. The server itself never
// gives it (its callers look first); the clients' message table has it.
inline constexpr int ERRO_ARQUIVO_INEXISTENTE = -30001;

// Codes this server no longer gives but that the clients' message table
// still reads (earlier builds gave them: the socket download of CRLs, the
// Windows key prompts, the first verification rules). Named so that each
// number keeps its one meaning and is never reused for another failure.
inline constexpr int ERRO_REPOSITORIO_VAZIO = -203;           // the certificate store object is empty
inline constexpr int ERRO_LISTA_CERTIFICADOS_VAZIA = -204;    // the list of certificates is empty
inline constexpr int ERRO_SOCKET = -301;                      // CRL download (socket): the socket failed
inline constexpr int ERRO_SOCKET_NAO_PRONTO = -302;           // CRL download (socket): the socket is not ready
inline constexpr int ERRO_REDE_FORA_DO_AR = -303;             // CRL download (socket): the network is down
inline constexpr int ERRO_ENDERECO_LCR_NAO_ENCONTRADO = -304; // CRL download (socket): the CRL's address not found
inline constexpr int ERRO_SEM_CONEXAO = -305;                 // CRL download (socket): no Internet connection
inline constexpr int ERRO_CONEXAO_INDETERMINADO = -306;       // CRL download (socket): the error cannot be told
inline constexpr int ERRO_CONEXAO_SEM_DADOS = -307;           // CRL download (socket): no data of the type asked
inline constexpr int ERRO_CONEXAO_EM_ANDAMENTO = -308;        // CRL download (socket): an operation is in progress
inline constexpr int ERRO_ENDERECO_NAO_SUPORTADO = -309;      // CRL download (socket): address not supported by the protocol
inline constexpr int ERRO_ENDERECO_ERRADO = -310;             // CRL download (socket): wrong address
inline constexpr int ERRO_CHAMADA_INTERROMPIDA = -311;        // CRL download (socket): the call was interrupted
inline constexpr int ERRO_POSICAO_LISTA = -501;               // no certificate at that position of the list
inline constexpr int ERRO_ABRIR_CERTIFICADO = -607;           // the certificate cannot be opened
inline constexpr int ERRO_ADICIONAR_A_LCR = -1002;            // a certificate cannot be added to a CRL
inline constexpr int ERRO_FLAG_INSTALACAO = -1102;            // certificate installation: a flag the method does not take
inline constexpr int ERRO_EXTENSAO_ARQUIVO = -30004;          // the file's extension is not one accepted
inline constexpr int ERRO_CERTIFICADO_NAO_VERIFICADO = -30012;  // the signer's certificate did not verify
inline constexpr int ERRO_CONTEUDO_NAO_VERIFICADO = -30013;   // the signature's content was not verified
inline constexpr int ERRO_CERTIFICADO_INVALIDO = -30014;      // the certificate is not valid
inline constexpr int ERRO_SEM_NOME_ARQUIVO = -30015;          // the signature holds no file name
inline constexpr int ERRO_CALCULAR_HASH = -30028;             // the digest to sign cannot be computed
inline constexpr int ERRO_SENHA_VAZIA = -30030;               // an empty password was given
inline constexpr int ERRO_ACESSAR_CHAVE_PRIVADA = -30033;     // the private key cannot be reached to sign
inline constexpr int ERRO_SEM_CARIMBO = -30036;               // the signature carries no time-stamp token

// --- verification side (Verifier, the attribute readers, the extraction,
// the time-stamp token model, the classes Verificador and Carimbo)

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
inline constexpr int ERRO_SERIAL_LONGO = -30049;          // the token's serial number is longer than 160 bits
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
