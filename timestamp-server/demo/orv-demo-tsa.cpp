// orv-demo-tsa: a time-stamping authority for the demo of scripts/run.sh.
// Listens on 127.0.0.1 only, on a free port the system picks, and answers
// RFC 3161 requests sent over HTTP (a POST of application/timestamp-query,
// RFC 3161 section 3.4) with tokens signed by the demo authority's
// certificate and key. The answers come from OpenSSL's time-stamp responder,
// except that a request carrying the private extension
// 1.3.6.1.4.1.13579.2.5.0 (the engine's output kind 2) is answered, as the
// authorities of that arc answer it, with a CMS SignedData without content
// whose message-digest attribute is the request's imprint: a detached
// signature of the stamped document. Nothing else is served.
//
// A request naming an authentication certificate carries the engine's
// private identity and signature extensions (…13579.2.3.0 and .1), which are
// accepted. An authenticated request (the TimeStampReq inside a CMS SignedData, as the
// time-stamp engine sends one with an authentication certificate, which the
// desktop's default settings ask for) is accepted when its signature verifies
// and its signer chains to a certificate of --certs (the demo root); the
// request inside is then answered like any other. Without --certs, or with a
// signature that does not verify, it is refused (rejection, badRequest).
//
//   orv-demo-tsa --cert tsa.pem --key tsa.key [--certs chain.pem] [--port-file FILE]
//
// Once listening it prints "listening on http://127.0.0.1:PORT/" and, when
// asked, writes PORT to the port file (through a temporary file and a
// rename, so a reader never sees half a number). SIGTERM, SIGINT and SIGHUP
// stop it cleanly: the port file is removed and the exit status is 0.
//
// It is a demo: one connection at a time, small bounded requests, short
// time-outs, and only the loopback address, so nothing outside this machine
// can ask it for a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "timestamp-server/demo/RespostaDestacada.h"

namespace {

// The policy the time-stamp engine asks for by default, and the ICP-Brasil
// one a caller may ask for instead.
constexpr const char* POLITICA_PADRAO = "1.3.6.1.4.1.13579.2.1.0";
constexpr const char* POLITICA_ICP = "2.16.76.1.6.2";

constexpr std::size_t MAXIMO_CABECALHO = 16 * 1024;
constexpr std::size_t MAXIMO_CORPO = 64 * 1024;
constexpr int ESPERA_MS = 5000;  // per read or write on a connection

struct Opcoes {
    std::string certificado, chave, cadeia, arquivoPorta;
};

void uso() {
    std::fputs("usage: orv-demo-tsa --cert <tsa.pem> --key <tsa.key> [--certs <chain.pem>] [--port-file <file>]\n",
               stderr);
}

std::optional<Opcoes> lerOpcoes(int argc, char** argv) {
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string valor = argv[++i];
        if (a == "--cert") o.certificado = valor;
        else if (a == "--key") o.chave = valor;
        else if (a == "--certs") o.cadeia = valor;
        else if (a == "--port-file") o.arquivoPorta = valor;
        else return std::nullopt;
    }
    if (o.certificado.empty() || o.chave.empty()) return std::nullopt;
    return o;
}

std::string erroOpenssl() {
    std::string texto;
    while (unsigned long e = ERR_get_error()) {
        char linha[256];
        ERR_error_string_n(e, linha, sizeof linha);
        if (!texto.empty()) texto += "; ";
        texto += linha;
    }
    return texto.empty() ? "unknown OpenSSL error" : texto;
}

struct Fechar {
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(X509* x) const { X509_free(x); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(TS_RESP_CTX* c) const { TS_RESP_CTX_free(c); }
    void operator()(TS_RESP* r) const { TS_RESP_free(r); }
    void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
    void operator()(TS_STATUS_INFO* i) const { TS_STATUS_INFO_free(i); }
    void operator()(ASN1_BIT_STRING* b) const { ASN1_BIT_STRING_free(b); }
};
template <typename T>
using Ptr = std::unique_ptr<T, Fechar>;

Ptr<BIO> abrir(const std::string& arquivo) {
    Ptr<BIO> b(BIO_new_file(arquivo.c_str(), "r"));
    if (!b) throw std::runtime_error("cannot read " + arquivo + ": " + erroOpenssl());
    return b;
}

// A fresh positive 64-bit serial from the random source, so that two
// answers never share one, even across runs.
// The requester's identity (1.3.6.1.4.1.13579.2.3.0, its certificate's
// thumbprint) and its raw signature (…2.3.1), which the time-stamp engine
// adds to every request made with an authentication certificate: taken as
// the authorities of that arc take them. Any other extension is refused
// (unacceptedExtension), as OpenSSL's responder does by default.
// The time-stamp engine writes a request's extensions ([0]) before certReq
// (BOOLEAN), as the authorities of its arc read it; RFC 3161 puts certReq
// first, and OpenSSL reads only that order. The top-level elements are put
// in RFC order; anything that does not read as DER is left as it came.
std::string emOrdemRfc(const std::string& der) {
    struct Elemento {
        std::size_t inicio, fim;
        unsigned char tag;
    };
    auto tamanho = [&](std::size_t& i, std::size_t& n) {
        if (i >= der.size()) return false;
        const auto primeiro = static_cast<unsigned char>(der[i++]);
        if (primeiro < 0x80) {
            n = primeiro;
            return true;
        }
        const int bytes = primeiro & 0x7F;
        if (bytes == 0 || bytes > 3 || i + static_cast<std::size_t>(bytes) > der.size()) return false;
        n = 0;
        for (int k = 0; k < bytes; ++k) n = (n << 8) | static_cast<unsigned char>(der[i++]);
        return true;
    };
    std::size_t i = 0, n = 0;
    if (der.empty() || static_cast<unsigned char>(der[0]) != 0x30) return der;
    ++i;
    if (!tamanho(i, n) || i + n != der.size()) return der;
    std::vector<Elemento> elementos;
    while (i < der.size()) {
        const std::size_t inicio = i;
        const auto tag = static_cast<unsigned char>(der[i++]);
        if (!tamanho(i, n) || i + n > der.size()) return der;
        i += n;
        elementos.push_back({inicio, i, tag});
    }
    for (std::size_t k = 0; k + 1 < elementos.size(); ++k)
        if (elementos[k].tag == 0xA0 && elementos[k + 1].tag == 0x01) std::swap(elementos[k], elementos[k + 1]);
    std::string corpo;
    for (const Elemento& e : elementos) corpo.append(der, e.inicio, e.fim - e.inicio);
    std::string saida(1, '\x30');
    if (corpo.size() < 0x80) {
        saida += static_cast<char>(corpo.size());
    } else if (corpo.size() <= 0xFF) {
        saida += '\x81';
        saida += static_cast<char>(corpo.size());
    } else {
        saida += '\x82';
        saida += static_cast<char>(corpo.size() >> 8);
        saida += static_cast<char>(corpo.size() & 0xFF);
    }
    return saida + corpo;
}

int extensaoAceita(TS_RESP_CTX*, X509_EXTENSION* extensao, void*) {
    char oid[64];
    if (OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(extensao), 1) <= 0) return 0;
    const std::string_view o = oid;
    return o == "1.3.6.1.4.1.13579.2.3.0" || o == "1.3.6.1.4.1.13579.2.3.1" ? 1 : 0;
}

ASN1_INTEGER* numeroSerie(TS_RESP_CTX* ctx, void*) {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) == 1) {
        bytes[0] &= 0x7F;
        bytes[0] |= 0x01;  // never zero, never a short number
        std::uint64_t valor = 0;
        for (unsigned char b : bytes) valor = (valor << 8) | b;
        ASN1_INTEGER* serie = ASN1_INTEGER_new();
        if (serie && ASN1_INTEGER_set_uint64(serie, valor) == 1) return serie;
        ASN1_INTEGER_free(serie);
    }
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "no serial number available");
    TS_RESP_CTX_add_failure_info(ctx, TS_INFO_ADD_INFO_NOT_AVAILABLE);
    return nullptr;
}

class Autoridade {
public:
    explicit Autoridade(const Opcoes& o) : ctx_(TS_RESP_CTX_new()) {
        if (!ctx_) throw std::runtime_error(erroOpenssl());
        Ptr<X509> certificado(PEM_read_bio_X509(abrir(o.certificado).get(), nullptr, nullptr, nullptr));
        if (!certificado) throw std::runtime_error("no certificate in " + o.certificado);
        Ptr<EVP_PKEY> chave(PEM_read_bio_PrivateKey(abrir(o.chave).get(), nullptr, nullptr, nullptr));
        if (!chave) throw std::runtime_error("no unencrypted private key in " + o.chave);
        // Refuses a certificate without the critical time-stamping purpose.
        if (TS_RESP_CTX_set_signer_cert(ctx_.get(), certificado.get()) != 1)
            throw std::runtime_error("the certificate cannot sign time stamps: " + erroOpenssl());
        if (X509_check_private_key(certificado.get(), chave.get()) != 1)
            throw std::runtime_error("the key does not belong to the certificate");
        if (TS_RESP_CTX_set_signer_key(ctx_.get(), chave.get()) != 1) throw std::runtime_error(erroOpenssl());
        if (!o.cadeia.empty()) {
            // Given to every token that asks for certificates, after the signer's.
            cadeia_.reset(sk_X509_new_null());
            if (!cadeia_) throw std::runtime_error(erroOpenssl());
            auto bio = abrir(o.cadeia);
            while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) sk_X509_push(cadeia_.get(), x);
            ERR_clear_error();  // the end of the file reads as an error
            if (TS_RESP_CTX_set_certs(ctx_.get(), cadeia_.get()) != 1) throw std::runtime_error(erroOpenssl());
        }
        Ptr<ASN1_OBJECT> padrao(OBJ_txt2obj(POLITICA_PADRAO, 1));
        Ptr<ASN1_OBJECT> icp(OBJ_txt2obj(POLITICA_ICP, 1));
        if (!padrao || !icp || TS_RESP_CTX_set_def_policy(ctx_.get(), padrao.get()) != 1 ||
            TS_RESP_CTX_add_policy(ctx_.get(), icp.get()) != 1)
            throw std::runtime_error(erroOpenssl());
        for (const EVP_MD* md : {EVP_sha1(), EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512()})
            if (TS_RESP_CTX_add_md(ctx_.get(), md) != 1) throw std::runtime_error(erroOpenssl());
        if (TS_RESP_CTX_set_signer_digest(ctx_.get(), EVP_sha256()) != 1 ||
            TS_RESP_CTX_set_ess_cert_id_digest(ctx_.get(), EVP_sha256()) != 1)
            throw std::runtime_error(erroOpenssl());
        TS_RESP_CTX_set_serial_cb(ctx_.get(), numeroSerie, nullptr);
        TS_RESP_CTX_set_extension_cb(ctx_.get(), extensaoAceita, nullptr);
        certificado_ = std::move(certificado);
        chave_ = std::move(chave);
    }

    // The DER TimeStampResp for a DER TimeStampReq; a malformed or refused
    // request gets a rejection in RFC 3161 form. Empty on an internal failure.
    std::vector<unsigned char> responder(const std::string& recebida, std::string& situacao) {
        std::string requisicao = recebida;
        const Autenticacao autenticacao = desembrulhar(requisicao, situacao);
        if (autenticacao == Autenticacao::Recusada) return recusa();
        auto der = responderSimples(requisicao, situacao);
        if (autenticacao == Autenticacao::Aceita && !der.empty()) situacao += " (authenticated request)";
        return der;
    }

private:
    enum class Autenticacao { Simples, Aceita, Recusada };

    // A CMS SignedData around the request: checked and replaced by the
    // request it carries. Anything that is not one is left as it came.
    Autenticacao desembrulhar(std::string& requisicao, std::string& situacao) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(requisicao.data());
        Ptr<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(requisicao.size())));
        if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
            ERR_clear_error();
            return Autenticacao::Simples;
        }
        if (!cadeia_ || sk_X509_num(cadeia_.get()) == 0) {
            situacao = "refused: an authenticated request, and no --certs to check its signer against";
            return Autenticacao::Recusada;
        }
        Ptr<X509_STORE> confianca(X509_STORE_new());
        if (!confianca) return Autenticacao::Recusada;
        for (int i = 0; i < sk_X509_num(cadeia_.get()); ++i)
            X509_STORE_add_cert(confianca.get(), sk_X509_value(cadeia_.get(), i));
        // The requester's certificate is judged by its chain, not by an
        // e-mail purpose it was never meant to have.
        X509_STORE_set_purpose(confianca.get(), X509_PURPOSE_ANY);
        Ptr<BIO> conteudo(BIO_new(BIO_s_mem()));
        if (!conteudo || CMS_verify(cms.get(), nullptr, confianca.get(), nullptr, conteudo.get(), CMS_BINARY) != 1) {
            situacao = "refused: the authenticated request's signature does not verify: " + erroOpenssl();
            return Autenticacao::Recusada;
        }
        char* dados = nullptr;
        const long n = BIO_get_mem_data(conteudo.get(), &dados);
        if (n <= 0 || static_cast<std::size_t>(n) > MAXIMO_CORPO) {
            situacao = "refused: the authenticated request carries no request";
            return Autenticacao::Recusada;
        }
        requisicao.assign(dados, static_cast<std::size_t>(n));
        return Autenticacao::Aceita;
    }

    // TimeStampResp { PKIStatusInfo { rejection (2), failInfo badRequest (bit 2) } }.
    static std::vector<unsigned char> recusa() {
        return {0x30, 0x09, 0x30, 0x07, 0x02, 0x01, 0x02, 0x03, 0x02, 0x05, 0x20};
    }

    std::vector<unsigned char> responderSimples(const std::string& requisicao, std::string& situacao) {
        const auto destacado = orv::tspk::demo::pedidoDestacado(
            reinterpret_cast<const std::uint8_t*>(requisicao.data()), requisicao.size());
        if (destacado) {
            auto der = orv::tspk::demo::assinarDestacado(*destacado, certificado_.get(), chave_.get(), cadeia_.get(),
                                                         situacao);
            if (!der.empty()) situacao = "granted (detached signature)";
            return der;
        }
        const std::string ordenada = emOrdemRfc(requisicao);
        Ptr<BIO> entrada(BIO_new_mem_buf(ordenada.data(), static_cast<int>(ordenada.size())));
        if (!entrada) return {};
        Ptr<TS_RESP> resposta(TS_RESP_create_response(ctx_.get(), entrada.get()));
        if (!resposta) {
            situacao = erroOpenssl();
            return {};
        }
        const long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resposta.get())));
        situacao = status == TS_STATUS_GRANTED ? "granted" : "refused (PKIStatus " + std::to_string(status) + ")";
        if (status != TS_STATUS_GRANTED) {
            // Why, in the log: the failure bits and the responder's text.
            const TS_STATUS_INFO* info = TS_RESP_get_status_info(resposta.get());
            if (const ASN1_BIT_STRING* bits = TS_STATUS_INFO_get0_failure_info(info))
                for (int b = 0; b < 32; ++b)
                    if (ASN1_BIT_STRING_get_bit(bits, b)) situacao += " failInfo bit " + std::to_string(b);
            if (const STACK_OF(ASN1_UTF8STRING)* textos = TS_STATUS_INFO_get0_text(info))
                for (int i = 0; i < sk_ASN1_UTF8STRING_num(textos); ++i) {
                    const ASN1_UTF8STRING* t = sk_ASN1_UTF8STRING_value(textos, i);
                    situacao += ": " + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)),
                                                  static_cast<std::size_t>(ASN1_STRING_length(t)));
                }
        }
        const int tamanho = i2d_TS_RESP(resposta.get(), nullptr);
        if (tamanho <= 0) return {};
        std::vector<unsigned char> der(static_cast<std::size_t>(tamanho));
        unsigned char* p = der.data();
        i2d_TS_RESP(resposta.get(), &p);
        return der;
    }

private:
    Ptr<TS_RESP_CTX> ctx_;
    Ptr<X509> certificado_;
    Ptr<EVP_PKEY> chave_;
    Ptr<STACK_OF(X509)> cadeia_;
};

// ---- one HTTP exchange on a connected socket ----------------------------

bool esperar(int fd, short eventos) {
    pollfd p{fd, eventos, 0};
    for (;;) {
        const int r = poll(&p, 1, ESPERA_MS);
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && (p.revents & eventos);
    }
}

bool enviar(int fd, std::string_view dados) {
    while (!dados.empty()) {
        if (!esperar(fd, POLLOUT)) return false;
        const ssize_t n = send(fd, dados.data(), dados.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads more bytes into `dados`; false on close, error or time-out.
bool receber(int fd, std::string& dados) {
    if (!esperar(fd, POLLIN)) return false;
    char bloco[4096];
    for (;;) {
        const ssize_t n = recv(fd, bloco, sizeof bloco, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dados.append(bloco, static_cast<std::size_t>(n));
        return true;
    }
}

std::string minusculas(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string aparar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

void responderHttp(int fd, int codigo, std::string_view motivo, std::string_view tipo = {},
                   std::string_view corpo = {}) {
    std::string r = "HTTP/1.1 " + std::to_string(codigo) + " " + std::string(motivo) + "\r\n";
    if (!tipo.empty()) r += "Content-Type: " + std::string(tipo) + "\r\n";
    r += "Content-Length: " + std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n";
    r += corpo;
    enviar(fd, r);
}

void atender(int fd, Autoridade& autoridade) {
    std::string dados;
    std::size_t fimCabecalho;
    while ((fimCabecalho = dados.find("\r\n\r\n")) == std::string::npos) {
        if (dados.size() > MAXIMO_CABECALHO) return responderHttp(fd, 431, "Request Header Fields Too Large");
        if (!receber(fd, dados)) return;
    }
    const std::string cabecalho = dados.substr(0, fimCabecalho);
    dados.erase(0, fimCabecalho + 4);

    std::size_t inicio = 0, fim = cabecalho.find("\r\n");
    const std::string linhaPedido = cabecalho.substr(0, fim);
    std::optional<std::size_t> tamanho;
    bool continuar = false, fragmentado = false;
    std::string tipo;
    while (fim != std::string::npos) {
        inicio = fim + 2;
        fim = cabecalho.find("\r\n", inicio);
        const std::string linha = cabecalho.substr(inicio, fim == std::string::npos ? fim : fim - inicio);
        const auto doisPontos = linha.find(':');
        if (doisPontos == std::string::npos) continue;
        const std::string nome = minusculas(aparar(linha.substr(0, doisPontos)));
        const std::string valor = aparar(linha.substr(doisPontos + 1));
        if (nome == "content-length") {
            std::size_t n = 0;
            if (valor.empty() || valor.size() > 9 || valor.find_first_not_of("0123456789") != std::string::npos)
                return responderHttp(fd, 400, "Bad Request");
            for (char c : valor) n = n * 10 + static_cast<std::size_t>(c - '0');
            if (tamanho && *tamanho != n) return responderHttp(fd, 400, "Bad Request");
            tamanho = n;
        } else if (nome == "expect" && minusculas(valor) == "100-continue") {
            continuar = true;
        } else if (nome == "transfer-encoding") {
            fragmentado = true;
        } else if (nome == "content-type") {
            tipo = minusculas(valor);
        }
    }

    if (linhaPedido.rfind("POST ", 0) != 0) return responderHttp(fd, 405, "Method Not Allowed");
    if (fragmentado || !tamanho) return responderHttp(fd, 411, "Length Required");
    if (*tamanho == 0 || *tamanho > MAXIMO_CORPO) return responderHttp(fd, 413, "Content Too Large");
    if (tipo.rfind("application/timestamp-query", 0) != 0) return responderHttp(fd, 415, "Unsupported Media Type");
    if (continuar && dados.empty() && !enviar(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
    while (dados.size() < *tamanho)
        if (!receber(fd, dados)) return;
    dados.resize(*tamanho);

    std::string situacao;
    const auto resposta = autoridade.responder(dados, situacao);
    if (resposta.empty()) {
        std::fprintf(stderr, "orv-demo-tsa: no answer: %s\n", situacao.c_str());
        return responderHttp(fd, 500, "Internal Server Error");
    }
    std::fprintf(stderr, "orv-demo-tsa: request answered, %s\n", situacao.c_str());
    responderHttp(fd, 200, "OK", "application/timestamp-reply",
                  std::string_view(reinterpret_cast<const char*>(resposta.data()), resposta.size()));
}

// ---- the listening side --------------------------------------------------

void escreverPorta(const std::string& arquivo, std::uint16_t porta) {
    // Whole or not at all: a script waiting for the file never reads half a number.
    const auto r = orv::os::replaceFile(arquivo, std::to_string(porta) + "\n", {.mode = 0644});
    if (!r.ok()) throw std::runtime_error(r.describe(arquivo));
}

int executar(const Opcoes& opcoes) {
    Autoridade autoridade(opcoes);

    // The stop signals are taken through a descriptor, so that a stop is
    // noticed between two connections and never in the middle of an answer.
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&sinais, s);
    if (sigprocmask(SIG_BLOCK, &sinais, nullptr) != 0) throw std::runtime_error("sigprocmask failed");
    const int sinalFd = signalfd(-1, &sinais, SFD_CLOEXEC);
    if (sinalFd < 0) throw std::runtime_error("signalfd failed");

    const int escuta = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (escuta < 0) throw std::runtime_error("socket failed");
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;  // a free port, chosen by the system
    socklen_t tamanhoEndereco = sizeof endereco;
    if (bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || listen(escuta, 16) != 0 ||
        getsockname(escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanhoEndereco) != 0)
        throw std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
    const std::uint16_t porta = ntohs(endereco.sin_port);

    if (!opcoes.arquivoPorta.empty()) escreverPorta(opcoes.arquivoPorta, porta);
    std::printf("orv-demo-tsa: listening on http://127.0.0.1:%u/\n", static_cast<unsigned>(porta));
    std::fflush(stdout);

    for (;;) {
        pollfd p[2] = {{sinalFd, POLLIN, 0}, {escuta, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        if (p[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(sinalFd, &info, sizeof info) < 0) info.ssi_signo = SIGTERM;
            std::fprintf(stderr, "orv-demo-tsa: stopped by signal %u\n", info.ssi_signo);
            break;
        }
        if (p[1].revents & POLLIN) {
            const int conexao = accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (conexao < 0) continue;
            atender(conexao, autoridade);
            shutdown(conexao, SHUT_WR);
            close(conexao);
        }
    }
    close(escuta);
    close(sinalFd);
    if (!opcoes.arquivoPorta.empty()) {
        std::error_code ec;
        std::filesystem::remove(opcoes.arquivoPorta, ec);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto opcoes = lerOpcoes(argc, argv);
    if (!opcoes) {
        uso();
        return 2;
    }
    try {
        return executar(*opcoes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orv-demo-tsa: %s\n", e.what());
        return 1;
    }
}
