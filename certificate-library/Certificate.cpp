// The certificate object: sources, the load and its steps for names, dates,
// serial and thumbprint, and the plain field getters. The extension readers
// are in CertificateExtensoes.cpp, the checks in CertificateVerificacao.cpp.

#include "certificate-library/Certificate.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <openssl/crypto.h>

#include "certificate-library/BuscaCertificado.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Viewers.h"

namespace orv::certlib {

void interno::apagarSegredo(std::string& texto) noexcept {
    // Growing to the capacity never reallocates: the bytes cleansed are the
    // buffer's own.
    texto.resize(texto.capacity());
    if (!texto.empty()) OPENSSL_cleanse(texto.data(), texto.size());
    texto.clear();
}

namespace {

using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;

struct LocalBusca {
    StoreScope escopo;
    std::string_view nome;
};

// The stores the thumbprint search walks, in its order: the private key of a
// certificate found that way is linked to the store's copy.
constexpr std::array<LocalBusca, 6> kOrdemBusca{{
    {StoreScope::CurrentUser, "MY"},
    {StoreScope::LocalMachine, "MY"},
    {StoreScope::CurrentUser, "AddressBook"},
    {StoreScope::CurrentUser, "CA"},
    {StoreScope::CurrentUser, "Root"},
    {StoreScope::CurrentUser, "TrustedPeople"},
}};

// Each store's own copy of the certificate with that thumbprint, in search
// order. A store that does not open is passed over.
template <typename Visitar>
void percorrerCopias(const orv::crypt::Sha1Hash& hash, Visitar&& visitar) {
    for (const auto& local : kOrdemBusca) {
        std::optional<CertificateContext> achado;
        try {
            orv::crypt::StoreOpenOptions opcoes;
            opcoes.readOnly = true;
            opcoes.openExisting = true;
            achado = CertificateStore::open(local.escopo, local.nome, opcoes).findBySha1(hash);
        } catch (const orv::crypt::CryptError&) {
            continue;
        } catch (const std::system_error&) {
            continue;
        }
        if (achado && visitar(*achado)) return;
    }
}

// "Invalid DateTime" is what the system writes for a date it cannot show.
constexpr const char* kDataInvalida = "Invalid DateTime";

std::string textoDataLocal(orv::os::FileTime utc) {
    try {
        return utc.utcToLocal().toText();
    } catch (const std::out_of_range&) {
        return kDataInvalida;
    }
}

}  // namespace

// ---- sources ---------------------------------------------------------------

CertificateContext Certificate::buscarCertificado(const std::string& texto, int tipo) {
    // The store search across the user's stores (MY first); a found
    // certificate comes back as a context of the same bytes in no store.
    auto achado = ::orv::certlib::buscarCertificado(texto, tipo);
    return achado ? *achado : CertificateContext();
}

Certificate::Certificate(const std::string& texto, int tipo) {
    try {
        contexto_ = buscarCertificado(texto, tipo);
    } catch (const std::exception&) {
        contexto_ = {};
    }
    abertoPorHash_ = tipo == TEXTO_HASH && static_cast<bool>(contexto_);
    carregarInicial();
}

Certificate::Certificate(CertificateContext contexto) : contexto_(std::move(contexto)) {
    carregarInicial();
}

Certificate::~Certificate() {
    interno::apagarSegredo(senhaProxy_);
    interno::apagarSegredo(loginProxy_);
}

void Certificate::carregarInicial() {
    if (!contexto_) return;
    try {
        carregar();
    } catch (const std::exception&) {
        // The load reports through its codes; a constructor never throws for
        // a certificate whose fields cannot all be read.
    }
}

// The old text is overwritten before the new one is copied in: the
// assignment may reuse its buffer (leaving a longer old tail) or free it.
int Certificate::setLoginProxy(const std::string& login) {
    if (&login == &loginProxy_) return StatusCertificado::OK;
    interno::apagarSegredo(loginProxy_);
    loginProxy_ = login;
    return StatusCertificado::OK;
}

int Certificate::setSenhaProxy(const std::string& senha) {
    if (&senha == &senhaProxy_) return StatusCertificado::OK;
    interno::apagarSegredo(senhaProxy_);
    senhaProxy_ = senha;
    return StatusCertificado::OK;
}

// ---- load ------------------------------------------------------------------

int Certificate::carregar() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    using Passo = int (Certificate::*)();
    static constexpr std::array<Passo, 10> kPassos{
        &Certificate::carregarNomes,    &Certificate::carregarEmissor,
        &Certificate::carregarFinalidades, &Certificate::carregarDatas,
        &Certificate::carregarSerial,   &Certificate::carregarHash,
        &Certificate::carregarEndCRL,   &Certificate::carregarUsoChaves,
        &Certificate::carregarExtensoes, &Certificate::carregarAltName,
    };
    int sucessos = 0;
    for (Passo passo : kPassos) {
        int r;
        try {
            r = (this->*passo)();
        } catch (const std::bad_alloc&) {
            r = StatusCertificado::SEM_MEMORIA;
        } catch (const std::exception&) {
            // Unexpected input in one step must not stop the others.
            r = StatusCertificado::CARGA_FALHOU_EM_PARTE;
        }
        if (r == StatusCertificado::OK) ++sucessos;
    }
    try {
        carregarUsoExtendidoChaves();
    } catch (const std::exception&) {
    }
    if (sucessos == static_cast<int>(kPassos.size())) return StatusCertificado::OK;
    if (sucessos == 0) return StatusCertificado::CARGA_FALHOU_TODA;
    return StatusCertificado::CARGA_FALHOU_EM_PARTE;
}

void Certificate::limpar() {
    hash_.clear();
    email_.clear();
    dataVerifica_.clear();
    interno::apagarSegredo(senhaProxy_);
    interno::apagarSegredo(loginProxy_);
    icp_.limpar();
    motivoRevogacao_.clear();
    serial_.clear();
    dataInicio_.clear();
    dataTermino_.clear();
    dataRevogacao_.reset();
    restricoes_.reset();
    crl_.reset();
    crlsAnexadas_.clear();
    aki_.reset();
    assunto_.reset();
    emissor_.reset();
    finalidades_.clear();
    usosChave_.clear();
    usosExtendidos_.clear();
    extensoes_.clear();
    enderecosCRL_.clear();
    cadeia_.clear();
    cadeiaContextos_.clear();
    oidsOutrosNomes_.clear();
    contexto_ = {};
    abertoPorHash_ = false;
}

int Certificate::carregarNomes() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    assunto_.reset();
    email_.clear();
    try {
        assunto_ = std::make_unique<OrvX509Assunto>(contexto_.subject());
    } catch (const std::exception&) {
        return StatusCertificado::NOME_ASSUNTO_FALHOU;
    }
    // No e-mail name is not an error.
    email_ = contexto_.nameString(orv::crypt::CertNameType::Email);
    return StatusCertificado::OK;
}

int Certificate::carregarEmissor() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    emissor_.reset();
    try {
        emissor_ = std::make_unique<OrvX509Emissor>(contexto_.issuer());
    } catch (const std::exception&) {
        return StatusCertificado::NOME_EMISSOR_FALHOU;
    }
    return StatusCertificado::OK;
}

int Certificate::carregarDatas() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    dataInicio_ = textoDataLocal(contexto_.notBefore());
    dataTermino_ = textoDataLocal(contexto_.notAfter());
    return StatusCertificado::OK;
}

int Certificate::carregarSerial() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    // Every stored byte, the sign byte that DER puts before a positive number
    // whose first byte has the high bit set included: callers compare this
    // text with the serial other tools on the user's machine show.
    serial_ = binarioParaHex(contexto_.serialNumber());
    return serial_.empty() ? StatusCertificado::SERIAL_VAZIO : StatusCertificado::OK;
}

int Certificate::carregarHash() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    hash_ = binarioParaHex(contexto_.sha1());
    return hash_.empty() ? StatusCertificado::HASH_VAZIO : StatusCertificado::OK;
}

// ---- names -----------------------------------------------------------------

std::string Certificate::getAssunto() const { return assunto_ ? assunto_->getNome() : std::string(); }
std::string Certificate::getEmissor() const { return emissor_ ? emissor_->getNome() : std::string(); }

namespace {
template <typename Nome>
std::string valorNome(const std::unique_ptr<Nome>& nome, int tipo, std::size_t i) {
    return nome ? nome->campos().valor(tipo, i) : std::string();
}
}  // namespace

std::string Certificate::getAssuntoCN(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::CN, i); }
std::string Certificate::getAssuntoO(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::O, i); }
std::string Certificate::getAssuntoOU(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::OU, i); }
std::string Certificate::getAssuntoL(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::L, i); }
std::string Certificate::getAssuntoS(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::S, i); }
std::string Certificate::getAssuntoC(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::C, i); }
std::string Certificate::getAssuntoE(std::size_t i) const { return valorNome(assunto_, CamposNomeX509::E, i); }
std::string Certificate::getEmissorCN(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::CN, i); }
std::string Certificate::getEmissorO(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::O, i); }
std::string Certificate::getEmissorOU(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::OU, i); }
std::string Certificate::getEmissorL(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::L, i); }
std::string Certificate::getEmissorS(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::S, i); }
std::string Certificate::getEmissorC(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::C, i); }
std::string Certificate::getEmissorE(std::size_t i) const { return valorNome(emissor_, CamposNomeX509::E, i); }
int Certificate::getCountAssuntoOU() const { return assunto_ ? assunto_->getCountOU() : 0; }
int Certificate::getCountEmissorOU() const { return emissor_ ? emissor_->getCountOU() : 0; }

// ---- small questions -------------------------------------------------------

int Certificate::isAutoAssinada() const {
    if (!contexto_) return 0;
    try {
        return contexto_.isSelfSigned() ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int Certificate::existeChavePrivada() const {
    if (!contexto_) return 0;
    if (orv::crypt::KeyProvider::hasPrivateKey(contexto_)) return 1;
    if (!abertoPorHash_) return 0;
    // A certificate opened by thumbprint is a copy of the stored one; the link
    // to its key stays with the store's copy.
    bool achou = false;
    percorrerCopias(contexto_.sha1(), [&](const CertificateContext& copia) {
        achou = orv::crypt::KeyProvider::hasPrivateKey(copia);
        return achou;
    });
    return achou ? 1 : 0;
}

void Certificate::setVisualizador(Visualizador visualizador) {
    // Kept in the process-wide slot, where the host program's viewer lives
    // too: each in-process server carries its own copy of this library.
    if (!visualizador) {
        orv::crypt::setCertificateViewer({});
        return;
    }
    orv::crypt::setCertificateViewer(
        [v = std::move(visualizador)](const std::vector<std::uint8_t>& der, const std::string& titulo) {
            v(orv::crypt::CertificateContext::fromDer(der), titulo);
        });
}

int Certificate::mostrarCertificado() const {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    const orv::crypt::CertificateViewer v = orv::crypt::certificateViewer();
    if (!v) return StatusCertificado::VISUALIZADOR_AUSENTE;
    // The viewer is modal; its outcome does not change the result.
    try {
        v(contexto_.der(), "Certificado");
    } catch (const std::exception&) {
    }
    return StatusCertificado::OK;
}

}  // namespace orv::certlib
