/*
 * Loads the general OrvSigner.ini settings into plain fields. recarregar resets every field and
 * then runs carregar, and it swallows whatever carregar throws. carregar reads in a fixed order,
 * so a conversion error keeps the values read before it and leaves the later fields at their reset
 * values. lerConfigVerificacaoCertificado builds a full instance just to return the checker
 * options.
 */
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"

#include <system_error>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/StateLocations.h"

namespace orv::configuracao {

TOrvConfiguracaoGeral::TOrvConfiguracaoGeral(std::filesystem::path caminhoIni) : caminhoIni_(std::move(caminhoIni)) {
    // Construction goes through recarregar, so a damaged file never makes the constructor throw.
    recarregar();
}

void TOrvConfiguracaoGeral::recarregar() {
    diretorio_ = {};
    proxy_ = {};
    protocolacao_ = {};
    certificadoFixo_ = false;
    tipoAtualizacao_ = 0;
    hashCertificado_.clear();
    naoBaixarLCR_ = false;
    verificacao_ = {};
    try {
        carregar();
    } catch (...) {
        // A damaged value keeps the rest at the start values (see the header).
    }
}

void TOrvConfiguracaoGeral::carregar() {
    // The time-stamping settings are read first. If their constructor throws, protocolacao_ stays
    // empty and every field below keeps its reset value.
    protocolacao_ = TOrvConfiguracaoProtocolacao(caminhoIni_);
    const ini::ProfileFile arquivo(caminhoIni_);

    const std::string modo = arquivo.readString("Geral", "DeixarDocAssinadoDirCorrente", "0");
    // Only 1 selects a fixed folder. 0, 2 or an empty value leave Modo at 0 and Diretorio empty.
    const int m = modo.empty() ? 0 : ini::strToInt(modo);
    if (m == 1) {
        diretorio_.Modo = 1;
        diretorio_.Diretorio = arquivo.readString("Geral", "DirDocumentoAssinado", "");
    }

    const std::string ativar = arquivo.readString("ConfigProxy", "AtivarProxy", "0");
    // Only an empty AtivarProxy skips the proxy block. Otherwise every proxy field is read, even
    // when the proxy is off.
    if (!ativar.empty()) {
        proxy_.AtivarProxy = ini::strToBool(ativar);
        proxy_.URLProxy = arquivo.readString("ConfigProxy", "URLProxy", "");
        const std::string porta = arquivo.readString("ConfigProxy", "Porta", "");
        // An empty Porta gives 8080; "3128" gives 3128.
        proxy_.Porta = porta.empty() ? kPortaProxyPadrao : ini::strToInt(porta);
        proxy_.Usuario = arquivo.readString("ConfigProxy", "Usuario", "");
        proxy_.Senha = arquivo.readString("ConfigProxy", "Senha", "");
    }

    const std::string escolher = arquivo.readString("Seguranca", "EscolherCertificado", "0");
    // The update type is read only inside this block, so an empty EscolherCertificado also leaves
    // tipoAtualizacao_ at 0. Values other than 0 and 1 leave certificadoFixo_ false.
    if (!escolher.empty()) {
        const int e = ini::strToInt(escolher);
        if (e == 0) {
            certificadoFixo_ = true;
            hashCertificado_ = arquivo.readString("Seguranca", "HashCertificado", "");
        } else if (e == 1) {
            certificadoFixo_ = false;
        }
        const int tipo = ini::strToInt(arquivo.readString("Atualizacao", "tipo", "0"));
        // Values outside 0 to 2, such as 5, keep the reset 0.
        if (tipo >= 0 && tipo <= 2) tipoAtualizacao_ = static_cast<std::uint8_t>(tipo);
    }

    // Only an exact "0" turns the download off. The shipped "-1" and a missing key both leave it
    // on.
    naoBaixarLCR_ = arquivo.readString("LCR", "Download", "1") == "0";

    const std::string cpf = arquivo.readString("VerificacaoCertificado", "CPFeCNPJ", "");
    if (!cpf.empty()) verificacao_.CPFeCNPJ = ini::strToInt(cpf);
    const std::string especiais = arquivo.readString("VerificacaoCertificado", "CaracteresEspeciaisAssunto", "");
    if (!especiais.empty()) verificacao_.CaracteresEspeciaisAssunto = ini::strToInt(especiais);
}

TConfigVerificacaoCertificado lerConfigVerificacaoCertificado() {
    // Only the user's settings folder is consulted, with no fallback to the program folder as in
    // localizarOrvSignerIni.
    const std::filesystem::path ini = orv::os::settingsDir() / kOrvSignerIni;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini, ec)) return {};
    return TOrvConfiguracaoGeral(ini).getConfigVerificacaoCertificado();
}

}  // namespace orv::configuracao
