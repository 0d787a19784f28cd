#pragma once
// The status codes that the certificate object, its extension readers and its
// chain, validity and revocation checks give. 1 is success; the negative codes
// are the signing server's families (-2xx contexts and stores, -5xx viewer,
// -6xx fields, -7xx CRLs and paths, -8xx encodings, -9xx validity and
// revocation, -12xx name objects, -300xx dates).

namespace orv::certlib {

struct StatusCertificado {
    static constexpr int OK = 1;
    static constexpr int SEM_MEMORIA = -1;
    static constexpr int INDICE_INVALIDO = -2;
    static constexpr int REPOSITORIO_NAO_ABRE = -201;
    static constexpr int SEM_CONTEXTO = -202;
    static constexpr int VISUALIZADOR_AUSENTE = -502;
    static constexpr int SEM_ENDERECO_CRL = -601;
    static constexpr int FINALIDADES_ILEGIVEIS = -602;
    static constexpr int USO_CHAVE_ILEGIVEL = -603;
    static constexpr int HASH_ILEGIVEL = -604;
    static constexpr int DATAS_ILEGIVEIS = -605;
    static constexpr int CARGA_FALHOU_TODA = -606;
    static constexpr int EMISSOR_NAO_ENCONTRADO = -608;
    static constexpr int CARGA_FALHOU_EM_PARTE = -609;
    static constexpr int SEM_CAMPO_ICP_BRASIL = -610;
    static constexpr int POLITICAS_ILEGIVEIS = -611;
    static constexpr int USO_EXTENDIDO_ILEGIVEL = -612;
    static constexpr int RESTRICOES_BASICAS_ILEGIVEIS = -613;
    // CRL download (baixarCRL).
    static constexpr int CRL_URL_INVALIDA = -701;
    static constexpr int CRL_DOWNLOAD_FALHOU = -702;      // a WinInet error without a code of its own
    static constexpr int CRL_AINDA_NAO_VALIDA = -703;
    static constexpr int CRL_EXPIRADA = -704;
    static constexpr int SEM_CRL = -705;
    static constexpr int CRL_CACHE_NAO_BAIXADA = -706;
    static constexpr int CRL_CACHE_TAMANHO_ILEGIVEL = -707;
    static constexpr int CRL_CACHE_NAO_ABRE = -708;
    static constexpr int CADEIA_NAO_CONSTRUIDA = -709;
    static constexpr int CRL_NAO_SERVE = -710;
    static constexpr int HASH_VAZIO = -801;
    static constexpr int SERIAL_VAZIO = -802;
    static constexpr int REVOGADO = -901;
    static constexpr int AINDA_NAO_VALIDO = -902;
    static constexpr int EXPIRADO = -903;
    static constexpr int CRL_DOWNLOAD_TEMPO_ESGOTADO = -1207;  // WinInet 12002
    static constexpr int NOME_ASSUNTO_FALHOU = -1215;
    static constexpr int NOME_EMISSOR_FALHOU = -1216;
    static constexpr int DATA_INVALIDA = -30026;
    static constexpr int NAO_INICIALIZADO = -30031;  // the object holds no certificate yet
};

}  // namespace orv::certlib
