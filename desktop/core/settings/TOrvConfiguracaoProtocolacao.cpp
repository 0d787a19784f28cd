/*
 * Loads the time-stamping settings of OrvSigner.ini: twenty numbered server sections, the
 * authentication certificate mode, the pre-selected server and the stamp digest. carregar
 * overwrites each field it reads, so recarregar can run it again on the same object. Conversion
 * errors reach the caller, so servers already read may hold new values while later fields keep
 * earlier ones.
 */
#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"

#include "desktop/core/settings/ChavesConfiguracao.h"

#include <stdexcept>

#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"

namespace orv::configuracao {

TOrvConfiguracaoProtocolacao::TOrvConfiguracaoProtocolacao(std::filesystem::path caminhoIni)
    : caminhoIni_(std::move(caminhoIni)) {
    carregar();
}

TServidorProtocolacao TOrvConfiguracaoProtocolacao::getServidor(int i) const {
    // Checking against kServidores keeps the array access in bounds.
    if (i < 0 || i >= kServidores) throw std::out_of_range("time-stamp server index " + std::to_string(i));
    return servidores_[static_cast<std::size_t>(i)];
}

int TOrvConfiguracaoProtocolacao::algoritmoHash(const std::string& valor) {
    // " 512 " gives 512, while "384" or "sha256" gives 1.
    const std::string v = ini::trim(valor);
    if (v == "256") return 256;
    if (v == "512") return 512;
    return 1;
}

int TOrvConfiguracaoProtocolacao::recarregar() {
    carregar();
    // The result is always 1 when it returns; a read error arrives as an exception instead.
    return 1;
}

void TOrvConfiguracaoProtocolacao::carregar() {
    const ini::ProfileFile arquivo(caminhoIni_);
    for (int i = 0; i < kServidores; ++i) {
        // Index 0 reads TSPK1 and index 19 reads TSPK20.
        const std::string secao = "TSPK" + std::to_string(i + 1);
        TServidorProtocolacao& s = servidores_[static_cast<std::size_t>(i)];
        s.Name = arquivo.readString(secao, "Name", "");
        s.HostName = arquivo.readString(secao, "HostName", "");
        const std::string porta = arquivo.readString(secao, "PortNumber", "");
        // An empty PortNumber gives 318.
        s.PortNumber = porta.empty() ? kPortaPadrao : ini::strToInt(porta);
        // Only "0" ticks a server. Any other value unticks it, so that a
        // server unticked in the file since the last read is unticked here
        // too (it used to keep its old tick on a reload).
        s.checked = arquivo.readString(secao, "checked", "") == "0";
    }

    const std::string modo = arquivo.readString("Autenticacao", "EscolherCertificado", "");
    // A missing value means mode 1, and unknown numbers such as 7 also map to 1.
    const int m = modo.empty() ? 1 : ini::strToInt(modo);
    // Clearing first leaves the thumbprint empty in modes 0 and 1 after a reload.
    hashCertificadoAutenticacao_.clear();
    if (m == 0) {
        escolherCertificado_ = 0;
    } else if (m == 2) {
        escolherCertificado_ = 2;
        hashCertificadoAutenticacao_ = arquivo.readString("Autenticacao", "HashCertificadoAut", "");
    } else {
        escolherCertificado_ = 1;
    }

    // Only an exact "1" selects the pre-selected server.
    if (arquivo.readString("ServidorTSPK", "OpcaoSelecao", "") == "1") {
        usarServidorPadrao_ = true;
        servidorPadrao_.Name = arquivo.readString("ServidorTSPK", "Servidor", "");
        servidorPadrao_.HostName = arquivo.readString("ServidorTSPK", "Host", "");
        // An empty or non-numeric port raises: there is no default here.
        servidorPadrao_.PortNumber = ini::strToInt(ini::trim(arquivo.readString("ServidorTSPK", "Porta", "")));
    } else {
        // The server fields themselves keep whatever an earlier read left in them.
        usarServidorPadrao_ = false;
    }
    // The digest is read whether or not a pre-selected server is used.
    algoritmoHash_ = algoritmoHash(arquivo.readString("ServidorTSPK", kChaveAlgoritmoHash, "1"));
}

}  // namespace orv::configuracao
