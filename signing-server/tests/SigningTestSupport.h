#pragma once
// Helpers of the signing server's tests: the shared test PKI put into the
// temporary state tree's stores, running the openssl command line, reading
// back what `openssl cms -cmsout -print` shows, and file snapshots that prove
// an operation left every existing file as it was.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/testing/TempStateTree.h"

namespace orv::signing::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file of the shared test PKI.
fs::path pki(const std::string& name);

Bytes lerArquivo(const fs::path& caminho);
void gravarArquivo(const fs::path& caminho, const Bytes& bytes);
void gravarTexto(const fs::path& caminho, const std::string& texto);
Bytes bytesDe(const std::string& texto);

struct Resultado {
    int codigo = -1;
    std::string saida;  // stdout and stderr together
};
// Runs argv (never through a shell) with standard input from /dev/null.
Resultado executar(const std::vector<std::string>& argv);

// The temporary state tree with the test PKI in its stores: ee-person (with
// its key link) in the user's "MY", the intermediate and the root in "CA",
// the root in "ROOT" (confirmed through the trust gate) and the current CRLs
// of the intermediate and the root in "CA". Further signers on request.
class ArvoreComPki {
public:
    ArvoreComPki();
    // Imports <stem>.p12 (password "teste123") into "MY" of the user or the
    // local machine; gives the certificate's thumbprint.
    std::string importarPkcs12(const std::string& stem, bool maquina = false);
    // Puts <stem>.der into "MY" without any key link; gives its thumbprint.
    std::string importarSemChave(const std::string& stem);

    const fs::path& raiz() const { return tree_.root(); }
    // A folder for documents, made on first use.
    fs::path pasta() const;
    // The thumbprint of ee-person.
    const std::string& pessoa() const { return pessoa_; }

private:
    orv::testing::TempStateTree tree_;
    std::string pessoa_;
};

// `openssl cms -verify -binary -inform DER` with -purpose any, trusting
// root-ca only; `conteudo` for a detached signature. With `intermediaria`
// the intermediate is given as well (trusted beside the root: openssl 3.0's
// cms has no option for untrusted chain certificates), for signatures that
// carry the signer's certificate alone. The command's output goes to `saida`.
bool opensslVerifica(const fs::path& assinatura, const std::optional<fs::path>& conteudo, bool intermediaria,
                     std::string* saida = nullptr);
// What `openssl cms -cmsout -print -inform DER` prints.
std::string opensslImprime(const fs::path& assinatura);
// The content bytes of the OCTET STRING value of a signed attribute with
// `oid`, as the print dumps it, of the `ocorrencia`-th such attribute; nullopt
// when absent.
std::optional<Bytes> atributoOctetos(const std::string& impressao, const std::string& oid, int ocorrencia = 0);
// The UTCTIME text of the n-th signing time in the print ("Mar 15 12:00:00 2010 GMT").
std::optional<std::string> horarioAssinatura(const std::string& impressao, int ocorrencia = 0);
// How many times `trecho` occurs in `texto`.
int ocorrencias(const std::string& texto, const std::string& trecho);

// Every regular file under `pasta` with the SHA-1 of its content.
using Instantaneo = std::map<std::string, std::string>;
Instantaneo instantaneo(const fs::path& pasta);

// UTF-16LE of ASCII/UTF-8 text, for comparing attribute values.
Bytes utf16le(const std::u16string& texto);

// A value printed by the script host orv-script with its escapes undone
// (\\, \r, \n, \t, \xHH).
std::string semEscapes(const std::string& texto);

}  // namespace orv::signing::testing
