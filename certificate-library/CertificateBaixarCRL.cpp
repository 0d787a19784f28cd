// CRL download: Certificate::baixarCRL fetches the CRL of the certificate's
// last distribution point over HTTP(S) and installs it into the user's "CA"
// store; erroInternet turns the network layer's WinInet-style numbers into
// the download's status codes.
//
// Where this differs from what the download has always done, on purpose:
// - the URL's scheme and explicit port are used (it used to go to port 80 in
//   plain HTTP whatever the URL said); https gets the chain and host name
//   checks of platform/net, trusting our ROOT stores;
// - the user and password texts are the proxy's credentials and go to the
//   proxy only (they used to be offered to the CRL server as well);
// - the bytes are installed only when their signature verifies with the key
//   of the certificate's issuer; anything else is -702.
// The body of the second request (path and query of the URL) is the
// downloaded CRL: there is no separate download cache to fetch it into again,
// so the cache's own failures (-707, -708) cannot arise.
//
// A caller that gives the download up (the cancellation scope of the calling
// thread, platform/net/Cancellation.h, says stop) ends it where it is: the
// transfer under way fails within a moment, no further request is sent and
// nothing is installed; the download then gives -702, as a cancelled
// transfer does.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/cms/PemReader.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/net/Cancellation.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/HttpConnection.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"
#include "platform/net/NetError.h"
#include "platform/net/ProxySettings.h"
#include "platform/net/Url.h"
#include "platform/net/store/RootStoreTrustSource.h"
#include "platform/os/LastError.h"

namespace orv::certlib {

namespace {

using orv::crypt::CertificateContext;
namespace net = orv::net;

// The download's own status codes (the signing server's -7xx and -12xx families).
struct StatusDownload {
    static constexpr int URL_INVALIDA = -701;
    static constexpr int FALHA = -702;
    static constexpr int DOWNLOAD_FALHOU = -706;
    static constexpr int HTTP_401 = -1201;
    static constexpr int HTTP_407 = -1202;
    static constexpr int HTTP_500 = -1203;
    static constexpr int HTTP_403 = -1204;
    static constexpr int HTTP_404 = -1205;
};

constexpr std::string_view kAgente = "OrvSigner";
// The parts of a URL have always been cracked into fixed buffers (255
// characters with the terminating zero); longer parts are refused as a URL
// that cannot be split.
constexpr std::size_t kMaxParte = 254;
// The error dialog's flags: filter for errors, change options, generate data.
constexpr unsigned kFlagsDialogo =
    net::ErrorDialog::kFilterForErrors | net::ErrorDialog::kChangeOptions | net::ErrorDialog::kGenerateData;
// The Base64 text of the first PEM CRL block of a response, decoded by the
// suite's lenient rule; empty when the response holds none or a broken one.
std::vector<std::uint8_t> crlPem(std::string_view corpo) {
    cms::PemOptions opcoes;
    opcoes.labels = {"X509 CRL"};
    opcoes.maxText = std::numeric_limits<std::size_t>::max();
    opcoes.maxBlocks = 1;
    opcoes.decode = false;
    const cms::PemResult lido = cms::readPem(corpo, opcoes);
    if (!lido.ok()) return {};
    return decodificarBase64(lido.blocks.front().body);
}

// The network numbers with a code of their own; every other one is -702.
struct ErroRede {
    net::NetError erro;
    int status;
};
constexpr std::array kErrosRede = {
    ErroRede{net::error::kCannotConnect, -1206},
    ErroRede{net::error::kTimeout, -1207},
    ErroRede{net::error::kInvalidUrl, -1208},
    // WinInet's number 12154 (named here for a redirect that needs
    // confirmation); platform/net never produces it.
    ErroRede{net::error::kInvalidQueryRequest, -1209},
    ErroRede{net::error::kInvalidServerResponse, -1210},
    ErroRede{net::error::kClientAuthCertNeeded, -1211},
    ErroRede{net::error::kConnectionAborted, -1212},
    ErroRede{net::error::kConnectionReset, -1213},
    ErroRede{net::error::kInternalError, -1214},
};

// HTTP statuses of the second response with a code of their own; any other
// status but 200 is -702.
struct StatusHttp {
    int http;
    int status;
};
constexpr std::array kStatusHttp = {
    StatusHttp{401, StatusDownload::HTTP_401}, StatusHttp{407, StatusDownload::HTTP_407},
    StatusHttp{500, StatusDownload::HTTP_500}, StatusHttp{403, StatusDownload::HTTP_403},
    StatusHttp{404, StatusDownload::HTTP_404},
};

// 1 when the response asks for authentication (the server's 401 or the proxy's 407).
int precisaAutenticacao(const net::HttpRequest& requisicao) {
    const int s = requisicao.statusCode();
    return (s == 401 || s == 407) ? 1 : 0;
}

// The password copy is wiped when the call ends.
struct SenhaCopiada {
    std::string texto;
    ~SenhaCopiada() { interno::apagarSegredo(texto); }
};

// Where the two requests go: the URL's host, its explicit port (else the
// scheme's usual one) and TLS for https. Any other scheme is asked over plain
// HTTP, as it always was.
net::HttpConnection conexaoDe(const net::UrlParts& url) {
    net::HttpConnection c;
    c.host = url.host;
    c.secure = url.scheme == "https";
    if (url.explicitPort) c.port = url.port;
    return c;
}

// The issuer whose key must verify the downloaded CRL: the issuer in the last
// built chain, else in "CA" or "Root" (both scopes), else the certificate itself
// when it is self-signed. nullopt when none is known.
std::optional<CertificateContext> emissorDe(const CertificateContext& certificado,
                                            const std::vector<CertificateContext>& cadeia) {
    auto emite = [&](const CertificateContext& candidato) {
        try {
            return candidato && candidato.subject().equalsCanonical(certificado.issuer()) &&
                   certificado.isSignedBy(candidato);
        } catch (const std::exception&) {
            return false;
        }
    };
    for (std::size_t i = 1; i < cadeia.size(); ++i)
        if (emite(cadeia[i])) return cadeia[i];
    for (const char* nome : {"CA", "Root"}) {
        try {
            if (auto e = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, nome)
                             .findIssuerOf(certificado))
                return e;
        } catch (const std::exception&) {
        }
    }
    try {
        if (certificado.isSelfSigned()) return certificado;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

enum class Instalacao { Instalada, Recusada };

// CertAddEncodedCRLToStore with "newer" into the user's "CA": an equal or
// newer CRL already there counts as installed.
Instalacao instalar(std::span<const std::uint8_t> der, const CertificateContext& emissor) {
    try {
        // Its entries are read only when it goes in: the list already held
        // (the updater downloads it again every pass) is recognised from its
        // header.
        const orv::crypt::CrlContext crl = orv::crypt::CrlContext::fromDer(der, orv::crypt::CrlEntries::OnFirstUse);
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA")
            .addCrl(crl, orv::crypt::AddDisposition::Newer, &emissor);
        return Instalacao::Instalada;
    } catch (const orv::crypt::CryptError& e) {
        return e.code() == orv::crypt::CryptErrc::Exists ? Instalacao::Instalada : Instalacao::Recusada;
    }
}

// Reads the rest of the body (the answer to an authentication challenge),
// as it has always been drained before the request is sent again.
void esvaziarCorpo(net::HttpRequest& requisicao) {
    char buffer[1000];
    std::size_t lidos = 0;
    while (requisicao.read(buffer, sizeof buffer, &lidos) == net::error::kSuccess && lidos > 0) {
    }
}

// The download's code for an answer other than 200 (0 for 200).
int codigoDoStatus(int http) {
    if (http == 200) return 0;
    for (const auto& s : kStatusHttp)
        if (s.http == http) return s.status;
    return StatusDownload::FALHA;
}

// Whether the answer's body was cut off by the time-out (the transfer stayed
// below its rate floor, or outlasted its deadline). What is left of it is
// read.
bool corpoParouPorTempo(net::HttpRequest& requisicao) {
    if (requisicao.bodyComplete()) return false;
    char buffer[1000];
    std::size_t lidos = 0;
    net::NetError erro = net::error::kSuccess;
    while ((erro = requisicao.read(buffer, sizeof buffer, &lidos)) == net::error::kSuccess && lidos > 0) {
    }
    return erro == net::error::kTimeout;
}

}  // namespace

int Certificate::erroInternet() {
    const net::NetError erro = orv::os::lastError();
    for (const auto& e : kErrosRede)
        if (e.erro == erro) return e.status;
    return StatusDownload::FALHA;
}

int Certificate::baixarCRL() {
    try {
        // The proxy's credentials count as given when both texts are there.
        const std::string usuario = loginProxy_;
        SenhaCopiada senha{senhaProxy_};
        const bool credenciais = !usuario.empty() && !senha.texto.empty();

        // The last distribution point's URL; a point without one stops here.
        if (carregarEndCRL() < 0) return StatusCertificado::SEM_ENDERECO_CRL;
        std::string url;
        for (const auto& ponto : enderecosCRL_) {
            if (ponto.getTexto().empty()) return StatusCertificado::SEM_ENDERECO_CRL;
            url = ponto.getTexto();
        }

        // Its parts.
        const auto partes = net::crackUrl(url);
        if (!partes || partes->scheme.size() >= 100 || partes->host.size() > kMaxParte ||
            partes->path.size() > kMaxParte || partes->extra.size() > kMaxParte)
            return StatusDownload::URL_INVALIDA;

        // The system's proxy settings; the texts are its credentials and reach
        // nobody else.
        net::ProxySettings proxy = net::ProxySettings::fromEnvironment();
        if (!usuario.empty()) {
            proxy.user = usuario;
            proxy.password = senha.texto;
        }
        net::HttpSession sessao(std::string(kAgente), std::move(proxy));
        net::wipeSecret(proxy.password);  // what a short password leaves in the moved-from text
        sessao.setTrustSource(std::make_shared<net::RootStoreTrustSource>());
        net::HttpRequest requisicao(std::move(sessao), conexaoDe(*partes));
        if (requisicao.open("GET", partes->objectName()) != net::error::kSuccess) return erroInternet();

        // The first request; an authentication challenge is drained when
        // credentials are given, else the platform's dialog may let the user
        // answer (its answer is not examined: the request is sent again anyway).
        if (requisicao.send() != net::error::kSuccess) return erroInternet();
        // A first answer whose body crawled would crawl again: the download
        // ends with what the second answer would give, in one time-out's
        // reach rather than two.
        if (corpoParouPorTempo(requisicao)) {
            const int status = codigoDoStatus(requisicao.statusCode());
            return status != 0 ? status : StatusDownload::DOWNLOAD_FALHOU;
        }
        if (precisaAutenticacao(requisicao) && credenciais)
            esvaziarCorpo(requisicao);
        else
            net::ErrorDialog::show(&requisicao, net::error::kSuccess, kFlagsDialogo);

        // Every download sends the request twice; the second answer counts.
        // Given up meanwhile: no second request.
        if (net::CancelScope::cancelRequested()) return StatusDownload::FALHA;
        if (requisicao.send() != net::error::kSuccess) return erroInternet();
        if (const int status = codigoDoStatus(requisicao.statusCode()); status != 0) return status;

        // The body, whole.
        if (!requisicao.bodyComplete()) return StatusDownload::DOWNLOAD_FALHOU;
        const std::string_view corpo = requisicao.body();
        const std::vector<std::uint8_t> bytes(corpo.begin(), corpo.end());

        // Installed as DER, else as PEM text (the Base64 between the first
        // line and the closing one); only when the issuer's key verifies it.
        const auto emissor = emissorDe(contexto_, cadeiaContextos_);
        if (!emissor) return StatusDownload::FALHA;
        // A download given up while its answer came whole installs nothing:
        // the caller may already have told its user so. The install runs
        // under the caller's cancel, which waits for one under way.
        const std::vector<std::uint8_t> pem = crlPem(corpo);
        Instalacao feita = Instalacao::Recusada;
        const bool semDesistencia = net::CancelScope::runUnlessCancelled([&] {
            feita = instalar(bytes, *emissor);
            if (feita != Instalacao::Instalada && !pem.empty()) feita = instalar(pem, *emissor);
        });
        return semDesistencia && feita == Instalacao::Instalada ? StatusCertificado::OK : StatusDownload::FALHA;
    } catch (const std::bad_alloc&) {
        return StatusCertificado::SEM_MEMORIA;
    } catch (const std::exception&) {
        return StatusDownload::FALHA;
    }
}

}  // namespace orv::certlib
