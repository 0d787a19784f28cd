#include "certificate-library/OrvX509CRL.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/Viewers.h"
#include "platform/os/LastError.h"
#include "platform/os/Process.h"

namespace orv::certlib {

namespace crypt = orv::crypt;

namespace {

// E_FAIL: an unexpected failure outside the store's own errors.
constexpr std::int32_t CODIGO_E_FAIL = static_cast<std::int32_t>(0x80004005u);
// Longest file name component written by visualizar (NAME_MAX less ".crl").
constexpr std::size_t TAMANHO_MAXIMO_NOME = 240;

std::int32_t codigoDe(const crypt::CryptError& e) { return static_cast<std::int32_t>(e.windowsCode()); }

[[noreturn]] void falhaCriacao(std::int32_t codigo) {
    orv::os::setLastError(static_cast<std::uint32_t>(codigo));
    throw OrvX509CRLCreateException(codigo);
}

crypt::CrlContext contextoDeDer(std::span<const std::uint8_t> der) {
    try {
        return crypt::CrlContext::fromDer(der);
    } catch (const crypt::CryptError& e) {
        falhaCriacao(codigoDe(e));
    }
}

[[noreturn]] void recusar(const char* mensagem, std::int32_t codigo) {
    orv::os::setLastError(static_cast<std::uint32_t>(codigo));
    throw OrvX509CRLInstalarException(mensagem, codigo);
}

// One DER header read within [pos, fim): tag and content bounds. false when
// it does not fit.
bool lerCabecalho(std::span<const std::uint8_t> der, std::size_t& pos, std::uint8_t& tag, std::size_t& conteudo,
                  std::size_t& fimConteudo) {
    if (pos + 2 > der.size()) return false;
    tag = der[pos];
    std::size_t tamanho = der[pos + 1];
    std::size_t p = pos + 2;
    if (tamanho & 0x80) {
        const std::size_t n = tamanho & 0x7F;
        if (n == 0 || n > 4 || p + n > der.size()) return false;
        tamanho = 0;
        for (std::size_t i = 0; i < n; ++i) tamanho = (tamanho << 8) | der[p + i];
        p += n;
    }
    if (tamanho > der.size() - p) return false;
    conteudo = p;
    fimConteudo = p + tamanho;
    return true;
}

// The OID of the signature algorithm inside the signed part (TBSCertList),
// the one the CRL's own fields name. The outer one, which must equal it, is
// the fallback.
std::string oidAlgoritmoInterno(const crypt::CrlContext& contexto) {
    const std::span<const std::uint8_t> der(contexto.der());
    std::size_t pos = 0, ini = 0, fim = 0;
    std::uint8_t tag = 0;
    if (lerCabecalho(der, pos, tag, ini, fim) && tag == 0x30) {  // CertificateList
        pos = ini;
        if (lerCabecalho(der, pos, tag, ini, fim) && tag == 0x30) {  // TBSCertList
            pos = ini;
            if (lerCabecalho(der, pos, tag, ini, fim) && tag == 0x02) {  // version
                pos = fim;
                lerCabecalho(der, pos, tag, ini, fim);
            }
            if (tag == 0x30) {  // AlgorithmIdentifier
                pos = ini;
                if (lerCabecalho(der, pos, tag, ini, fim) && tag == 0x06)
                    return oidParaTexto(der.subspan(ini, fim - ini));
            }
        }
    }
    return contexto.signatureAlgorithmOid();
}

// The last path component of `nome` with control characters dropped, cut
// to a length the file system takes.
std::string componenteSeguro(const std::string& nome) {
    const auto barra = nome.find_last_of("/\\");
    std::string ultimo = barra == std::string::npos ? nome : nome.substr(barra + 1);
    std::string limpo;
    for (unsigned char c : ultimo)
        if (c >= 0x20 && c != 0x7F) limpo.push_back(static_cast<char>(c));
    if (limpo.size() > TAMANHO_MAXIMO_NOME) {
        std::size_t corte = TAMANHO_MAXIMO_NOME;
        // do not cut a UTF-8 sequence in two
        while (corte > 0 && (static_cast<unsigned char>(limpo[corte]) & 0xC0) == 0x80) --corte;
        limpo.resize(corte);
    }
    return limpo;
}

}  // namespace

struct OrvX509CRL::Dados {
    crypt::CrlContext contexto;
    std::optional<DataCRL> dataInicio;
    std::optional<DataCRL> dataTermino;
    std::optional<OrvX509AlgoritmoAssinatura> algoritmo;
    std::optional<EmissorCRL> emissor;
    ExtensoesCRL extensoes;
};

OrvX509CRL::OrvX509CRL() : d_(std::make_unique<Dados>()) {}

OrvX509CRL::OrvX509CRL(const std::uint8_t* codificada, std::int32_t tamanho) : OrvX509CRL() {
    if (!codificada || tamanho <= 0) return;
    carregar(contextoDeDer({codificada, static_cast<std::size_t>(tamanho)}));
}

OrvX509CRL::OrvX509CRL(std::span<const std::uint8_t> codificada) : OrvX509CRL() {
    if (codificada.empty()) return;
    carregar(contextoDeDer(codificada));
}

OrvX509CRL::OrvX509CRL(const crypt::CrlContext& contexto) : OrvX509CRL() {
    if (!contexto) return;
    // A context of its own over the list the given one has already parsed.
    carregar(contexto.detached());
}

OrvX509CRL::OrvX509CRL(const std::string& arquivo) : OrvX509CRL() {
    BlocoDados bytes = lerArquivoBinario(arquivo);
    if (bytes.vazio()) return;
    // DER first; then the same bytes read as Base64 text, armoured or bare.
    try {
        carregar(crypt::CrlContext::fromDer(bytes.bytes()));
        return;
    } catch (const crypt::CryptError&) {
    }
    BlocoDados decodificados = decodificarTextoBase64(std::move(bytes));
    if (decodificados.vazio())
        falhaCriacao(static_cast<std::int32_t>(crypt::CryptError::windowsCodeOf(crypt::CryptErrc::Malformed)));
    carregar(contextoDeDer(decodificados.bytes()));
}

OrvX509CRL::~OrvX509CRL() = default;
OrvX509CRL::OrvX509CRL(OrvX509CRL&&) noexcept = default;
OrvX509CRL& OrvX509CRL::operator=(OrvX509CRL&&) noexcept = default;

void OrvX509CRL::carregar(crypt::CrlContext contexto) {
    auto d = std::make_unique<Dados>();
    try {
        // Every entry reads, or there is no CRL object: a list that lookups
        // could not read would answer "not listed" for what it revokes.
        contexto.readEntries();
        d->algoritmo.emplace(oidAlgoritmoInterno(contexto));
        d->emissor.emplace(contexto.issuer());
        d->dataInicio.emplace(contexto.thisUpdate());
        // Without nextUpdate the date is the zero file time, 01/01/1601.
        d->dataTermino.emplace(contexto.nextUpdate().value_or(orv::os::FileTime{}));
        for (const auto& extensao : contexto.extensions()) d->extensoes.oferecer(extensao);
    } catch (const crypt::CryptError& e) {
        falhaCriacao(codigoDe(e));
    }
    d->contexto = std::move(contexto);
    d_ = std::move(d);
}

bool OrvX509CRL::vazia() const { return !d_ || !d_->contexto; }

const crypt::CrlContext& OrvX509CRL::getContexto() const {
    static const crypt::CrlContext nenhum;
    return d_ ? d_->contexto : nenhum;
}

std::span<const std::uint8_t> OrvX509CRL::getCodificada() const {
    if (vazia()) return {};
    return d_->contexto.der();
}

int OrvX509CRL::getVersao() const { return vazia() ? -1 : d_->contexto.version(); }

const EmissorCRL* OrvX509CRL::getEmissor() const { return d_ && d_->emissor ? &*d_->emissor : nullptr; }

#define ORV_CAMPO_EMISSOR(metodo, getter)                  \
    std::string OrvX509CRL::metodo() const {               \
        const EmissorCRL* e = getEmissor();                \
        return e ? e->getter() : std::string();            \
    }
ORV_CAMPO_EMISSOR(getEmissorCN, getCN)
ORV_CAMPO_EMISSOR(getEmissorOU, getOU)
ORV_CAMPO_EMISSOR(getEmissorO, getO)
ORV_CAMPO_EMISSOR(getEmissorL, getL)
ORV_CAMPO_EMISSOR(getEmissorS, getS)
ORV_CAMPO_EMISSOR(getEmissorC, getC)
ORV_CAMPO_EMISSOR(getEmissorE, getE)
ORV_CAMPO_EMISSOR(getEmissorNome, getNome)
#undef ORV_CAMPO_EMISSOR

std::string OrvX509CRL::getAlgoritmoAssinatura() const {
    return d_ && d_->algoritmo ? d_->algoritmo->getNome() : std::string();
}

const OrvX509AlgoritmoAssinatura* OrvX509CRL::getAlgoritmo() const {
    return d_ && d_->algoritmo ? &*d_->algoritmo : nullptr;
}

const DataCRL* OrvX509CRL::getDataInicio() const { return d_ && d_->dataInicio ? &*d_->dataInicio : nullptr; }
const DataCRL* OrvX509CRL::getDataTermino() const { return d_ && d_->dataTermino ? &*d_->dataTermino : nullptr; }

const OrvX509CrlNumber* OrvX509CRL::getNumeroLista() const {
    return vazia() ? nullptr : d_->extensoes.getCrlNumber();
}

const OrvX509AuthorityKeyIdentifier* OrvX509CRL::getAuthorityKeyIdentifier() const {
    return vazia() ? nullptr : d_->extensoes.getAuthorityKeyIdentifier();
}

const ExtensoesCRL* OrvX509CRL::getExtensoes() const { return vazia() ? nullptr : &d_->extensoes; }

std::string OrvX509CRL::formatarData(const DataCRL& data) { return data.formatar(); }

bool OrvX509CRL::isAssinadaPor(const crypt::CertificateContext& emissor) const {
    if (vazia() || !emissor) return false;
    try {
        return d_->contexto.issuer().equalsCanonical(emissor.subject()) && d_->contexto.isSignedBy(emissor);
    } catch (const crypt::CryptError&) {
        return false;
    }
}

// ---- revocation lookup -------------------------------------------------------

std::size_t OrvX509CRL::getQuantidadeRevogados() const { return vazia() ? 0 : d_->contexto.revokedCount(); }

std::optional<OrvX509CRL::EntradaRevogada> OrvX509CRL::buscarRevogacao(std::span<const std::uint8_t> numeroSerial) const {
    if (vazia()) return std::nullopt;
    // The list's table of serials, parsed once in the process and shared by
    // every object made from the same list. Its entries were all read when
    // the object was made; a failure here is never taken for "not listed".
    std::optional<crypt::RevokedEntry> achada = d_->contexto.findEntryBySerial(numeroSerial);
    if (!achada) return std::nullopt;
    EntradaRevogada entrada{std::move(achada->serialNumber), DataCRL(achada->revocationDate), achada->reason,
                            std::move(achada->extensions)};
    return entrada;
}

std::optional<OrvX509CRL::EntradaRevogada> OrvX509CRL::buscarRevogacao(const crypt::CertificateContext& certificado) const {
    if (vazia() || !certificado) return std::nullopt;
    const auto serial = certificado.serialNumber();
    return buscarRevogacao(std::span<const std::uint8_t>(serial));
}

// ---- installation -----------------------------------------------------------

void OrvX509CRL::instalar() const {
    if (vazia()) return;
    const crypt::CrlContext& crl = d_->contexto;
    try {
        crypt::CertificateStore ca = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA");
        // The issuer whose key verifies the CRL, from "CA" or "Root" (both
        // also show the local machine's entries). Without one the CRL is
        // not installed: an unverified CRL must never decide a revocation.
        std::optional<crypt::CertificateContext> emissor;
        for (const char* nome : {"CA", "Root"}) {
            crypt::CertificateStore s =
                crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, nome, {.readOnly = true});
            for (auto& candidato : s.findBySubject(crl.issuer()))
                if (isAssinadaPor(candidato)) {
                    emissor = candidato;
                    break;
                }
            if (emissor) break;
        }
        if (!emissor)
            recusar(OrvX509CRLInstalarException::MENSAGEM_ERRO,
                    static_cast<std::int32_t>(crypt::CryptError::windowsCodeOf(crypt::CryptErrc::SignatureInvalid)));
        ca.addCrl(crl, crypt::AddDisposition::Newer, &*emissor);
    } catch (const crypt::CryptError& e) {
        switch (e.code()) {
        case crypt::CryptErrc::Exists:
            recusar(OrvX509CRLInstalarException::MENSAGEM_EXISTE, OrvX509CRLInstalarException::CODIGO_CRYPT_E_EXISTS);
        case crypt::CryptErrc::InvalidArgument:
        case crypt::CryptErrc::Malformed:
            recusar(OrvX509CRLInstalarException::MENSAGEM_CODIFICACAO,
                    OrvX509CRLInstalarException::CODIGO_E_INVALIDARG);
        default:
            recusar(OrvX509CRLInstalarException::MENSAGEM_ERRO, codigoDe(e));
        }
    } catch (const OrvX509CRLInstalarException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        recusar(OrvX509CRLInstalarException::MENSAGEM_ERRO, CODIGO_E_FAIL);
    }
}

// ---- showing ----------------------------------------------------------------

void OrvX509CRL::visualizar() const {
    // The host program's CRL window when it installed one, else the file
    // opened with the desktop's associated program.
    if (const orv::crypt::CrlViewer v = orv::crypt::crlViewer(); v && !vazia()) {
        try {
            v(getContexto().der());
        } catch (const std::exception&) {
        }
        return;
    }
    visualizar([](const std::string& caminho) { return orv::os::openDocument(caminho); });
}

std::string OrvX509CRL::visualizar(const std::function<bool(const std::string&)>& abrir) const {
    if (vazia()) return {};
    std::string base = getEmissorCN();
    if (base.empty()) base = getEmissorO();
    // The name comes from the CRL, which anyone may have made: only a safe
    // last component is used, inside our own private folder.
    const std::string nome = componenteSeguro(base) + ".crl";
    std::string caminho;
    try {
        caminho = pastaTemporaria() + nome;
    } catch (const std::exception&) {
        return {};
    }
    // Remove what stands there (a link is removed itself, never followed),
    // then create the file anew and exclusively.
    if (::unlink(caminho.c_str()) != 0 && errno != ENOENT) return {};
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const auto bytes = getCodificada();
    std::size_t escritos = 0;
    bool ok = true;
    while (escritos < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        escritos += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(caminho.c_str());
        return {};
    }
    if (abrir) abrir(caminho);
    return caminho;
}

}  // namespace orv::certlib
