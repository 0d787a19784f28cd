#include "desktop/core/verification/TOrvVerificadora.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/wrappers/ChamadaCom.h"
#include "desktop/core/wrappers/TOrvCRL.h"
#include "platform/com/Bstr.h"
#include "platform/os/StateLocations.h"
#include "signing-server/interfaces/CodigosAssinador.h"
#include "signing-server/interfaces/NomeDocumentoSeguro.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::desktop {

using orv::signing::IVerificador;
using detalhe::numero;
using detalhe::texto;

namespace {

// Searched in this order; the first match wins ("rppm", not "ppm").
const char* const kExtensoes[] = {"pdf", "bmp", "ico", "emf", "gif", "jpg",  "png",   "tif",  "wmf", "pnm", "rppm",
                                  "pcx", "txt", "doc", "xls", "docx", "xlsx", "ppt",  "pptx", "xps", "xml", "csv",
                                  "mht", "mhtml", "html", "prn", "odf", "vsd", "wps", "psd",  "pdd", "eps", "cdr"};

// The statuses of a signature that carries no time stamp.
constexpr int kSemCarimbo = orv::signing::status::ERRO_SEM_CARIMBO;
constexpr int kIndiceSemCarimbo = orv::signing::status::ERRO_INDICE_ASSINATURA;

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Removes every occurrence of `trecho` (ASCII, lower case), ignoring case.
std::string removerTodas(const std::string& texto, const std::string& trecho) {
    std::string saida;
    const std::string baixo = minusculas(texto);
    std::size_t i = 0;
    while (i < texto.size()) {
        if (baixo.compare(i, trecho.size(), trecho) == 0) {
            i += trecho.size();
        } else {
            saida += texto[i++];
        }
    }
    return saida;
}

// The extension of a file name as the program reads it: from the last "."
// on, "" when there is none.
std::string extensao(const std::string& nome) {
    const std::size_t p = nome.rfind('.');
    return p == std::string::npos ? std::string() : nome.substr(p);
}

std::string criarPastaPrivada() {
    try {
        return orv::os::newPrivateSubfolder("extracao-").string() + "/";
    } catch (const std::system_error& e) {
        throw ErroDesktop(std::string("cannot create the extraction folder: ") + e.what());
    }
}

}  // namespace

TOrvVerificadora::TOrvVerificadora(std::shared_ptr<const ContextoCom> contexto)
    : contexto_(std::move(contexto)),
      verificador_(contexto_->criar<IVerificador>(orv::signing::CLSID_Verificador, "CoVerificador")) {
    detalhe::chamar(verificador_.get(), &IVerificador::inicialize, "IVerificador.inicialize");
    pasta_ = criarPastaPrivada();
}

TOrvVerificadora::~TOrvVerificadora() {
    try {
        resultados_.reset();
        if (verificador_) verificador_->finalize();
    } catch (...) {
    }
    // The documents extracted here were copies for this verifier's results:
    // they go with it, so that no run leaves a folder behind.
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

bool TOrvVerificadora::isExtensaoConhecida(const std::string& caminho) {
    const std::string baixo = minusculas(caminho);
    for (const char* e : kExtensoes) {
        const std::string ext(e);
        if (baixo.size() >= ext.size() && baixo.compare(baixo.size() - ext.size(), ext.size(), ext) == 0) {
            extensao_ = ext;
            return true;
        }
    }
    return false;
}

std::string TOrvVerificadora::repararNome(std::string nome) {
    // A name recorded as "contrato pdf" (a blank where the dot was) becomes
    // "contrato.pdf", so the viewer can tell what the document is.
    if (extensao(nome).empty() && isExtensaoConhecida(nome)) {
        const std::string trecho = " " + extensao_;
        const std::size_t p = minusculas(nome).find(trecho);
        if (p != std::string::npos) nome.erase(p, trecho.size());
        nome += "." + extensao_;
    }
    return nome;
}

std::string TOrvVerificadora::caminhoExtracao(const std::string& arquivo) {
    // The recorded name is whatever the signer wrote: only a safe last
    // component of it may name a file in our folder.
    std::string nome = orv::signing::nomeDocumentoSeguro(
        texto(verificador_.get(), &IVerificador::getNomeArquivo, "IVerificador.getNomeArquivo", 0));
    if (!nome.empty() && minusculas(extensao(nome)) == ".p7s") nome = repararNome(removerTodas(nome, ".p7s"));
    else if (!nome.empty()) nome = repararNome(nome);
    if (nome.empty()) {
        nome = orv::signing::nomeDocumentoSeguro(std::filesystem::path(arquivo).filename().string());
        nome = repararNome(removerTodas(nome, ".p7s"));
    }
    if (nome.empty() || nome == ".") nome = "documento";
    return pasta_ + nome;
}

void TOrvVerificadora::limparResultados() {
    if (resultados_) resultados_->clear();
}

int TOrvVerificadora::verifiqueAssinatura(const std::string& arquivo) {
    int status = -1;
    statusExtracao_ = 0;
    limparResultados();
    try {
        const orv::com::Bstr a(arquivo);
        status = numero(verificador_.get(), &IVerificador::verifiqueAssinatura, "IVerificador.verifiqueAssinatura",
                        a.get());
        // The verdict is the verification's; the extraction only decides
        // whether there is a document to show beside it.
        const std::string saida = extrair(a, arquivo);
        lerAssinaturas(Origem::Anexada, arquivo, saida);
    } catch (...) {
        // A failure after the server answered is still a failure: never the
        // 1 of a verification whose results could not all be read.
        status = -1;
    }
    return status;
}

std::string TOrvVerificadora::extrair(const orv::com::Bstr& assinatura, const std::string& arquivo) {
    std::string saida;
    try {
        saida = caminhoExtracao(arquivo);
        const orv::com::Bstr s(saida);
        statusExtracao_ = numero(verificador_.get(), &IVerificador::extrairDocumento, "IVerificador.extrairDocumento",
                                 assinatura.get(), s.get(), 2, 0, 1);
    } catch (const std::exception&) {
        statusExtracao_ = -1;
    }
    if (statusExtracao_ != 1 && !saida.empty()) {
        // Whatever lies at that path (an earlier signature's document of the
        // same name, a partial write) is not this signature's document.
        std::error_code erro;
        std::filesystem::remove(saida, erro);
        saida.clear();
    }
    return saida;
}

int TOrvVerificadora::verifiqueAssinaturaDetached(const std::string& arquivoAssinatura, const std::string& documento) {
    int status = -1;
    statusExtracao_ = 0;
    limparResultados();
    try {
        const orv::com::Bstr a(arquivoAssinatura), d(documento);
        status = numero(verificador_.get(), &IVerificador::verifiqueAssinaturaDetached,
                        "IVerificador.verifiqueAssinaturaDetached", a.get(), d.get());
        lerAssinaturas(Origem::Destacada, arquivoAssinatura, documento);
    } catch (...) {
        status = -1;
    }
    return status;
}

int TOrvVerificadora::verifiqueAssinaturaMem(const std::string& assinatura) {
    int status = -1;
    statusExtracao_ = 0;
    limparResultados();
    try {
        const orv::com::Bstr m(assinatura);
        status = numero(verificador_.get(), &IVerificador::verifiqueAssinaturaMem, "IVerificador.verifiqueAssinaturaMem",
                        m.get());
        lerAssinaturas(Origem::Memoria, std::string(), std::string());
    } catch (...) {
        status = -1;
    }
    return status;
}

void TOrvVerificadora::lerAssinaturas(Origem origem, const std::string& arquivo, const std::string& extraido) {
    const int n = numero(verificador_.get(), &IVerificador::getCountAssinaturas, "IVerificador.getCountAssinaturas");
    if (n <= 0) return;
    resultados_ = std::make_unique<ListaAssinaturas>();
    for (int i = 0; i < n; ++i) resultados_->push_back(lerAssinatura(i, origem, arquivo, extraido));
}

std::unique_ptr<TOrvAssinaturaDigital> TOrvVerificadora::lerAssinatura(int i, Origem origem,
                                                                       const std::string& arquivo,
                                                                       const std::string& extraido) {
    IVerificador* v = verificador_.get();

    // The token: one that cannot be read is no token, and the signature is
    // still read.
    std::unique_ptr<TOrvCarimboTempo> carimbo;
    int statusCarimbo = 0;
    try {
        const int s = numero(v, &IVerificador::getStatusCarimboTempo, "IVerificador.getStatusCarimboTempo", i);
        if (s != kSemCarimbo && s != kIndiceSemCarimbo) {
            orv::com::ComPtr<orv::signing::ICarimbo> c;
            verificarHResult(v->getCarimboAssinatura(i, c.put()), "IVerificador.getCarimboAssinatura");
            if (c) {
                carimbo = std::make_unique<TOrvCarimboTempo>(std::move(c), contexto_);
                statusCarimbo = carimbo->getStatus();
            }
        }
    } catch (const std::exception&) {
        carimbo.reset();
        statusCarimbo = 0;
    }

    orv::com::ComPtr<orv::signing::ICertificado> ic;
    verificarHResult(v->getCertificado(i, ic.put()), "IVerificador.getCertificado");
    auto certificado = TOrvCertificado::CreateFromInterface(std::move(ic), contexto_);

    if (carimbo && statusCarimbo == 1) {
        const int crls = numero(v, &IVerificador::getCountCRLs, "IVerificador.getCountCRLs");
        julgarNaDataDoCarimbo(*certificado, carimbo->getDataUTC(), crls, [v](int k) -> std::unique_ptr<TOrvCRL> {
            orv::com::ComPtr<orv::signing::ICRL> icrl;
            verificarHResult(v->getLCR(k, icrl.put()), "IVerificador.getLCR");
            if (!icrl) return nullptr;
            return TOrvCRL::CreateFromInterface(std::move(icrl));
        });
    }

    DadosAssinatura d;
    d.dataCalculada = texto(v, &IVerificador::getDataCalculada, "IVerificador.getDataCalculada", i);
    d.descricao = texto(v, &IVerificador::getDescricao, "IVerificador.getDescricao", i);
    d.hashDocumentoOriginal = texto(v, &IVerificador::getHashDocumentoOriginal, "IVerificador.getHashDocumentoOriginal", i);
    d.statusAssinatura = numero(v, &IVerificador::getStatusAssinatura, "IVerificador.getStatusAssinatura", i);
    d.statusCertificado = numero(v, &IVerificador::getStatusCertificado, "IVerificador.getStatusCertificado", i);
    d.statusCadeia = numero(v, &IVerificador::getStatusCadeia, "IVerificador.getStatusCadeia", i);
    d.dataUTC = texto(v, &IVerificador::getDataUTC, "IVerificador.getDataUTC", i);
    if (origem == Origem::Memoria) {
        d.arquivo = texto(v, &IVerificador::getArquivo, "IVerificador.getArquivo", i);
    } else {
        d.arquivo = arquivo;
        d.arquivoExtraido = extraido;
    }
    // An attached verification shows the stamp whatever its status; the
    // other two keep only a valid one.
    if (origem != Origem::Anexada && statusCarimbo != 1) carimbo.reset();
    return std::make_unique<TOrvAssinaturaDigital>(std::move(certificado), std::move(carimbo), std::move(d));
}

int TOrvVerificadora::isArquivoAssinadoDetached(const std::string& arquivo) {
    const orv::com::Bstr a(arquivo);
    return numero(verificador_.get(), &IVerificador::isArquivoAssinadoDetached, "IVerificador.isArquivoAssinadoDetached",
                  a.get());
}

void TOrvVerificadora::setFormatoDadosMemoria(bool base64) {
    numero(verificador_.get(), &IVerificador::setFormatoDadosMemoria, "IVerificador.setFormatoDadosMemoria",
           base64 ? 1 : 0);
}

}  // namespace orv::desktop
