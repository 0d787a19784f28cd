/*
 * Runs the engine's time-stamping and verifying operations. A stamping call digests a file, a
 * memory block, a caller-given hash or each PKCS#7 signer's signature, sends one request through
 * enviarRequisicao, checks the reply through conferirResposta and the authority-trust rule, and
 * only then writes or returns output. The verifying calls load a stored response into a fresh
 * Recibo and compare it with the document, if one is given. recibo_ is the state they all share:
 * most operations replace it first through novoRecibo, and the field readers at the end report
 * whatever response it holds at that moment.
 */
#include "timestamp-server/engine/Protocolador.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "certificate-library/Arquivo.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/TstInfo.h"
#include "platform/os/RegularFile.h"
#include "timestamp-server/engine/ArquivoSaida.h"
#include "timestamp-server/engine/AssinadorRequisicao.h"
#include "timestamp-server/engine/CarimboPkcs7.h"
#include "timestamp-server/engine/CodificadorOID.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/PacoteTspk.h"
#include "timestamp-server/engine/PastaTemporaria.h"
#include "timestamp-server/engine/SaidaTspk.h"
#include "timestamp-server/engine/ConstantesTSPK.h"
#include "timestamp-server/engine/RequisicaoCarimbo.h"
#include "timestamp-server/engine/ServicoHash.h"
#include "timestamp-server/engine/TextoHexadecimal.h"

namespace orv::tspk {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Vista = std::span<const std::uint8_t>;

// Views the first n bytes of the string without copying. Callers must keep n within texto.size()
// and use the view only while texto lives.
Vista bytesDe(const std::string& texto, std::size_t n) {
    return Vista(reinterpret_cast<const std::uint8_t*>(texto.data()), n);
}

// The engine's digest code of a token's imprint algorithm; nullopt for one
// outside SHA-1, SHA-224, SHA-256 and SHA-512.
std::optional<std::int32_t> codigoDoAlgoritmo(std::string_view oid) {
    struct Par {
        std::string_view oid;
        std::int32_t codigo;
    };
    static constexpr Par pares[] = {
        {"1.3.14.3.2.26", 1},
        {"2.16.840.1.101.3.4.2.4", 224},
        {"2.16.840.1.101.3.4.2.1", 256},
        {"2.16.840.1.101.3.4.2.3", 512},
    };
    // Exact text match on the dotted form: "2.16.840.1.101.3.4.2.1" yields 256, and any other
    // spelling of the same OID yields nullopt.
    for (const auto& p : pares)
        if (p.oid == oid) return p.codigo;
    return std::nullopt;
}

}  // namespace

Protocolador::Protocolador() = default;
Protocolador::~Protocolador() = default;

// Turns each backslash into '/' and drops a separator whose preceding input character is '/'. A
// leading '/' is kept and a leading backslash is dropped. A '/' is appended unless the input ends
// in one. For example "a//b" becomes "a/b/" and "C:\x" becomes "C:/x/". Empty input stays empty.
std::string Protocolador::normalizarPasta(std::string_view pasta) {
    std::string saida;
    saida.reserve(pasta.size() + 1);
    for (std::size_t i = 0; i < pasta.size(); ++i) {
        const char c = pasta[i];
        if (c == '\\' || c == '/') {
            // The test looks at the given text, not at what was written.
            if (i == 0) {
                if (c == '/') saida.push_back('/');
            } else if (pasta[i - 1] != '/') {
                saida.push_back('/');
            }
        } else {
            saida.push_back(c);
        }
    }
    if (!pasta.empty() && pasta.back() != '/') saida.push_back('/');
    return saida;
}

void Protocolador::setPoliticaRequisicao(const std::string& oid) {
    // An empty OID keeps whatever policy was set before. Otherwise the dotted text's DER encoding
    // replaces it.
    if (oid.empty()) return;
    politica_ = CodificadorOID::oidParaDER(oid);
}

// Drops the previous receipt, so the field readers stop reporting the response of an earlier
// operation.
void Protocolador::novoRecibo() {
    // Every response carries the engine's time-stamping usage check, whatever
    // the operation that made it.
    recibo_ = std::make_unique<Recibo>(verificaUsoCarimbo_);
}

// Prepares a streaming source for a detached-signature check. Returns SUCESSO with fonte engaged,
// or an error code with fonte left as it was given.
int Protocolador::fonteDoDocumento(const std::string& documento, std::optional<orv::cms::ContentSource>& fonte) {
    // Checked through the bounded reader first: a FIFO or a device is refused at once.
    if (orv::os::openRegularFile(documento, std::numeric_limits<std::uint64_t>::max()).error !=
        orv::os::FileReadError::None)
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    // Memory exhaustion is reported apart from every other failure to build the source, which
    // counts as a file that cannot be opened.
    try {
        fonte.emplace(orv::cms::ContentSource::fromFile(documento));
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (const std::exception&) {
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    return CodigosTSPK::SUCESSO;
}

// ---- one exchange -------------------------------------------------------------

int Protocolador::enviarRequisicao(Vista hash, std::int32_t& nonce, Bytes& resposta, bool& porTcp) {
    // Cleared first, so a failed exchange never hands back bytes from an earlier one.
    resposta.clear();
    // Every request field comes from the engine's current settings; only the digest differs
    // between calls.
    ParametrosRequisicao parametros;
    parametros.hash = hash;
    parametros.politica = politica_;
    parametros.certificadoAutenticacao = certificadoAutenticacao_;
    parametros.tipoSaida = tipoSaida_;
    parametros.algoritmo = algoritmo_;
    parametros.incluirCertificado = incluirCertificado_ != 0;
    Bytes requisicao;
    // The nonce is produced here from geradorNonce_ and returned through `nonce`;
    // conferirNonceRecibo later compares the reply against exactly this value.
    int r = RequisicaoCarimbo::montarRequisicaoCarimbo(parametros, geradorNonce_, nonce, requisicao);
    if (r != CodigosTSPK::SUCESSO) return r;

    // Only the value 1 turns signing on. Only a negative result stops the exchange; a non-negative
    // one goes on with the signed bytes.
    if (reqAutenticada_ == 1) {
        Bytes assinada;
        r = AssinadorRequisicao::assinarRequisicao(requisicao, certificadoAutenticacao_, assinada);
        if (r < 0) return r;
        requisicao = std::move(assinada);
    }

    // Any server text that is not an HTTP URL goes over the raw socket with porta_. porTcp tells
    // the caller which transport failed, which protocolaMemoria uses to remap its errors.
    porTcp = !ConexaoInternet::isURLHttp(servidor_);
    return porTcp ? socket_.trocar(servidor_, porta_, requisicao, resposta)
                  : internet_.trocar(servidor_, requisicao, resposta);
}

int Protocolador::conferirResposta(Vista resposta, Vista hash, std::int32_t nonce, Vista documento) {
    // The last argument asks verificar for its full token check in every form but the detached
    // signature, which has no nonce or imprint to read.
    int r = recibo_->verificar(resposta, tipoSaida_, documento, tipoSaida_ != 2);
    if (!CodigosTSPK::sucesso(r)) return r;
    if (tipoSaida_ != 2) {
        // Both checks run. When both fail, the nonce code is the one returned, because it is
        // assigned last.
        if (conferirHashRecibo(hash) != CodigosTSPK::SUCESSO) r = CodigosTSPK::HASH_DIFERENTE;
        if (conferirNonceRecibo(nonce) != CodigosTSPK::SUCESSO) r = CodigosTSPK::NONCE_DIFERENTE;
        if (!CodigosTSPK::sucesso(r)) return r;
    }
    // Trust is judged only after the content checks pass. A success code "with modifications" from
    // verificar survives when the authority is trusted.
    const int confianca = conferirConfiancaCarimbo(resposta, tipoSaida_ == 2);
    return confianca == CodigosTSPK::SUCESSO ? r : confianca;
}

int Protocolador::conferirConfiancaCarimbo(Vista resposta, bool assinaturaDestacada) const {
    // The rule the verifying operations apply, applied before anything is
    // written or embedded: the suite never keeps a token it would refuse.
    if (conferirAutoridadeRecibo(resposta, assinaturaDestacada) == CodigosTSPK::SUCESSO) return CodigosTSPK::SUCESSO;
    // With the usage check on, a signer without the purpose keeps its own code.
    if (verificaUsoCarimbo_ != 0 && recibo_ &&
        Recibo::verificarUsoCarimbo(recibo_->certificado()) != CodigosTSPK::SUCESSO)
        return CodigosTSPK::SEM_USO_CARIMBO;
    // Reached when the usage check is off, when no receipt exists, or when the signer does have
    // the time-stamping purpose yet is not trusted.
    return CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;
}

int Protocolador::resultadoCarimbo(int verificacao) const {
    // For the detached form, only an exact SUCESSO means plain granted. Callers pass anything else
    // only after CodigosTSPK::sucesso accepted it, so it means granted with modifications.
    if (tipoSaida_ == 2) return verificacao == CodigosTSPK::SUCESSO ? CodigosTSPK::CONCEDIDO
                                                                   : CodigosTSPK::CONCEDIDO_COM_MODIFICACOES;
    // Granted (0) or granted with modifications (1): the check refuses every other status.
    return recibo_->getStatus() == 1 ? CodigosTSPK::CONCEDIDO_COM_MODIFICACOES : CodigosTSPK::CONCEDIDO;
}

// ---- stamping -----------------------------------------------------------------

int Protocolador::protocolaArquivo(const std::string& documento) {
    // With no output folder chosen, the document's own folder, normalized to end in '/', is handed
    // to setCaminhoArqSaida before the names below are built from pastaSaida_.
    if (pastaSaida_.empty()) setCaminhoArqSaida(normalizarPasta(orv::certlib::pastaDoArquivo(documento)));
    const std::string base =
        pastaSaida_ + orv::certlib::nomeDoArquivo(documento) + orv::certlib::extensaoDoArquivo(documento);
    // The package name and the response name share the base and differ only in extension; the
    // response extension depends on tipoSaida_.
    const std::string nomePacote = base + std::string(EXTENSAO_TSPK);
    const std::string nomeResposta = base + std::string(tipoSaida_ == 2 ? EXTENSAO_P7D : EXTENSAO_TSR);
    // Renewed before any check, so even a refused call leaves no earlier response for the readers.
    novoRecibo();

    // Checks run in this order: the document exists, the output type is 0 to 2, the input is not
    // itself a .tsr, and the one output name this type will write is still free.
    if (!ArquivoSaida::existeArquivo(documento)) return CodigosTSPK::ARQUIVO_INEXISTENTE;
    if (tipoSaida_ < 0 || tipoSaida_ > 2) return CodigosTSPK::TIPO_SAIDA_INVALIDO;
    if (orv::certlib::extensaoDoArquivo(documento) == EXTENSAO_TSR) return CodigosTSPK::ENTRADA_E_TSR;
    if (tipoSaida_ == 1 && ArquivoSaida::existeNome(nomeResposta)) return CodigosTSPK::TSR_EXISTE;
    if (tipoSaida_ == 2 && ArquivoSaida::existeNome(nomeResposta)) return CodigosTSPK::P7D_EXISTE;
    if (tipoSaida_ == 0 && ArquivoSaida::existeNome(nomePacote)) return CodigosTSPK::TSPK_EXISTE;

    Bytes hash;
    Bytes bytesDocumento;
    int r = CodigosTSPK::SUCESSO;
    // For a package the document is read whole into memory and digested from those bytes. The
    // other types digest the file directly.
    if (tipoSaida_ == 0) {
        // A package that could not be read back is refused before anything is sent.
        if (!PacoteTspk::nomeAceito(orv::certlib::nomeDoArquivo(documento) + orv::certlib::extensaoDoArquivo(documento)))
            return CodigosTSPK::ARQUIVO_NAO_COMPACTADO;
        // The package holds the very bytes that were digested: a document
        // changed meanwhile cannot end up beside a token for other bytes.
        if ((r = ArquivoSaida::lerArquivo(documento, bytesDocumento)) != CodigosTSPK::SUCESSO)
            return r == CodigosTSPK::SEM_MEMORIA ? r : CodigosTSPK::HASH_ARQUIVO_FALHOU;
        ServicoHash::criarHashAlgoritmo(bytesDocumento, hash, algoritmo_);
    } else {
        // Only this path's error code is passed through as is; the package path maps read failures
        // to HASH_ARQUIVO_FALHOU unless memory ran out.
        r = ServicoHash::calcularHashArquivo(documento, hash, algoritmo_);
        if (r != CodigosTSPK::SUCESSO) return r;
    }

    std::int32_t nonce = 0;
    Bytes resposta;
    bool porTcp = false;
    if ((r = enviarRequisicao(hash, nonce, resposta, porTcp)) != CodigosTSPK::SUCESSO) return r;

    // The detached path reopens the document from disk for the signature check. It gets no digest
    // or nonce comparison, only the signature and the trust rule.
    if (tipoSaida_ == 2) {
        // The detached signature is checked against the document's bytes, streamed.
        std::optional<orv::cms::ContentSource> fonte;
        if ((r = fonteDoDocumento(documento, fonte)) != CodigosTSPK::SUCESSO) return r;
        r = recibo_->verificarDestacada(resposta, *fonte);
        if (CodigosTSPK::sucesso(r)) {
            const int confianca = conferirConfiancaCarimbo(resposta, true);
            if (confianca != CodigosTSPK::SUCESSO) r = confianca;
        }
    } else {
        // No document bytes are passed: for types 0 and 1 the imprint is compared with `hash`
        // instead.
        r = conferirResposta(resposta, hash, nonce, Vista());
    }
    if (!CodigosTSPK::sucesso(r)) return r;

    if (tipoSaida_ == 0) {
        const std::string entrada = orv::certlib::nomeDoArquivo(documento) + orv::certlib::extensaoDoArquivo(documento);
        // gravarPacote refuses an existing package name itself, so a name taken after the early
        // check still fails rather than being overwritten.
        const int pacote = PacoteTspk::gravarPacote(nomePacote, entrada, bytesDocumento, resposta);
        if (pacote != CodigosTSPK::SUCESSO) return pacote;
        // Set only after the file is written, so a failed call never points the caller at an
        // output it did not make.
        nomeArqSaida_ = nomePacote;
        return resultadoCarimbo(r);
    }
    // Exclusive creation reports the same "exists" code as the early check when another writer
    // takes the name in between.
    const int gravado = ArquivoSaida::gravarExclusivo(
        nomeResposta, resposta, tipoSaida_ == 2 ? CodigosTSPK::P7D_EXISTE : CodigosTSPK::TSR_EXISTE);
    if (gravado != CodigosTSPK::SUCESSO) return gravado;
    nomeArqSaida_ = nomeResposta;
    return resultadoCarimbo(r);
}

int Protocolador::protocolaMemoria(const std::string& bloco, std::int32_t tamanho) {
    novoRecibo();
    // tamanho must lie in 1..bloco.size(). Only the first tamanho bytes are stamped: a 10-byte
    // block with tamanho 4 digests bytes 0 to 3.
    if (bloco.empty() || tamanho <= 0 || static_cast<std::size_t>(tamanho) > bloco.size())
        return CodigosTSPK::MEMORIA_VAZIA;
    const Vista dados = bytesDe(bloco, static_cast<std::size_t>(tamanho));
    Bytes hash;
    ServicoHash::criarHashAlgoritmo(dados, hash, algoritmo_);

    std::int32_t nonce = 0;
    Bytes resposta;
    bool porTcp = false;
    int r = enviarRequisicao(hash, nonce, resposta, porTcp);
    if (r != CodigosTSPK::SUCESSO) {
        // Only in this operation, and only over TCP, are an unknown host and a socket that could
        // not start both reported as a failed connection.
        if (porTcp && (r == CodigosTSPK::TCP_HOST_DESCONHECIDO || r == CodigosTSPK::TCP_NAO_INICIADO))
            return CodigosTSPK::TCP_CONEXAO_FALHOU;
        return r;
    }
    // The detached form needs the stamped bytes themselves to check its signature; the other forms
    // need only the digest.
    r = conferirResposta(resposta, hash, nonce, tipoSaida_ == 2 ? dados : Vista());
    if (!CodigosTSPK::sucesso(r)) return r;
    // The response is kept as hexadecimal text only after every check has passed.
    memoriaProtocolada_ = orv::certlib::binarioParaHex(resposta);
    return resultadoCarimbo(r);
}

int Protocolador::protocolaHash(const std::string& hashHex) {
    novoRecibo();
    // The output file is named after the hexadecimal text exactly as given, in the output folder.
    const std::string nome = pastaSaida_ + hashHex + std::string(tipoSaida_ == 2 ? EXTENSAO_P7D : EXTENSAO_TSR);
    const int codigoExiste = tipoSaida_ == 2 ? CodigosTSPK::P7D_EXISTE : CodigosTSPK::TSR_EXISTE;
    Bytes hash;
    if (const int r = decodificarTextoHex(hashHex, hash); r != CodigosTSPK::SUCESSO) return r;
    // The request carries exactly the algorithm's digest length; anything else
    // would stamp bytes the caller never meant.
    if (hash.size() != ServicoHash::tamanhoHash(algoritmo_)) return CodigosTSPK::REQUISICAO_NAO_GERADA;
    // Checked after decoding and length, so malformed text reports its own code even when the file
    // exists.
    if (ArquivoSaida::existeNome(nome)) return codigoExiste;

    std::int32_t nonce = 0;
    Bytes resposta;
    bool porTcp = false;
    int r = enviarRequisicao(hash, nonce, resposta, porTcp);
    if (r != CodigosTSPK::SUCESSO) return r;

    int verificacao = CodigosTSPK::SUCESSO;
    if (tipoSaida_ == 2) {
        // There is no document at hand: the detached signature is checked
        // against the digest that was sent, which its message-digest
        // attribute must carry, and its signer must be a trusted authority.
        verificacao = recibo_->verificarDestacadaPorHash(resposta, hash);
        if (verificacao != CodigosTSPK::SUCESSO) return verificacao;
        const int confianca = conferirConfiancaCarimbo(resposta, true);
        if (confianca != CodigosTSPK::SUCESSO) return confianca;
    } else {
        verificacao = conferirResposta(resposta, hash, nonce, Vista());
        if (!CodigosTSPK::sucesso(verificacao)) return verificacao;
    }
    if ((r = ArquivoSaida::gravarExclusivo(nome, resposta, codigoExiste)) != CodigosTSPK::SUCESSO) return r;
    nomeArqSaida_ = nome;
    return resultadoCarimbo(verificacao);
}

// ---- verifying ----------------------------------------------------------------

int Protocolador::verificarResposta(Vista resposta, const std::string& documentoArquivo, Vista documentoMemoria,
                                    bool documentoEmMemoria) {
    // "No document" means an empty view for the memory route and an empty path for the file route.
    const bool semDocumento = documentoEmMemoria ? documentoMemoria.empty() : documentoArquivo.empty();
    if (tipoSaida_ == 2) {
        int r;
        // A pipe or a device named as the document is refused, never read as "no data".
        if (!documentoEmMemoria && !documentoArquivo.empty() &&
            orv::os::openRegularFile(documentoArquivo, std::numeric_limits<std::uint64_t>::max()).error ==
                orv::os::FileReadError::NotRegular)
            return CodigosTSPK::ARQUIVO_NAO_ABRE;
        // Only a non-empty file takes the streamed route. A missing or zero-length file falls to
        // the memory route with documentoMemoria, which is empty in that case.
        if (!documentoEmMemoria && !documentoArquivo.empty() && orv::certlib::tamanhoArquivo(documentoArquivo) > 0) {
            // Streamed, whatever the document's size; only a regular file.
            std::optional<orv::cms::ContentSource> fonte;
            if ((r = fonteDoDocumento(documentoArquivo, fonte)) != CodigosTSPK::SUCESSO) return r;
            r = recibo_->verificarDestacada(resposta, *fonte);
        } else {
            r = recibo_->verificar(resposta, tipoSaida_, documentoMemoria, false);
        }
        // Authority is judged only for a signature that checked out, at the current time.
        if (CodigosTSPK::sucesso(r) && conferirAutoridadeRecibo(resposta, true) != CodigosTSPK::SUCESSO)
            return CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;
        if (r == CodigosTSPK::SUCESSO) return CodigosTSPK::VALIDO_CONFERE;
        if (r == CodigosTSPK::SUCESSO_COM_MODIFICACOES) return CodigosTSPK::VALIDO_MODIFICADO_CONFERE;
        return r;
    }

    // The token is checked without the document first. Its authority is then judged at its own
    // generation time, before any document is read.
    const int r = recibo_->verificar(resposta, tipoSaida_, Vista(), true);
    if (!CodigosTSPK::sucesso(r)) return r;
    if (conferirAutoridadeRecibo(resposta, false) != CodigosTSPK::SUCESSO) return CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;
    const bool modificado = r == CodigosTSPK::SUCESSO_COM_MODIFICACOES;
    if (semDocumento)
        return modificado ? CodigosTSPK::VALIDO_MODIFICADO_SEM_DOCUMENTO : CodigosTSPK::VALIDO_SEM_DOCUMENTO;

    // The document is digested with the algorithm the token names, whatever
    // the engine's setting for new requests.
    const auto algoritmo = codigoDoAlgoritmo(recibo_->resposta().info.algoritmoImprint);
    if (!algoritmo) return CodigosTSPK::ALGORITMO_IMPRINT_DESCONHECIDO;
    Bytes hash;
    if (documentoEmMemoria) {
        ServicoHash::criarHashAlgoritmo(documentoMemoria, hash, *algoritmo);
    } else {
        // A named document that is absent is refused here rather than reported as valid without a
        // document.
        if (!ArquivoSaida::existeArquivo(documentoArquivo)) return CodigosTSPK::ARQUIVO_NAO_ABRE;
        const int h = ServicoHash::calcularHashArquivo(documentoArquivo, hash, *algoritmo);
        if (h != CodigosTSPK::SUCESSO) return h;
    }
    if (conferirHashRecibo(hash) != CodigosTSPK::SUCESSO) return CodigosTSPK::HASH_DIFERENTE;
    return modificado ? CodigosTSPK::VALIDO_MODIFICADO_CONFERE : CodigosTSPK::VALIDO_CONFERE;
}

int Protocolador::conferirAutoridadeRecibo(Vista resposta, bool assinaturaDestacada) const {
    // Without a receipt there is no signer to judge.
    if (!recibo_) return CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;
    // The detached signature carries no generation time: the authority is judged now.
    if (assinaturaDestacada) return VerificacaoToken::conferirAutoridade(recibo_->certificado(), resposta, std::nullopt);
    const auto& r = recibo_->resposta();
    // The token's own bytes and its generation time are what the authority rule judges.
    return VerificacaoToken::conferirAutoridade(recibo_->certificado(), r.token.bytes, r.info.dataGeracao);
}

int Protocolador::verificaTSR(const std::string& arquivoResposta, const std::string& documento) {
    novoRecibo();
    if (!ArquivoSaida::existeArquivo(arquivoResposta)) return CodigosTSPK::ARQUIVO_INEXISTENTE;
    const std::string extensao = orv::certlib::extensaoDoArquivo(arquivoResposta);
    // Either extension is accepted. Whether the bytes are read as a detached signature or as a
    // response depends on tipoSaida_, not on the extension.
    if (extensao != EXTENSAO_TSR && extensao != EXTENSAO_P7D) return CodigosTSPK::NAO_E_TSR;
    Bytes resposta;
    const int lido = ArquivoSaida::lerArquivo(arquivoResposta, resposta);
    if (lido != CodigosTSPK::SUCESSO) return lido;
    return verificarResposta(resposta, documento, Vista(), false);
}

int Protocolador::verificaProtocolacaoMemoria(const std::string& respostaHex, std::int32_t tamanhoHex,
                                              const std::string& documento, std::int32_t tamanhoDocumento) {
    novoRecibo();
    // A non-positive length counts as zero characters, and a length past the text is cut to the
    // text's size.
    const std::size_t caracteres = std::min<std::size_t>(tamanhoHex > 0 ? static_cast<std::size_t>(tamanhoHex) : 0,
                                                         respostaHex.size());
    Bytes resposta;
    // Every character the length covers must be part of the hexadecimal
    // text: bytes decoded before a stray character are not the response the
    // caller gave, however well they read.
    if (const int r = decodificarTextoHex(std::string_view(respostaHex).substr(0, caracteres), resposta);
        r != CodigosTSPK::SUCESSO)
        return r;
    // Keeps at most one byte per two covered characters; for example, 7 characters leave at most 3
    // bytes.
    if (resposta.size() > caracteres / 2) resposta.resize(caracteres / 2);

    Vista documentoBloco;
    // A non-positive document length means no document. A length past the text is refused rather
    // than shortened.
    if (tamanhoDocumento > 0) {
        if (static_cast<std::size_t>(tamanhoDocumento) > documento.size()) return CodigosTSPK::MEMORIA_VAZIA;
        documentoBloco = bytesDe(documento, static_cast<std::size_t>(tamanhoDocumento));
    }
    return verificarResposta(resposta, std::string(), documentoBloco, true);
}

int Protocolador::verificaTSPK(const std::string& pacote) {
    novoRecibo();
    if (!ArquivoSaida::existeArquivo(pacote)) return CodigosTSPK::ARQUIVO_INEXISTENTE;
    if (orv::certlib::extensaoDoArquivo(pacote) != EXTENSAO_TSPK) return CodigosTSPK::NAO_E_TSPK;

    // Removed with everything in it on every way out.
    PastaTemporaria temporaria;
    // Without a private folder nothing is extracted.
    if (!temporaria.criar()) return CodigosTSPK::PASTA_TEMPORARIA_FALHOU;
    std::string nomeDocumento, nomeResposta;
    // temporaria.pasta() ends in '/', which extrairTSPK requires. On failure no extracted file
    // remains.
    int r = PacoteTspk::extrairTSPK(pacote, temporaria.pasta(), nomeDocumento, nomeResposta);
    if (r != CodigosTSPK::SUCESSO) return r;
    const std::string documentoExtraido = temporaria.pasta() + nomeDocumento;
    const std::string respostaExtraida = temporaria.pasta() + nomeResposta;

    // The copies below are made whatever this verification returned.
    const int resultado = verificaTSR(respostaExtraida, documentoExtraido);

    if (pastaSaida_.empty()) setCaminhoArqSaida(normalizarPasta(orv::certlib::pastaDoArquivo(pacote)));
    // The package's base name, not the entries' names, names the copies.
    const std::string alvoDocumento = pastaSaida_ + orv::certlib::nomeDoArquivo(pacote);
    const std::string alvoResposta = alvoDocumento + std::string(EXTENSAO_TSR);
    // Only the value 1 allows replacing existing copies.
    const bool sobrescrever = sobrescrever_ == 1;
    int copia = CodigosTSPK::SUCESSO;
    bool documentoCriado = false;
    // An operacao_ of 1 copies the document, 2 copies the response and 3 copies both; any other
    // value copies nothing.
    if (operacao_ == 1 || operacao_ == 3)
        copia = SaidaTspk::copiarArquivo(documentoExtraido, alvoDocumento, sobrescrever, CodigosTSPK::DOCUMENTO_EXISTE,
                                         &documentoCriado, pacote);
    if (copia == CodigosTSPK::SUCESSO && (operacao_ == 2 || operacao_ == 3)) {
        copia = SaidaTspk::copiarArquivo(respostaExtraida, alvoResposta, sobrescrever, CodigosTSPK::TSR_EXISTE, nullptr,
                                         pacote);
        // A failed run leaves no half of its outputs behind.
        if (copia != CodigosTSPK::SUCESSO && documentoCriado) ::unlink(alvoDocumento.c_str());
    }

    // Treats the valid codes as one contiguous range from VALIDO_CONFERE to
    // VALIDO_MODIFICADO_SEM_DOCUMENTO; any result in it clears nomeArqSaida_.
    if (resultado >= CodigosTSPK::VALIDO_CONFERE && resultado <= CodigosTSPK::VALIDO_MODIFICADO_SEM_DOCUMENTO)
        nomeArqSaida_.clear();
    // A failed copy takes precedence over the verification result.
    return copia == CodigosTSPK::SUCESSO ? resultado : copia;
}

// ---- stamping PKCS#7 signatures ------------------------------------------------------

int Protocolador::carimbarMensagemPkcs7(Bytes& mensagemBytes, bool& alterada) {
    // Works on a decoded copy. mensagemBytes changes only at the final encode, so any early return
    // leaves the caller's bytes as they were.
    alterada = false;
    std::optional<orv::cms::SignedDataMessage> mensagem;
    try {
        mensagem.emplace(orv::cms::SignedDataMessage::decode(orv::cms::ByteView(mensagemBytes)));
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::CMS_NAO_DECODIFICA;
    }
    // A message with no signers is refused, not treated as already stamped.
    if (mensagem->signerCount() == 0) return CodigosTSPK::SEM_ASSINANTES;
    // Nothing to do: no authority is asked, nothing is rewritten.
    if (CarimboPkcs7::assinaturasCarimbadas(*mensagem)) return CodigosTSPK::SUCESSO;

    // Two passes at most: a signer left without a token after the first is tried once more.
    for (int passada = 0; passada < 2 && !CarimboPkcs7::assinaturasCarimbadas(*mensagem); ++passada) {
        for (std::size_t i = 0; i < mensagem->signerCount(); ++i) {
            // One status entry is appended per signer on each pass, and nothing here clears the
            // list. With two signers both stamped in the first pass, a second pass would add two
            // more entries, each ASSINANTE_JA_CARIMBADO.
            statusCarimbos_.push_back(CodigosTSPK::SUCESSO);
            // The reference stays valid only until the next push_back, which comes on the next
            // iteration.
            std::int32_t& status = statusCarimbos_.back();
            if (CarimboPkcs7::assinanteCarimbado(*mensagem, i)) {
                status = CodigosTSPK::ASSINANTE_JA_CARIMBADO;
                continue;
            }
            Bytes hash;
            int r = CarimboPkcs7::hashAssinaturaAssinante(*mensagem, i, algoritmo_, hash);
            // Records the failure in this signer's entry and stops the whole message; signers
            // after it get no entry in this call.
            if (r != CodigosTSPK::SUCESSO) return status = r;

            // A fresh receipt for each signer, so the hash and nonce checks see this signer's
            // response only.
            novoRecibo();
            std::int32_t nonce = 0;
            Bytes resposta;
            bool porTcp = false;
            if ((r = enviarRequisicao(hash, nonce, resposta, porTcp)) != CodigosTSPK::SUCESSO) return status = r;
            r = conferirResposta(resposta, hash, nonce, Vista());
            if (!CodigosTSPK::sucesso(r)) return status = r;
            // Only a token that stood in a checked TimeStampResp goes into a
            // signature; a detached signature or the fixed-layout form is none.
            const Bytes& token = recibo_->resposta().token.bytes;
            // The token must come from a parsed TimeStampResp; an empty token or a
            // detached-signature reply cannot be embedded.
            if (tipoSaida_ == 2 || token.empty()) return status = CodigosTSPK::TOKEN_NAO_DECODIFICA;
            if ((r = CarimboPkcs7::anexarCarimboAssinatura(*mensagem, i, token)) != CodigosTSPK::SUCESSO)
                return status = r;
            alterada = true;
        }
    }
    // Even after two passes, a signer still without a token fails the message without encoding it.
    if (!CarimboPkcs7::assinaturasCarimbadas(*mensagem)) return CodigosTSPK::CMS_FALHOU;
    try {
        mensagemBytes = mensagem->encode();
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::CMS_FALHOU;
    }
    return CodigosTSPK::SUCESSO;
}

int Protocolador::carimbarArquivoPkcs7(const std::string& arquivo) {
    if (!ArquivoSaida::existeArquivo(arquivo)) return CodigosTSPK::ARQUIVO_INEXISTENTE;
    Bytes mensagem;
    const int lido = ArquivoSaida::lerArquivo(arquivo, mensagem);
    // Running out of memory keeps its own code; every other read failure becomes ARQUIVO_NAO_LIDO.
    if (lido == CodigosTSPK::SEM_MEMORIA) return lido;
    if (lido != CodigosTSPK::SUCESSO) return CodigosTSPK::ARQUIVO_NAO_LIDO;
    // An empty file is refused before decoding is attempted.
    if (mensagem.empty()) return CodigosTSPK::ENTRADA_VAZIA;
    bool alterada = false;
    const int r = carimbarMensagemPkcs7(mensagem, alterada);
    if (r != CodigosTSPK::SUCESSO) return r;
    // Written once, after every signer succeeded, through a temporary file
    // and a rename; a file that needed nothing keeps its bytes untouched.
    if (!alterada) return CodigosTSPK::SUCESSO;
    return SaidaTspk::substituir(arquivo, mensagem);
}

int Protocolador::carimbarMemoriaPkcs7(const std::string& blocoHex, std::int32_t tamanho) {
    // A failed run leaves no stamped block that could pass for its result.
    memoriaCarimbada_.clear();
    // A non-positive length counts as zero, and a length past the text is cut to the text's size.
    const std::size_t caracteres =
        std::min<std::size_t>(tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0, blocoHex.size());
    if (caracteres == 0) return CodigosTSPK::ENTRADA_VAZIA;
    Bytes mensagem;
    if (const int r = decodificarTextoHex(std::string_view(blocoHex).substr(0, caracteres), mensagem);
        r != CodigosTSPK::SUCESSO)
        return r;
    bool alterada = false;
    const int r = carimbarMensagemPkcs7(mensagem, alterada);
    if (r != CodigosTSPK::SUCESSO) return r;
    // When no signer needed a token, the decoded bytes are returned as they were, converted back
    // to hexadecimal.
    memoriaCarimbada_ = orv::certlib::binarioParaHex(mensagem);
    return CodigosTSPK::SUCESSO;
}

int Protocolador::verificaTST(const std::string& tokenHex, const std::string& hashHex) {
    // The receipt is dropped, so after this call the field readers return empty text and the
    // checks return SEM_RECIBO; the token is judged by verificador_ alone.
    recibo_.reset();
    return verificador_.verificar(tokenHex, hashHex);
}

// ---- checks on the current response ----------------------------------------------

int Protocolador::mostrarCertificadoTSA() {
    if (!recibo_) return CodigosTSPK::SEM_RECIBO;
    const auto* certificado = recibo_->certificado();
    if (!certificado) return CodigosTSPK::CERTIFICADO_AUSENTE;
    // Only the value 1 from mostrarCertificado counts as shown.
    return certificado->mostrarCertificado() == 1 ? CodigosTSPK::SUCESSO : CodigosTSPK::CERTIFICADO_NAO_MOSTRADO;
}

int Protocolador::conferirHashRecibo(Vista hash) const {
    if (!recibo_) return CodigosTSPK::SEM_RECIBO;
    const auto& imprint = recibo_->resposta().info.imprint;
    // The imprint's declared length, its actual size and the digest's size must all agree before
    // the bytes are compared.
    if (static_cast<std::size_t>(recibo_->resposta().info.tamanhoImprint) != hash.size() ||
        imprint.size() != hash.size() || !std::equal(imprint.begin(), imprint.end(), hash.begin()))
        return CodigosTSPK::HASH_DIFERENTE;
    return CodigosTSPK::SUCESSO;
}

int Protocolador::conferirNonceRecibo(std::int32_t nonce) const {
    if (!recibo_) return CodigosTSPK::SEM_RECIBO;
    // A response to our request must echo our nonce (RFC 3161 section
    // 2.4.2): present, and the same number (leading zero bytes aside).
    const auto& info = recibo_->resposta().info;
    // A response that carries no nonce fails, even one that is otherwise valid.
    if (!info.temNonce) return CodigosTSPK::NONCE_DIFERENTE;
    // Our nonce is written big-endian and both sides lose their leading zero bytes. For example,
    // nonce 0x1234 gives {00,00,12,34}, which becomes {12,34} and matches a token nonce of
    // {00,12,34}.
    const auto n = static_cast<std::uint32_t>(nonce);
    const std::uint8_t nosso[4] = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                   static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    const Vista a = orv::cms::withoutLeadingZeros(info.nonceBytes);
    const Vista b = orv::cms::withoutLeadingZeros(Vista(nosso, 4));
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()) ? CodigosTSPK::SUCESSO
                                                                             : CodigosTSPK::NONCE_DIFERENTE;
}

std::int32_t Protocolador::getStatusCarimbo(std::int32_t indice) const {
    // An index outside the recorded statuses gives NAO_INICIALIZADO rather than failing.
    if (indice < 0 || static_cast<std::size_t>(indice) >= statusCarimbos_.size()) return CodigosTSPK::NAO_INICIALIZADO;
    return statusCarimbos_[static_cast<std::size_t>(indice)];
}

// ---- field readers -----------------------------------------------------------------

std::string Protocolador::getVersaoRecibo() const {
    // Without a receipt every field reader gives empty text.
    return recibo_ ? std::to_string(recibo_->resposta().info.versao) : std::string();
}

std::string Protocolador::getPoliticaRecibo() const {
    return recibo_ ? recibo_->resposta().info.politica.value_or(std::string()) : std::string();
}

std::string Protocolador::getHashRecibo() const {
    return recibo_ ? orv::certlib::binarioParaHex(recibo_->resposta().info.imprint) : std::string();
}

std::string Protocolador::getNumeroSerieRecibo() const {
    // The whole serial number the token carries, not only its last four bytes.
    if (!recibo_) return {};
    const InfoRecibo& info = recibo_->resposta().info;
    // Falls back to the numeric field when the token's serial bytes are empty. When the decimal
    // conversion yields nothing, "0" is returned.
    if (info.serialBytes.empty()) return std::to_string(info.numeroSerie);
    const std::string texto = orv::certlib::binarioParaDecimal(info.serialBytes);
    return texto.empty() ? std::string("0") : texto;
}

std::string Protocolador::getDataRecibo() const {
    return recibo_ ? recibo_->resposta().info.dataGeracao.value_or(std::string()) : std::string();
}

std::string Protocolador::getPrecisaoSegundosRecibo() const {
    if (!recibo_ || !recibo_->resposta().info.precisao) return {};
    return std::to_string(recibo_->resposta().info.precisao->segundos);
}

std::string Protocolador::getPrecisaoMilisegundosRecibo() const {
    if (!recibo_ || !recibo_->resposta().info.precisao) return {};
    return std::to_string(recibo_->resposta().info.precisao->milisegundos);
}

std::string Protocolador::getPrecisaoMicrosegundosRecibo() const {
    if (!recibo_ || !recibo_->resposta().info.precisao) return {};
    return std::to_string(recibo_->resposta().info.precisao->microsegundos);
}

std::string Protocolador::getOrderingRecibo() const {
    return recibo_ ? std::to_string(recibo_->resposta().info.ordering) : std::string();
}

std::string Protocolador::getNonceRecibo() const {
    return recibo_ ? std::to_string(recibo_->resposta().info.nonce) : std::string();
}

std::string Protocolador::getStatusRecibo() const {
    return recibo_ ? std::to_string(recibo_->getStatus()) : std::string();
}

std::string Protocolador::getFailureInfoRecibo() const {
    return recibo_ ? std::to_string(recibo_->getFalha()) : std::string();
}

std::string Protocolador::getOIDExtensaoAlvara() const {
    if (!recibo_ || !recibo_->resposta().info.extensao) return {};
    return recibo_->resposta().info.extensao->oid;
}

std::string Protocolador::getValorExtensaoAlvara() const {
    if (!recibo_ || !recibo_->resposta().info.extensao) return {};
    const auto& valor = recibo_->resposta().info.extensao->valor;
    // The value's bytes as text, up to their length (and to a zero byte, as a C string reads them).
    const auto fim = std::find(valor.begin(), valor.end(), std::uint8_t{0});
    return std::string(valor.begin(), fim);
}

std::string Protocolador::getCriticaExtensaoAlvara() const {
    if (!recibo_ || !recibo_->resposta().info.extensao) return {};
    // The criticality flag is given as the words "sim" or "não".
    return recibo_->resposta().info.extensao->critica ? "sim" : "não";
}

const orv::certlib::Certificate* Protocolador::certificadoTSA() const {
    return recibo_ ? recibo_->certificado() : nullptr;
}

// Calls the chosen subject getter with the argument 0 on the current authority certificate;
// without a certificate it returns empty text.
std::string Protocolador::campoTSA(CampoNome campo) const {
    const auto* c = certificadoTSA();
    return c ? (c->*campo)(0) : std::string();
}

std::string Protocolador::getTSAAssunto() const {
    const auto* c = certificadoTSA();
    return c ? c->getAssunto() : std::string();
}
std::string Protocolador::getTSACN() const { return campoTSA(&orv::certlib::Certificate::getAssuntoCN); }
std::string Protocolador::getTSAO() const { return campoTSA(&orv::certlib::Certificate::getAssuntoO); }
std::string Protocolador::getTSAOU() const { return campoTSA(&orv::certlib::Certificate::getAssuntoOU); }
std::string Protocolador::getTSAL() const { return campoTSA(&orv::certlib::Certificate::getAssuntoL); }
std::string Protocolador::getTSAS() const { return campoTSA(&orv::certlib::Certificate::getAssuntoS); }
std::string Protocolador::getTSAC() const { return campoTSA(&orv::certlib::Certificate::getAssuntoC); }
std::string Protocolador::getTSAE() const { return campoTSA(&orv::certlib::Certificate::getAssuntoE); }
// Gives the certificate's identifier from getIdCertificado, or empty text when there is no
// certificate.
std::string Protocolador::getTSAHash() const {
    const auto* c = certificadoTSA();
    return c ? c->getIdCertificado() : std::string();
}

}  // namespace orv::tspk
