#pragma once
// The status codes OrvTSPKCom's methods return, by name: what a client
// compares a result with. Every engine operation gives a signed 32-bit
// status: 50001 (50002 granted with modifications) for success, the
// PKIStatus 0 or 1 for the stamping operations, 10 to 13 for the verifying
// ones, and negative codes grouped by family:
//   -500xx files, outputs and packages    -501xx request, token and engine
//   -502xx transport (TCP)                -503xx refusals by the authority
//   -504xx certificates                   -505xx stores
//   -506xx CMS                            -507xx request signing, token checks
//   -12xx  the HTTP transport (the numbers the signing server's CRL download
//          uses for the same HTTP statuses and failed steps)

namespace orv::tspk {

struct CodigosTSPK {
    // --- successes
    static constexpr int SUCESSO = 50001;
    static constexpr int SUCESSO_COM_MODIFICACOES = 50002;
    // PKIStatus of a stamping operation.
    static constexpr int CONCEDIDO = 0;
    static constexpr int CONCEDIDO_COM_MODIFICACOES = 1;
    // Verifying operations.
    static constexpr int VALIDO_CONFERE = 10;
    static constexpr int VALIDO_SEM_DOCUMENTO = 11;
    static constexpr int VALIDO_MODIFICADO_CONFERE = 12;
    static constexpr int VALIDO_MODIFICADO_SEM_DOCUMENTO = 13;

    // --- -500xx files, outputs and packages
    static constexpr int FALHA_INTERNA = -50001;
    static constexpr int ARQUIVO_NAO_COMPACTADO = -50011;
    static constexpr int PACOTE_SEM_DUAS_ENTRADAS = -50012;
    static constexpr int ARQUIVO_INEXISTENTE = -50013;
    static constexpr int TSR_EXISTE = -50014;
    static constexpr int TSPK_EXISTE = -50015;
    static constexpr int DOCUMENTO_EXISTE = -50016;
    // Also: a package whose archive is unreadable or holds an unsafe entry.
    static constexpr int NAO_E_PACOTE = -50017;
    static constexpr int ARQUIVO_NAO_ABRE = -50018;
    static constexpr int NAO_E_TSR = -50019;
    static constexpr int NAO_E_TSPK = -50020;
    static constexpr int ENTRADA_E_TSR = -50021;
    static constexpr int PASTA_TEMPORARIA_FALHOU = -50022;
    static constexpr int P7D_EXISTE = -50023;
    static constexpr int ARQUIVO_NAO_LIDO = -50024;
    static constexpr int ENTRADA_VAZIA = -50025;
    static constexpr int SEM_ASSINANTES = -50026;
    static constexpr int ASSINANTE_SEM_CARIMBO = -50027;
    // Given by earlier builds for operations they did not have yet; no
    // operation gives it now. Kept so that the number keeps its meaning.
    static constexpr int NAO_DISPONIVEL = -50099;

    // --- -501xx request, token and engine
    static constexpr int SEM_MEMORIA = -50101;
    static constexpr int SEM_TSTINFO = -50102;
    static constexpr int RESPOSTA_MALFORMADA = -50103;
    static constexpr int VERSAO_TSTINFO = -50104;
    static constexpr int EXCECAO_RESPOSTA = -50105;
    static constexpr int ASSINATURA_INVALIDA = -50106;
    static constexpr int SERIAL_LONGO = -50107;
    static constexpr int NONCE_LONGO = -50108;
    static constexpr int HASH_DIFERENTE = -50109;
    static constexpr int NONCE_DIFERENTE = -50110;
    static constexpr int NAO_INICIALIZADO = -50111;
    static constexpr int SEM_RECIBO = -50112;
    static constexpr int MEMORIA_VAZIA = -50113;
    static constexpr int TIPO_SAIDA_INVALIDO = -50114;
    static constexpr int NAO_HEXADECIMAL = -50115;
    // (class Certificado) the serial number's text comes out empty.
    static constexpr int NUMERO_SERIE_VAZIO = -50116;
    // The request cannot be built: a digest whose length is not the
    // algorithm's, a policy or a signature too long for its field.
    static constexpr int REQUISICAO_NAO_GERADA = -50117;
    static constexpr int HASH_ASSINATURA_FALHOU = -50118;
    static constexpr int HASH_ARQUIVO_FALHOU = -50119;
    static constexpr int ASSINATURA_REQUISICAO_FALHOU = -50120;
    static constexpr int IMPRINT_VAZIO = -50122;
    // (stamp result of one signer) the signer already carried a token.
    static constexpr int ASSINANTE_JA_CARIMBADO = -50123;
    // The classes Repositorio and Certificado: the object holds no store
    // engine or no certificate yet (inicialize was not called or failed).
    static constexpr int OBJETO_NAO_INICIALIZADO = -50126;

    // The token's imprint names a digest other than SHA-1, SHA-224, SHA-256
    // and SHA-512, so the document cannot be checked against it.
    static constexpr int ALGORITMO_IMPRINT_DESCONHECIDO = -50124;

    // --- -502xx TCP transport
    static constexpr int TCP_CONEXAO_FALHOU = -50201;
    static constexpr int TCP_NAO_INICIADO = -50202;
    static constexpr int TCP_SOCKET_NAO_ABRE = -50203;       // earlier builds: the socket cannot be opened
    static constexpr int TCP_HOST_DESCONHECIDO = -50204;
    static constexpr int TCP_ENVIO_INCOMPLETO = -50205;
    static constexpr int TCP_RECEBIMENTO_FALHOU = -50206;
    static constexpr int TCP_RECEBIMENTO_ERRO = -50207;      // earlier builds: the answer arrived broken

    // --- -503xx refusals by the authority: earlier builds told the
    // PKIStatus apart (rejection, waiting, revocation warning, revocation);
    // the engine now reports the PKIFailureInfo that follows.
    static constexpr int RECUSA_REJEITADA = -50301;
    static constexpr int RECUSA_AGUARDE = -50302;
    static constexpr int RECUSA_REVOGACAO_IMINENTE = -50303;
    static constexpr int RECUSA_REVOGADA = -50304;
    // PKIFailureInfo
    static constexpr int RECUSA_BAD_ALG = -50305;
    static constexpr int RECUSA_BAD_REQUEST = -50306;
    static constexpr int RECUSA_BAD_DATA_FORMAT = -50307;
    static constexpr int RECUSA_TIME_NOT_AVAILABLE = -50308;
    static constexpr int RECUSA_UNACCEPTED_POLICY = -50309;
    static constexpr int RECUSA_UNACCEPTED_EXTENSION = -50310;
    static constexpr int RECUSA_ADD_INFO_NOT_AVAILABLE = -50311;
    static constexpr int RECUSA_SYSTEM_FAILURE = -50312;

    // --- -504xx certificates
    static constexpr int CERTIFICADO_AUTENTICACAO_AUSENTE = -50400;
    static constexpr int CERTIFICADO_AUSENTE = -50401;
    static constexpr int CERTIFICADO_NAO_MOSTRADO = -50402;
    static constexpr int SEM_CHAVE_PRIVADA = -50403;
    static constexpr int CERTIFICADO_ACT_AUSENTE = -50407;  // earlier builds: the authority's certificate is not held
    static constexpr int SEM_USO_EXTENDIDO = -50416;
    static constexpr int SEM_USO_CARIMBO = -50417;
    static constexpr int SEM_PROVEDOR = -50437;
    static constexpr int TOKEN_NAO_DECODIFICA = -50438;
    static constexpr int VERSAO_TOKEN_ILEGIVEL = -50439;
    static constexpr int CMS_FALHOU = -50440;
    static constexpr int SEM_INFO_CHAVE = -50441;
    static constexpr int CMS_SEM_PROPRIEDADE_CHAVE = -50442;
    // The authentication key's PIN or passphrase (told apart from a missing
    // or removed token, -50403 / -50440).
    static constexpr int PIN_INCORRETO = -50460;   // the token refused the PIN, or the key file the passphrase
    static constexpr int PIN_SEM_PROMPT = -50461;  // needed, and nothing can ask it (no prompt, no pinentry, no terminal)
    // The token's signer certificate does not chain to a "ROOT" store or
    // lacks the time-stamping purpose: the token proves no time.
    static constexpr int AUTORIDADE_NAO_CONFIAVEL = -50454;

    // --- the class Certificado: the certificate library's codes as this
    // server reports them (engine/CodigosTSPK.h maps one onto the other).
    // Besides these: success is SUCESSO, an object not initialised
    // OBJETO_NAO_INICIALIZADO, no certificate CERTIFICADO_AUSENTE, no viewer
    // CERTIFICADO_NAO_MOSTRADO, a bad hexadecimal text NAO_HEXADECIMAL, the
    // store not opened REPOSITORIO_MY_NAO_ABRE and the CRL download's
    // time-out TCP_RECEBIMENTO_FALHOU.
    static constexpr int CERTIFICADO_SEM_MEMORIA = -50127;
    static constexpr int CERTIFICADO_INDICE_INVALIDO = -50128;   // index outside the certification path
    // The same number as SEM_CHAVE_PRIVADA: the class Certificado gives it
    // for a thumbprint it cannot read.
    static constexpr int CERTIFICADO_IMPRESSAO_ILEGIVEL = -50403;
    static constexpr int CERTIFICADO_VALIDADE_ILEGIVEL = -50404;
    static constexpr int CERTIFICADO_CARGA_PARCIAL = -50405;
    // Also any failure the library raises instead of answering with a code.
    static constexpr int CERTIFICADO_NAO_CARREGADO = -50406;
    static constexpr int CERTIFICADO_AINDA_NAO_VALIDO = -50408;
    static constexpr int CERTIFICADO_EXPIRADO = -50409;
    static constexpr int CERTIFICADO_EMISSOR_NAO_ENCONTRADO = -50410;
    static constexpr int LCR_AINDA_NAO_VALIDA = -50411;
    static constexpr int LCR_EXPIRADA = -50412;
    static constexpr int LCR_NAO_INSTALADA = -50413;
    static constexpr int CERTIFICADO_SEM_ENDERECO_LCR = -50414;
    static constexpr int CERTIFICADO_REVOGADO = -50415;
    static constexpr int CERTIFICADO_FINALIDADES_ILEGIVEIS = -50418;
    static constexpr int CERTIFICADO_USO_CHAVE_ILEGIVEL = -50419;
    static constexpr int LCR_DOWNLOAD_CACHE_FALHOU = -50420;
    static constexpr int LCR_URL_INVALIDA = -50421;
    static constexpr int LCR_TAMANHO_CACHE_ILEGIVEL = -50422;
    static constexpr int LCR_DOWNLOAD_FALHOU = -50423;          // a WinInet error without a code of its own
    static constexpr int LCR_CACHE_NAO_ABRE = -50424;
    static constexpr int CERTIFICADO_CAMINHO_NAO_CONSTRUIDO = -50425;
    static constexpr int CERTIFICADO_USO_EXTENDIDO_ILEGIVEL = -50443;
    static constexpr int CERTIFICADO_RESTRICOES_BASICAS_ILEGIVEIS = -50444;
    static constexpr int CERTIFICADO_NOME_SUJEITO_FALHOU = -50449;
    static constexpr int CERTIFICADO_NOME_EMISSOR_FALHOU = -50450;
    static constexpr int CERTIFICADO_DATA_INVALIDA = -50451;
    static constexpr int CERTIFICADO_SEM_CAMPO_ICP_BRASIL = -50452;
    static constexpr int CERTIFICADO_POLITICAS_ILEGIVEIS = -50453;

    // --- -505xx stores
    static constexpr int REPOSITORIO_MY_NAO_ABRE = -50501;
    // A certificate cannot be added to a store: bytes that are not one
    // certificate, hexadecimal text that is not, a store that cannot be
    // opened or written, or a "Root" add the trust confirmation refused.
    static constexpr int CERTIFICADO_NAO_ADICIONADO = -50502;
    // A record of a certificate record file is not closed by ">".
    static constexpr int REGISTRO_NAO_FECHADO = -50503;
    // A record names a store word other than "root", "ca" and "normal".
    static constexpr int PALAVRA_REPOSITORIO_INVALIDA = -50504;
    static constexpr int REPOSITORIO_MY_USUARIO_NAO_ABRE = -50505;

    // --- -506xx CMS
    static constexpr int CMS_NAO_DECODIFICA = -50601;

    // --- -507xx request signing, token checks
    static constexpr int ATRIBUTO_NAO_CODIFICADO = -50701;
    static constexpr int TOKEN_TAMANHO_ILEGIVEL = -50702;
    static constexpr int TOKEN_NAO_VERIFICA = -50703;
    static constexpr int TOKEN_IMPRINT_DIFERENTE = -50704;
    static constexpr int TOKEN_EXCECAO = -50707;

    // --- -12xx HTTP transport
    static constexpr int HTTP_401 = -1201;
    static constexpr int HTTP_407 = -1202;
    static constexpr int HTTP_500 = -1203;
    static constexpr int HTTP_403 = -1204;
    static constexpr int HTTP_404 = -1205;
    static constexpr int HTTP_SEM_TAMANHO = -1215;  // also: no request when sending
    static constexpr int HTTP_ENVIO_FALHOU = -1216; // also: any other HTTP status
    static constexpr int HTTP_CABECALHO_TAMANHO = -1217;
    static constexpr int HTTP_CABECALHO_TIPO = -1218;
    static constexpr int HTTP_CABECALHO_SEM_REQUISICAO = -1219;
    static constexpr int HTTP_URL_INVALIDA = -1220;
    static constexpr int HTTP_ABERTURA_SESSAO = -1221;
    static constexpr int HTTP_ABERTURA_CONEXAO = -1222;
    static constexpr int HTTP_ABERTURA_REQUISICAO = -1223;
    static constexpr int HTTP_LEITURA_SEM_REQUISICAO = -1224;
    static constexpr int HTTP_LEITURA_FALHOU = -1225;

    static constexpr bool sucesso(int codigo) {
        return codigo == SUCESSO || codigo == SUCESSO_COM_MODIFICACOES;
    }
};

// A stamping operation's success: granted, or granted with modifications.
constexpr bool isCarimboConcedido(int codigo) {
    return codigo == CodigosTSPK::SUCESSO || codigo == CodigosTSPK::SUCESSO_COM_MODIFICACOES;
}

}  // namespace orv::tspk
