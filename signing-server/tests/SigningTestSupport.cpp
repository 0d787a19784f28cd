/*
 * Implements the signing tests' helpers: file and process wrappers, the PKI tree that loads the
 * shared test certificates, CRLs and PKCS#12 files into the temporary state tree's stores, and
 * text parsers for what `openssl cms -cmsout -print` writes. ArvoreComPki holds a TempStateTree
 * for its whole lifetime; its constructor fills the stores, and pasta() makes a docs folder under
 * the tree's root. opensslVerifica and opensslImprime both run through executar, and the print
 * that opensslImprime returns is what atributoOctetos, horarioAssinatura and ocorrencias search as
 * plain text. instantaneo maps each regular file under a folder to a hash of its content, so that
 * two snapshots can be compared path by path.
 */
#include "SigningTestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "certificate-library/Hash.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/Executar.h"

namespace orv::signing::testing {

using namespace orv::crypt;

// Only joins the name onto the directory named by ORV_TEST_PKI_DIR; nothing checks that the file
// is there.
fs::path pki(const std::string& name) { return fs::path(ORV_TEST_PKI_DIR) / name; }

Bytes lerArquivo(const fs::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    // A path that cannot be opened throws runtime_error instead of giving empty bytes.
    if (!in) throw std::runtime_error("cannot read " + caminho.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void gravarArquivo(const fs::path& caminho, const Bytes& bytes) {
    // trunc empties an existing file first. The one check after the write covers both a failed
    // open and a failed write, because writing to a stream that never opened leaves it in a failed
    // state.
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + caminho.string());
}

void gravarTexto(const fs::path& caminho, const std::string& texto) { gravarArquivo(caminho, bytesDe(texto)); }

Bytes bytesDe(const std::string& texto) { return Bytes(texto.begin(), texto.end()); }

Resultado executar(const std::vector<std::string>& argv) {
    orv::testing::ResultadoProcesso r = orv::testing::executarProcesso(argv);
    // Keeps the exit code and moves the captured output into the test's own result type.
    return Resultado{r.codigo, std::move(r.saida)};
}

ArvoreComPki::ArvoreComPki() {
    // The acceptor answers yes to every request the gate makes while this local object lives, and
    // it ends with the constructor.
    TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
    CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(CertificateContext::fromFile(pki("root-ca.der")),
                                                               AddDisposition::UseExisting);
    CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.add(CertificateContext::fromFile(pki("intermediate-ca.der")), AddDisposition::UseExisting);
    ca.addCrl(CrlContext::fromFile(pki("intermediate-ca.crl")), AddDisposition::Always);
    ca.addCrl(CrlContext::fromFile(pki("root-ca.crl")), AddDisposition::Always);
    // ee-person is imported last, and its thumbprint is kept so that pessoa() can name the default
    // signer.
    pessoa_ = importarPkcs12("ee-person");
}

std::string ArvoreComPki::importarPkcs12(const std::string& stem, bool maquina) {
    const Bytes pfx = lerArquivo(pki(stem + ".p12"));
    std::string senha = "teste123";
    const Pkcs12Import r = Pkcs12Importer::import(pfx, Secret(std::move(senha)),
                                                  maquina ? StoreScope::LocalMachine : StoreScope::CurrentUser, "MY");
    return r.certificate.thumbprint();
}

std::string ArvoreComPki::importarSemChave(const std::string& stem) {
    const CertificateContext c = CertificateContext::fromFile(pki(stem + ".der"));
    // Only the DER certificate is added, so the store entry has no key to sign with.
    CertificateStore::open(StoreScope::CurrentUser, "MY").add(c, AddDisposition::UseExisting);
    return c.thumbprint();
}

fs::path ArvoreComPki::pasta() const {
    // create_directories runs on every call and does nothing when the folder exists; the path is
    // returned by value.
    const fs::path p = tree_.root() / "docs";
    fs::create_directories(p);
    return p;
}

bool opensslVerifica(const fs::path& assinatura, const std::optional<fs::path>& conteudo, bool intermediaria,
                     std::string* saida) {
    std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", assinatura.string(),
                                  "-CAfile", pki(intermediaria ? "chain.pem" : "root-ca.pem").string(),
                                  "-purpose", "any", "-out", "/dev/null"};
    // With a detached signature, the document is passed separately through -content.
    if (conteudo) {
        argv.push_back("-content");
        argv.push_back(conteudo->string());
    }
    const Resultado r = executar(argv);
    // The output is stored even when verification fails, so a test can print openssl's reason.
    if (saida) *saida = r.saida;
    return r.codigo == 0;
}

std::string opensslImprime(const fs::path& assinatura) {
    return executar({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", assinatura.string()}).saida;
}

namespace {
// Any other character gives -1, and the parser below uses that to stop reading a dump.
int hexDigito(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Bytes> atributoOctetos(const std::string& impressao, const std::string& oid, int ocorrencia) {
    std::size_t pos = 0;
    const std::string marca = "(" + oid + ")";
    // Each pass resumes right after the previous match. With ocorrencia 1 the first attribute is
    // skipped, and fewer matches than asked for give nullopt.
    for (int i = 0; i <= ocorrencia; ++i) {
        pos = impressao.find(marca, pos);
        if (pos == std::string::npos) return std::nullopt;
        pos += marca.size();
    }
    // The value follows as "OCTET STRING:" and hexdump lines "0000 - 63 00 6f-00 ...   text".
    std::istringstream linhas(impressao.substr(pos));
    std::string linha;
    Bytes bytes;
    bool noDump = false;
    while (std::getline(linhas, linha)) {
        const std::size_t traco = linha.find(" - ");
        const std::size_t inicio = linha.find_first_not_of(' ');
        // A dump line such as "0000 - 63 00" starts with a hex digit, and its " - " comes exactly
        // four characters after that digit. Field names and other lines of the print fail this
        // test.
        const bool linhaDump = traco != std::string::npos && inicio != std::string::npos && traco - inicio == 4 &&
                               hexDigito(linha[inicio]) >= 0;
        if (!linhaDump) {
            // The first line that is not a dump, once a dump has begun, ends the value. An
            // "object:" line seen before any dump means the next attribute has started, so the
            // value is empty Bytes rather than nullopt.
            if (noDump) break;
            if (linha.find("object:") != std::string::npos) return bytes;  // an empty value
            continue;
        }
        noDump = true;
        // Up to 16 bytes, each two hex digits followed by ' ' or '-'.
        std::size_t p = traco + 3;
        // Worked example: "0000 - 63 00 6f-00" starts at traco+3 and steps by three, reading 63,
        // 00, 6f and 00. The limit of 16 keeps the text column at the end of the line from being
        // read as hex.
        for (int k = 0; k < 16 && p + 1 < linha.size(); ++k, p += 3) {
            const int a = hexDigito(linha[p]), b = hexDigito(linha[p + 1]);
            if (a < 0 || b < 0) break;
            bytes.push_back(static_cast<std::uint8_t>(a * 16 + b));
            // A separator other than a space or a dash ends the line's bytes early.
            if (p + 2 < linha.size() && linha[p + 2] != ' ' && linha[p + 2] != '-') break;
        }
    }
    return bytes;
}

std::optional<std::string> horarioAssinatura(const std::string& impressao, int ocorrencia) {
    std::size_t pos = 0;
    for (int i = 0; i <= ocorrencia; ++i) {
        pos = impressao.find("(1.2.840.113549.1.9.5)", pos);
        if (pos == std::string::npos) return std::nullopt;
        // The search moves forward by one character only, which is still enough to keep the next
        // search from finding this same match.
        pos += 1;
    }
    const std::size_t t = impressao.find("UTCTIME:", pos);
    if (t == std::string::npos) return std::nullopt;
    const std::size_t fim = impressao.find('\n', t);
    // Takes the text after the eight characters of "UTCTIME:" up to the line's end. When no
    // newline follows, fim is npos and substr takes the rest of the print.
    return impressao.substr(t + 8, fim - t - 8);
}

int ocorrencias(const std::string& texto, const std::string& trecho) {
    int n = 0;
    // Counts matches that do not overlap: "aaaa" holds "aa" twice, not three times.
    for (std::size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

Instantaneo instantaneo(const fs::path& pasta) {
    Instantaneo mapa;
    // Only regular files are kept, keyed by their full path string, so new folders never show up
    // in a comparison.
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        if (e.is_regular_file()) mapa[e.path().string()] = orv::certlib::calcularHash(lerArquivo(e.path()), 0);
    return mapa;
}

Bytes utf16le(const std::u16string& texto) {
    Bytes b;
    for (char16_t c : texto) {
        // Low byte first: 'A' (0x0041) becomes 41 00.
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

std::string semEscapes(const std::string& texto) {
    std::string out;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // A backslash at the very end is copied as it is.
        if (texto[i] != '\\' || i + 1 == texto.size()) {
            out += texto[i];
            continue;
        }
        const char c = texto[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < texto.size()) {
            // "\x41" gives 'A'. The two characters after x are read as hex only when both exist.
            out += static_cast<char>(std::stoi(texto.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

}  // namespace orv::signing::testing
