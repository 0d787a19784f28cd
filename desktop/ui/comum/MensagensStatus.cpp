/*
 * Turns integer status codes from the signing server, the time-stamp server and the certificate
 * check into text for the user, using three constant tables of EntradaStatus built at namespace
 * scope. Every public function goes through buscar, a linear scan that returns the first row with
 * the code, or null. The two error-message functions pass their table and a fallback text to
 * montar, which joins the text, ". ", the word for error and the printed code. The certificate
 * function returns the text alone. The remaining functions hand out each table's codes in table
 * order, or the text object a row points at, without building a message.
 */
#include "desktop/ui/comum/MensagensStatus.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace orv::desktop::ui {
namespace {

// One row of a status table: the code that buscar compares, the text it reads with, and an
// optional printed form that montar uses instead of the decimal code. Rows are aggregates
// initialized in place, so the third member may be left out, and it then stays null.
struct EntradaStatus {
    // Matched exactly with == against the caller's code, so the stored value, sign included, must
    // equal what the server returns.
    int codigo;
    // Points at a text object that idioma::texto renders in the language in force. montar
    // dereferences it without a check, and textoStatusAssinatura and textoStatusCarimbo hand it
    // out, so no row may leave it null.
    const idioma::TTextoIdioma* texto;
    // The printed code where it is not the plain number (":-30001");
    // null prints the code itself, so the two can never disagree.
    const char* impressoProprio = nullptr;
};

// The two status tables: code by its name in the server's interface, text,
// and the odd printed forms. Kept in code order as the servers number them;
// -30009 of the signing server has no entry.
const EntradaStatus kTabelaAssinatura[] = {
    {codigos::ERRO_MEMORIA, &idioma::txtStatusAssinatura1, ":-1"},
    // Codes the servers gained on Linux: a wrong or unaskable PIN and the
    // signature rules of verification.
    {codigos::ERRO_ALGORITMO_NAO_ACEITO, &idioma::txtStatusAssinatura30074},
    {codigos::ERRO_CERTIFICADO_ASSINANTE, &idioma::txtStatusAssinatura30073},
    {codigos::ERRO_ATRIBUTO_RESUMO, &idioma::txtStatusAssinatura30072},
    {codigos::ERRO_ATRIBUTO_TIPO_CONTEUDO, &idioma::txtStatusAssinatura30071},
    {codigos::ERRO_SEM_ASSINATURA, &idioma::txtStatusAssinatura30070},
    {codigos::ERRO_PIN_SEM_PROMPT, &idioma::txtStatusAssinatura30061},
    {codigos::ERRO_PIN_INCORRETO, &idioma::txtStatusAssinatura30060},
    {codigos::ERRO_ADQUIRIR_PROVEDOR, &idioma::txtStatusAssinatura30039},
    {codigos::ERRO_EXCECAO_DATAS, &idioma::txtStatusAssinatura30038},
    {codigos::ERRO_EXCECAO_CARIMBO, &idioma::txtStatusAssinatura30037},
    {codigos::ERRO_SEM_CARIMBO, &idioma::txtStatusAssinatura30036},
    {codigos::ERRO_INFO_CARIMBO, &idioma::txtStatusAssinatura30035},
    {codigos::ERRO_CONTEUDO_CARIMBO, &idioma::txtStatusAssinatura30034},
    {codigos::ERRO_ACESSAR_CHAVE_PRIVADA, &idioma::txtStatusAssinatura30033},
    {codigos::ERRO_SEM_PROVEDOR, &idioma::txtStatusAssinatura30032},
    {codigos::ERRO_NAO_INICIALIZADO, &idioma::txtStatusAssinatura30031},
    {codigos::ERRO_SENHA_VAZIA, &idioma::txtStatusAssinatura30030},
    {codigos::ERRO_ASSINATURA_INVALIDA, &idioma::txtStatusAssinatura30029},
    {codigos::ERRO_CALCULAR_HASH, &idioma::txtStatusAssinatura30028},
    {codigos::ERRO_FORMATO_MEMORIA, &idioma::txtStatusAssinatura30027},
    {codigos::ERRO_DATA, &idioma::txtStatusAssinatura30026},
    {codigos::ERRO_DADOS_VAZIOS, &idioma::txtStatusAssinatura30025},
    {codigos::ERRO_PROVEDOR_TEXTO, &idioma::txtStatusAssinatura30024},
    {codigos::ERRO_CODIFICAR_ATRIBUTO, &idioma::txtStatusAssinatura30023},
    {codigos::ERRO_DATA_ASSINATURA, &idioma::txtStatusAssinatura30022},
    {codigos::ERRO_SEM_DESCRICAO, &idioma::txtStatusAssinatura30021},
    {codigos::ERRO_DECODIFICAR_MEMORIA, &idioma::txtStatusAssinatura30020},
    {codigos::ERRO_ABRIR_DOCUMENTO, &idioma::txtStatusAssinatura30019},
    {codigos::ERRO_INDICE_ASSINATURA, &idioma::txtStatusAssinatura30018},
    {codigos::ERRO_CONTEUDO_HASH, &idioma::txtStatusAssinatura30017},
    {codigos::ERRO_CRIAR_SAIDA, &idioma::txtStatusAssinatura30016},
    {codigos::ERRO_SEM_NOME_ARQUIVO, &idioma::txtStatusAssinatura30015},
    {codigos::ERRO_CERTIFICADO_INVALIDO, &idioma::txtStatusAssinatura30014},
    {codigos::ERRO_CONTEUDO_NAO_VERIFICADO, &idioma::txtStatusAssinatura30013},
    {codigos::ERRO_CERTIFICADO_NAO_VERIFICADO, &idioma::txtStatusAssinatura30012},
    {codigos::ERRO_HASH_DIFERENTE, &idioma::txtStatusAssinatura30011},
    {codigos::ERRO_SEM_NOME_DOCUMENTO, &idioma::txtStatusAssinatura30010},
    {codigos::ERRO_SAIDA_EXISTE, &idioma::txtStatusAssinatura30008},
    {codigos::ERRO_MENSAGEM, &idioma::txtStatusAssinatura30007},
    {codigos::ERRO_CHAVE_PRIVADA, &idioma::txtStatusAssinatura30006},
    {codigos::ERRO_CERTIFICADO_NAO_ENCONTRADO, &idioma::txtStatusAssinatura30005},
    {codigos::ERRO_EXTENSAO_ARQUIVO, &idioma::txtStatusAssinatura30004},
    {codigos::ERRO_ARQUIVO_VAZIO, &idioma::txtStatusAssinatura30003},
    {codigos::ERRO_DECODIFICAR_CMS, &idioma::txtStatusAssinatura30002},
    {codigos::ERRO_ARQUIVO_INEXISTENTE, &idioma::txtStatusAssinatura30001, ":-30001"},
    {codigos::ERRO_FLAG_INSTALACAO, &idioma::txtStatusAssinatura1102},
    {codigos::ERRO_TIPO_REPOSITORIO, &idioma::txtStatusAssinatura1101},
    {codigos::ERRO_ADICIONAR_A_LCR, &idioma::txtStatusAssinatura1002},
    {codigos::ERRO_ADICIONAR_CERTIFICADO, &idioma::txtStatusAssinatura1001},
    {codigos::CERTIFICADO_EXPIRADO, &idioma::txtStatusAssinatura903},
    {codigos::CERTIFICADO_AINDA_NAO_VALIDO, &idioma::txtStatusAssinatura902},
    {codigos::CERTIFICADO_REVOGADO, &idioma::txtStatusAssinatura901},
    {codigos::ERRO_NUMERO_SERIE_VAZIO, &idioma::txtStatusAssinatura802},
    {codigos::ERRO_HEXADECIMAL, &idioma::txtStatusAssinatura801},
    {codigos::ERRO_ABRIR_LCR_CACHE, &idioma::txtStatusAssinatura708},
    {codigos::ERRO_TAMANHO_LCR_CACHE, &idioma::txtStatusAssinatura707},
    {codigos::ERRO_BAIXAR_LCR_CACHE, &idioma::txtStatusAssinatura706},
    {codigos::LCR_NAO_INSTALADA, &idioma::txtStatusAssinatura705},
    {codigos::LCR_EXPIRADA, &idioma::txtStatusAssinatura704},
    {codigos::LCR_AINDA_NAO_VALIDA, &idioma::txtStatusAssinatura703},
    {codigos::ERRO_INSTALAR_LCR, &idioma::txtStatusAssinatura702},
    {codigos::ERRO_URL_LCR, &idioma::txtStatusAssinatura701},
    {codigos::ERRO_CARGA_PARCIAL, &idioma::txtStatusAssinatura609},
    {codigos::ERRO_EMISSOR_NAO_ENCONTRADO, &idioma::txtStatusAssinatura608},
    {codigos::ERRO_ABRIR_CERTIFICADO, &idioma::txtStatusAssinatura607},
    {codigos::ERRO_CARGA_CERTIFICADO, &idioma::txtStatusAssinatura606},
    {codigos::ERRO_LER_VALIDADE, &idioma::txtStatusAssinatura605},
    {codigos::ERRO_LER_THUMBPRINT, &idioma::txtStatusAssinatura604},
    {codigos::ERRO_LER_USO_CHAVE, &idioma::txtStatusAssinatura603},
    {codigos::ERRO_LER_USO_AVANCADO, &idioma::txtStatusAssinatura602},
    {codigos::ERRO_SEM_ENDERECO_LCR, &idioma::txtStatusAssinatura601},
    {codigos::ERRO_VISUALIZADOR, &idioma::txtStatusAssinatura502},
    {codigos::ERRO_POSICAO_LISTA, &idioma::txtStatusAssinatura501},
    {codigos::ERRO_FORMATO_ARQUIVO, &idioma::txtStatusAssinatura402},
    {codigos::ERRO_ARQUIVO, &idioma::txtStatusAssinatura401},
    {codigos::ERRO_CHAMADA_INTERROMPIDA, &idioma::txtStatusAssinatura311},
    {codigos::ERRO_ENDERECO_ERRADO, &idioma::txtStatusAssinatura310},
    {codigos::ERRO_ENDERECO_NAO_SUPORTADO, &idioma::txtStatusAssinatura309},
    {codigos::ERRO_CONEXAO_EM_ANDAMENTO, &idioma::txtStatusAssinatura308},
    {codigos::ERRO_CONEXAO_SEM_DADOS, &idioma::txtStatusAssinatura307},
    {codigos::ERRO_CONEXAO_INDETERMINADO, &idioma::txtStatusAssinatura306},
    {codigos::ERRO_SEM_CONEXAO, &idioma::txtStatusAssinatura305},
    {codigos::ERRO_ENDERECO_LCR_NAO_ENCONTRADO, &idioma::txtStatusAssinatura304},
    {codigos::ERRO_REDE_FORA_DO_AR, &idioma::txtStatusAssinatura303},
    {codigos::ERRO_SOCKET_NAO_PRONTO, &idioma::txtStatusAssinatura302},
    {codigos::ERRO_SOCKET, &idioma::txtStatusAssinatura301},
    {codigos::ERRO_LISTA_CERTIFICADOS_VAZIA, &idioma::txtStatusAssinatura204},
    {codigos::ERRO_REPOSITORIO_VAZIO, &idioma::txtStatusAssinatura203},
    {codigos::ERRO_SEM_CERTIFICADO, &idioma::txtStatusAssinatura202},
    {codigos::ERRO_ABRIR_REPOSITORIO, &idioma::txtStatusAssinatura201},
    // Codes the server gives that the stored table lacks: each reads what
    // happened instead of the CryptoAPI fallback.
    {codigos::ERRO_INDICE, &idioma::txtStatusAssinatura2},
    {codigos::ERRO_SEM_CAMPO_ICP_BRASIL, &idioma::txtStatusAssinatura610},
    {codigos::ERRO_LER_POLITICAS, &idioma::txtStatusAssinatura611},
    {codigos::ERRO_EXTENSAO_USO_AVANCADO, &idioma::txtStatusAssinatura612},
    {codigos::ERRO_RESTRICOES_BASICAS, &idioma::txtStatusAssinatura613},
    {codigos::ERRO_CAMINHO_CERTIFICACAO, &idioma::txtStatusAssinatura709},
    {codigos::ERRO_LCR_NAO_CONFERE, &idioma::txtStatusAssinatura710},
    {codigos::LCR_JA_INSTALADA, &idioma::txtStatusAssinatura711},
    {codigos::ERRO_CODIFICACAO_LCR, &idioma::txtStatusAssinatura712},
    {codigos::ERRO_REPOSITORIO_LCR, &idioma::txtStatusAssinatura713},
    {codigos::ERRO_BASE64, &idioma::txtStatusAssinatura803},
    {codigos::ERRO_BASE64_CERTIFICADO, &idioma::txtStatusAssinatura804},
    {codigos::ERRO_HTTP_401, &idioma::txtStatusAssinatura1201},
    {codigos::ERRO_HTTP_407, &idioma::txtStatusAssinatura1202},
    {codigos::ERRO_HTTP_500, &idioma::txtStatusAssinatura1203},
    {codigos::ERRO_HTTP_403, &idioma::txtStatusAssinatura1204},
    {codigos::ERRO_HTTP_404, &idioma::txtStatusAssinatura1205},
    {codigos::ERRO_INTERNET_12029, &idioma::txtStatusAssinatura1206},
    {codigos::ERRO_INTERNET_12002, &idioma::txtStatusAssinatura1207},
    {codigos::ERRO_INTERNET_12005, &idioma::txtStatusAssinatura1208},
    {codigos::ERRO_INTERNET_12154, &idioma::txtStatusAssinatura1209},
    {codigos::ERRO_INTERNET_12152, &idioma::txtStatusAssinatura1210},
    {codigos::ERRO_INTERNET_12044, &idioma::txtStatusAssinatura1211},
    {codigos::ERRO_INTERNET_12030, &idioma::txtStatusAssinatura1212},
    {codigos::ERRO_INTERNET_12031, &idioma::txtStatusAssinatura1213},
    {codigos::ERRO_INTERNET_12004, &idioma::txtStatusAssinatura1214},
    {codigos::ERRO_NOME_SUJEITO, &idioma::txtStatusAssinatura1215},
    {codigos::ERRO_NOME_EMISSOR, &idioma::txtStatusAssinatura1216},
    {codigos::ERRO_NAO_DESANEXADA, &idioma::txtStatusAssinatura30043},
    {codigos::ERRO_ABRIR_MENSAGEM, &idioma::txtStatusAssinatura30044},
    {codigos::ERRO_CONTAR_SIGNATARIOS, &idioma::txtStatusAssinatura30047},
    {codigos::ERRO_NONCE_LONGO, &idioma::txtStatusAssinatura30048},
    {codigos::ERRO_SERIAL_LONGO, &idioma::txtStatusAssinatura30049},
    {codigos::ERRO_VERSAO_CARIMBO, &idioma::txtStatusAssinatura30050},
    {codigos::ERRO_CARIMBADORA_NAO_CONFIAVEL, &idioma::txtStatusAssinatura30051},
};

// Same layout as the signing table and searched by the same linear scan. Because the scan stops at
// the first match, row order only changes what codigosCarimbo reports, and which row would win if
// a code were listed twice. No row here sets a printed form, so every stamp code prints as its
// decimal value.
const EntradaStatus kTabelaCarimbo[] = {
    {CodigosCarimbo::PIN_SEM_PROMPT, &idioma::txtStatusCarimbo50461},
    {CodigosCarimbo::PIN_INCORRETO, &idioma::txtStatusCarimbo50460},
    {CodigosCarimbo::SEM_USO_CARIMBO, &idioma::txtStatusCarimbo50417},
    {CodigosCarimbo::SEM_USO_EXTENDIDO, &idioma::txtStatusCarimbo50416},
    {CodigosCarimbo::CERTIFICADO_REVOGADO, &idioma::txtStatusCarimbo50415},
    {CodigosCarimbo::CERTIFICADO_SEM_ENDERECO_LCR, &idioma::txtStatusCarimbo50414},
    {CodigosCarimbo::LCR_NAO_INSTALADA, &idioma::txtStatusCarimbo50413},
    {CodigosCarimbo::LCR_EXPIRADA, &idioma::txtStatusCarimbo50412},
    {CodigosCarimbo::LCR_AINDA_NAO_VALIDA, &idioma::txtStatusCarimbo50411},
    {CodigosCarimbo::CERTIFICADO_EMISSOR_NAO_ENCONTRADO, &idioma::txtStatusCarimbo50410},
    {CodigosCarimbo::CERTIFICADO_EXPIRADO, &idioma::txtStatusCarimbo50409},
    {CodigosCarimbo::CERTIFICADO_AINDA_NAO_VALIDO, &idioma::txtStatusCarimbo50408},
    {CodigosCarimbo::CERTIFICADO_ACT_AUSENTE, &idioma::txtStatusCarimbo50407},
    {CodigosCarimbo::CERTIFICADO_NAO_CARREGADO, &idioma::txtStatusCarimbo50406},
    {CodigosCarimbo::CERTIFICADO_CARGA_PARCIAL, &idioma::txtStatusCarimbo50405},
    {CodigosCarimbo::CERTIFICADO_VALIDADE_ILEGIVEL, &idioma::txtStatusCarimbo50404},
    {CodigosCarimbo::SEM_CHAVE_PRIVADA, &idioma::txtStatusCarimbo50403},
    {CodigosCarimbo::CERTIFICADO_NAO_MOSTRADO, &idioma::txtStatusCarimbo50402},
    {CodigosCarimbo::CERTIFICADO_AUSENTE, &idioma::txtStatusCarimbo50401},
    {CodigosCarimbo::CERTIFICADO_AUTENTICACAO_AUSENTE, &idioma::txtStatusCarimbo50400},
    {CodigosCarimbo::RECUSA_SYSTEM_FAILURE, &idioma::txtStatusCarimbo50312},
    {CodigosCarimbo::RECUSA_ADD_INFO_NOT_AVAILABLE, &idioma::txtStatusCarimbo50311},
    {CodigosCarimbo::RECUSA_UNACCEPTED_EXTENSION, &idioma::txtStatusCarimbo50310},
    {CodigosCarimbo::RECUSA_UNACCEPTED_POLICY, &idioma::txtStatusCarimbo50309},
    {CodigosCarimbo::RECUSA_TIME_NOT_AVAILABLE, &idioma::txtStatusCarimbo50308},
    {CodigosCarimbo::RECUSA_BAD_DATA_FORMAT, &idioma::txtStatusCarimbo50307},
    {CodigosCarimbo::RECUSA_BAD_REQUEST, &idioma::txtStatusCarimbo50306},
    {CodigosCarimbo::RECUSA_BAD_ALG, &idioma::txtStatusCarimbo50305},
    {CodigosCarimbo::RECUSA_REVOGADA, &idioma::txtStatusCarimbo50304},
    {CodigosCarimbo::RECUSA_REVOGACAO_IMINENTE, &idioma::txtStatusCarimbo50303},
    {CodigosCarimbo::RECUSA_AGUARDE, &idioma::txtStatusCarimbo50302},
    {CodigosCarimbo::RECUSA_REJEITADA, &idioma::txtStatusCarimbo50301},
    {CodigosCarimbo::TCP_RECEBIMENTO_ERRO, &idioma::txtStatusCarimbo50207},
    {CodigosCarimbo::TCP_RECEBIMENTO_FALHOU, &idioma::txtStatusCarimbo50206},
    {CodigosCarimbo::TCP_ENVIO_INCOMPLETO, &idioma::txtStatusCarimbo50205},
    {CodigosCarimbo::TCP_HOST_DESCONHECIDO, &idioma::txtStatusCarimbo50204},
    {CodigosCarimbo::TCP_SOCKET_NAO_ABRE, &idioma::txtStatusCarimbo50203},
    {CodigosCarimbo::TCP_NAO_INICIADO, &idioma::txtStatusCarimbo50202},
    {CodigosCarimbo::TCP_CONEXAO_FALHOU, &idioma::txtStatusCarimbo50201},
    {CodigosCarimbo::HASH_ARQUIVO_FALHOU, &idioma::txtStatusCarimbo50119},
    {CodigosCarimbo::HASH_ASSINATURA_FALHOU, &idioma::txtStatusCarimbo50118},
    {CodigosCarimbo::REQUISICAO_NAO_GERADA, &idioma::txtStatusCarimbo50117},
    {CodigosCarimbo::NUMERO_SERIE_VAZIO, &idioma::txtStatusCarimbo50116},
    {CodigosCarimbo::NAO_HEXADECIMAL, &idioma::txtStatusCarimbo50115},
    {CodigosCarimbo::TIPO_SAIDA_INVALIDO, &idioma::txtStatusCarimbo50114},
    {CodigosCarimbo::MEMORIA_VAZIA, &idioma::txtStatusCarimbo50113},
    {CodigosCarimbo::SEM_RECIBO, &idioma::txtStatusCarimbo50112},
    {CodigosCarimbo::NAO_INICIALIZADO, &idioma::txtStatusCarimbo50111},
    {CodigosCarimbo::NONCE_DIFERENTE, &idioma::txtStatusCarimbo50110},
    {CodigosCarimbo::HASH_DIFERENTE, &idioma::txtStatusCarimbo50109},
    {CodigosCarimbo::NONCE_LONGO, &idioma::txtStatusCarimbo50108},
    {CodigosCarimbo::SERIAL_LONGO, &idioma::txtStatusCarimbo50107},
    {CodigosCarimbo::ASSINATURA_INVALIDA, &idioma::txtStatusCarimbo50106},
    {CodigosCarimbo::EXCECAO_RESPOSTA, &idioma::txtStatusCarimbo50105},
    {CodigosCarimbo::VERSAO_TSTINFO, &idioma::txtStatusCarimbo50104},
    {CodigosCarimbo::RESPOSTA_MALFORMADA, &idioma::txtStatusCarimbo50103},
    {CodigosCarimbo::SEM_TSTINFO, &idioma::txtStatusCarimbo50102},
    {CodigosCarimbo::SEM_MEMORIA, &idioma::txtStatusCarimbo50101},
    {CodigosCarimbo::PASTA_TEMPORARIA_FALHOU, &idioma::txtStatusCarimbo50022},
    {CodigosCarimbo::ENTRADA_E_TSR, &idioma::txtStatusCarimbo50021},
    {CodigosCarimbo::NAO_E_TSPK, &idioma::txtStatusCarimbo50020},
    {CodigosCarimbo::NAO_E_TSR, &idioma::txtStatusCarimbo50019},
    {CodigosCarimbo::ARQUIVO_NAO_ABRE, &idioma::txtStatusCarimbo50018},
    {CodigosCarimbo::NAO_E_PACOTE, &idioma::txtStatusCarimbo50017},
    {CodigosCarimbo::DOCUMENTO_EXISTE, &idioma::txtStatusCarimbo50016},
    {CodigosCarimbo::TSPK_EXISTE, &idioma::txtStatusCarimbo50015},
    {CodigosCarimbo::TSR_EXISTE, &idioma::txtStatusCarimbo50014},
    {CodigosCarimbo::ARQUIVO_INEXISTENTE, &idioma::txtStatusCarimbo50013},
    {CodigosCarimbo::PACOTE_SEM_DUAS_ENTRADAS, &idioma::txtStatusCarimbo50012},
    {CodigosCarimbo::ARQUIVO_NAO_COMPACTADO, &idioma::txtStatusCarimbo50011},
    {CodigosCarimbo::FALHA_INTERNA, &idioma::txtStatusCarimbo50001},
    // Codes the server gives that the stored table lacks, its HTTP transport
    // among them (an unreachable or silent authority is -1216): each reads
    // what happened instead of "FALHA em funções internas".
    {CodigosCarimbo::P7D_EXISTE, &idioma::txtStatusCarimbo50023},
    {CodigosCarimbo::ARQUIVO_NAO_LIDO, &idioma::txtStatusCarimbo50024},
    {CodigosCarimbo::ENTRADA_VAZIA, &idioma::txtStatusCarimbo50025},
    {CodigosCarimbo::SEM_ASSINANTES, &idioma::txtStatusCarimbo50026},
    {CodigosCarimbo::ASSINANTE_SEM_CARIMBO, &idioma::txtStatusCarimbo50027},
    {CodigosCarimbo::ASSINATURA_REQUISICAO_FALHOU, &idioma::txtStatusCarimbo50120},
    {CodigosCarimbo::IMPRINT_VAZIO, &idioma::txtStatusCarimbo50122},
    {CodigosCarimbo::ASSINANTE_JA_CARIMBADO, &idioma::txtStatusCarimbo50123},
    {CodigosCarimbo::ALGORITMO_IMPRINT_DESCONHECIDO, &idioma::txtStatusCarimbo50124},
    {CodigosCarimbo::OBJETO_NAO_INICIALIZADO, &idioma::txtStatusCarimbo50126},
    {CodigosCarimbo::SEM_PROVEDOR, &idioma::txtStatusCarimbo50437},
    {CodigosCarimbo::TOKEN_NAO_DECODIFICA, &idioma::txtStatusCarimbo50438},
    {CodigosCarimbo::VERSAO_TOKEN_ILEGIVEL, &idioma::txtStatusCarimbo50439},
    {CodigosCarimbo::CMS_FALHOU, &idioma::txtStatusCarimbo50440},
    {CodigosCarimbo::SEM_INFO_CHAVE, &idioma::txtStatusCarimbo50441},
    {CodigosCarimbo::CMS_SEM_PROPRIEDADE_CHAVE, &idioma::txtStatusCarimbo50442},
    {CodigosCarimbo::AUTORIDADE_NAO_CONFIAVEL, &idioma::txtStatusCarimbo50454},
    {CodigosCarimbo::REPOSITORIO_MY_NAO_ABRE, &idioma::txtStatusCarimbo50501},
    {CodigosCarimbo::REPOSITORIO_MY_USUARIO_NAO_ABRE, &idioma::txtStatusCarimbo50505},
    {CodigosCarimbo::CMS_NAO_DECODIFICA, &idioma::txtStatusCarimbo50601},
    {CodigosCarimbo::ATRIBUTO_NAO_CODIFICADO, &idioma::txtStatusCarimbo50701},
    {CodigosCarimbo::TOKEN_TAMANHO_ILEGIVEL, &idioma::txtStatusCarimbo50702},
    {CodigosCarimbo::TOKEN_NAO_VERIFICA, &idioma::txtStatusCarimbo50703},
    {CodigosCarimbo::TOKEN_IMPRINT_DIFERENTE, &idioma::txtStatusCarimbo50704},
    {CodigosCarimbo::TOKEN_EXCECAO, &idioma::txtStatusCarimbo50707},
    {CodigosCarimbo::HTTP_401, &idioma::txtStatusCarimbo1201},
    {CodigosCarimbo::HTTP_407, &idioma::txtStatusCarimbo1202},
    {CodigosCarimbo::HTTP_500, &idioma::txtStatusCarimbo1203},
    {CodigosCarimbo::HTTP_403, &idioma::txtStatusCarimbo1204},
    {CodigosCarimbo::HTTP_404, &idioma::txtStatusCarimbo1205},
    {CodigosCarimbo::HTTP_SEM_TAMANHO, &idioma::txtStatusCarimbo1215},
    {CodigosCarimbo::HTTP_ENVIO_FALHOU, &idioma::txtStatusCarimbo1216},
    {CodigosCarimbo::HTTP_CABECALHO_TAMANHO, &idioma::txtStatusCarimbo1217},
    {CodigosCarimbo::HTTP_CABECALHO_TIPO, &idioma::txtStatusCarimbo1218},
    {CodigosCarimbo::HTTP_CABECALHO_SEM_REQUISICAO, &idioma::txtStatusCarimbo1219},
    {CodigosCarimbo::HTTP_URL_INVALIDA, &idioma::txtStatusCarimbo1220},
    {CodigosCarimbo::HTTP_ABERTURA_SESSAO, &idioma::txtStatusCarimbo1221},
    {CodigosCarimbo::HTTP_ABERTURA_CONEXAO, &idioma::txtStatusCarimbo1222},
    {CodigosCarimbo::HTTP_ABERTURA_REQUISICAO, &idioma::txtStatusCarimbo1223},
    {CodigosCarimbo::HTTP_LEITURA_SEM_REQUISICAO, &idioma::txtStatusCarimbo1224},
    {CodigosCarimbo::HTTP_LEITURA_FALHOU, &idioma::txtStatusCarimbo1225},
};

// The certificate check's codes that a window can be left with once it has
// tried to install a path's CRLs (the chooser's "Instalar a LCR", the
// details window): the download's and the CRL's own. Only the text is shown.
const EntradaStatus kTabelaCertificado[] = {
    {codigos::ERRO_SOCKET, &idioma::txtStatusAssinatura301},
    {codigos::ERRO_SOCKET_NAO_PRONTO, &idioma::txtStatusAssinatura302},
    {codigos::ERRO_REDE_FORA_DO_AR, &idioma::txtStatusAssinatura303},
    {codigos::ERRO_ENDERECO_LCR_NAO_ENCONTRADO, &idioma::txtStatusAssinatura304},
    {codigos::ERRO_SEM_CONEXAO, &idioma::txtStatusAssinatura305},
    {codigos::ERRO_CONEXAO_INDETERMINADO, &idioma::txtStatusAssinatura306},
    {codigos::ERRO_CONEXAO_SEM_DADOS, &idioma::txtStatusAssinatura307},
    {codigos::ERRO_CONEXAO_EM_ANDAMENTO, &idioma::txtStatusAssinatura308},
    {codigos::ERRO_ENDERECO_NAO_SUPORTADO, &idioma::txtStatusAssinatura309},
    {codigos::ERRO_ENDERECO_ERRADO, &idioma::txtStatusAssinatura310},
    {codigos::ERRO_CHAMADA_INTERROMPIDA, &idioma::txtStatusAssinatura311},
    {codigos::ERRO_SEM_ENDERECO_LCR, &idioma::txtStatusAssinatura601},
    {codigos::ERRO_URL_LCR, &idioma::txtStatusAssinatura701},
    {codigos::ERRO_INSTALAR_LCR, &idioma::txtStatusAssinatura702},
    {codigos::LCR_AINDA_NAO_VALIDA, &idioma::txtStatusAssinatura703},
    {codigos::LCR_EXPIRADA, &idioma::txtStatusAssinatura704},
    {codigos::LCR_NAO_INSTALADA, &idioma::txtStatusAssinatura705},
    {codigos::ERRO_BAIXAR_LCR_CACHE, &idioma::txtStatusAssinatura706},
    {codigos::ERRO_TAMANHO_LCR_CACHE, &idioma::txtStatusAssinatura707},
    {codigos::ERRO_ABRIR_LCR_CACHE, &idioma::txtStatusAssinatura708},
};

// Takes the table as a reference to a fixed-size array, so N is deduced and std::begin and
// std::end cover the whole table; a plain pointer would lose the length. Each call scans up to N
// rows, and no index is kept between calls.
template <std::size_t N>
const EntradaStatus* buscar(const EntradaStatus (&tabela)[N], int codigo) {
    // The lambda captures the code by value and compares only the codigo member; the text and the
    // printed form play no part in matching.
    const auto it = std::find_if(std::begin(tabela), std::end(tabela),
                                 [codigo](const EntradaStatus& e) { return e.codigo == codigo; });
    // The address points into a namespace-scope constant array, so the returned pointer stays
    // valid for the life of the program. Null means the code has no row.
    return it != std::end(tabela) ? &*it : nullptr;
}

// Builds the full message for one code. A row that is found supplies the text and possibly its own
// printed form. Otherwise `reserva` supplies the text and the code prints in decimal. Example: a
// code with no row, say 42, reads as the fallback text, ". ", the error word and "42".
template <std::size_t N>
std::string montar(const EntradaStatus (&tabela)[N], const idioma::TTextoIdioma& reserva, int codigo) {
    std::string mensagem;
    // The pointer is declared inside the if, so it exists only in the found branch, and the else
    // branch can never dereference a null row.
    if (const EntradaStatus* e = buscar(tabela, codigo)) {
        // Texts are resolved on every call, not cached, so a message built after the language
        // changes reads in the new language.
        mensagem = idioma::texto(*e->texto);
        // The separator and the error word are appended the same way in both branches, so found
        // and fallback messages share one shape and differ only in their text and printed code.
        mensagem += ". ";
        // The printed code follows the error word with no space, so a negative code's own minus
        // sign is what separates them, as in "-30011" right after the word.
        mensagem += idioma::texto(idioma::txtErro);
        // Both arms of the conditional yield std::string, so the expression has one type. A
        // printed form replaces the whole number, as ":-30001" does for the missing-file row, and
        // is never combined with std::to_string(codigo).
        mensagem += e->impressoProprio ? std::string(e->impressoProprio) : std::to_string(codigo);
    } else {
        // With no row there is no printed form to consult, so only the fallback text differs from
        // the found case, and the code always prints as its plain decimal value.
        mensagem = idioma::texto(reserva);
        mensagem += ". ";
        mensagem += idioma::texto(idioma::txtErro);
        // std::to_string keeps the leading minus of a negative code, so an unlisted -123 prints as
        // "-123" after the error word.
        mensagem += std::to_string(codigo);
    }
    return mensagem;
}

// Copies the codes into a new vector in table order, one push per row. A code listed twice would
// appear twice, and the list is rebuilt on every call.
template <std::size_t N>
std::vector<int> codigos(const EntradaStatus (&tabela)[N]) {
    std::vector<int> v;
    for (const auto& e : tabela) v.push_back(e.codigo);
    return v;
}

}  // namespace

// Falls back to the text that the ERRO_MENSAGEM row already uses (txtStatusAssinatura30007). A
// code without a row therefore reads exactly like that row, except for the printed code.
std::string getMensagemErroAssinatura(int codigo) {
    return montar(kTabelaAssinatura, idioma::txtStatusAssinatura30007, codigo);
}

std::string getMensagemErroCarimbo(int codigo) {
    // The stamp fallback is the text the FALHA_INTERNA row already reads with, so an unlisted
    // stamp code reads like that row apart from the printed code.
    return montar(kTabelaCarimbo, idioma::txtStatusCarimbo50001, codigo);
}

// Searches the certificate table only, with no separator, error word, printed code or fallback
// text. Codes such as ERRO_SOCKET read the same text here as in signing messages, because both
// tables' rows point at the same text objects.
std::string getMensagemErroCertificado(int codigo) {
    const EntradaStatus* e = buscar(kTabelaCertificado, codigo);
    // An empty string is the only sign a caller gets that the code has no text. The rendered text,
    // like montar's, is in the language in force at the time of the call.
    return e ? idioma::texto(*e->texto) : std::string();
}

// Each list is built fresh from its table on every call, so a caller owns the vector and may keep
// or change it without affecting later calls.
std::vector<int> codigosAssinatura() { return codigos(kTabelaAssinatura); }
std::vector<int> codigosCarimbo() { return codigos(kTabelaCarimbo); }
std::vector<int> codigosCertificado() { return codigos(kTabelaCertificado); }

// Shares buscar and the table with getMensagemErroAssinatura, so a non-null result is exactly the
// text that function puts first. It returns the object rather than a rendered string, so the
// caller chooses when to render it.
const idioma::TTextoIdioma* textoStatusAssinatura(int codigo) {
    const EntradaStatus* e = buscar(kTabelaAssinatura, codigo);
    // Only the text pointer leaves; the row's printed form is dropped, and the pointer refers to
    // the same object the table holds.
    return e ? e->texto : nullptr;
}

// Same lookup on the stamp table: non-null exactly when getMensagemErroCarimbo would use a row
// instead of the FALHA_INTERNA fallback text.
const idioma::TTextoIdioma* textoStatusCarimbo(int codigo) {
    const EntradaStatus* e = buscar(kTabelaCarimbo, codigo);
    // As with the signing table, a miss yields null rather than the fallback text object, so the
    // caller can tell a listed code from an unlisted one.
    return e ? e->texto : nullptr;
}

}  // namespace orv::desktop::ui
