#pragma once
// The verdict of the ICP-Brasil policy checker on one certificate: a
// conformity level and the messages that explain it.

#include <cstdint>
#include <string>
#include <vector>

namespace orv::desktop {

class TOrvCertificado;

// 0 conforming, 1 error, 2 warning.
enum TNivelConformidade : std::uint8_t { ncConforme = 0, ncErro = 1, ncAlerta = 2 };

// What stands for `nivel` among three: its picture, text or grade in a
// window or the report. Every window goes through this one choice, so a
// warning is drawn as a warning everywhere; a value that is no level is an
// error, never a pass.
template <class T>
constexpr T porNivel(TNivelConformidade nivel, T conforme, T erro, T alerta) {
    switch (nivel) {
        case ncConforme: return conforme;
        case ncAlerta: return alerta;
        default: return erro;
    }
}

class TCertificadoStatus {
public:
    void setCertificado(TOrvCertificado* c) { certificado_ = c; }
    TOrvCertificado* getCertificado() const { return certificado_; }

    // From conforming a level is taken as it comes; a warning gives way to an
    // error; an error stays.
    void atualizarNivel(TNivelConformidade nivel) {
        if (nivel_ == ncConforme) nivel_ = nivel;
        else if (nivel_ == ncAlerta && nivel == ncErro) nivel_ = ncErro;
    }
    void adicionarErro(std::string m) { erros_.push_back(std::move(m)); }
    void adicionarInformacao(std::string m) { informacoes_.push_back(std::move(m)); }

    TNivelConformidade getNivel() const { return nivel_; }
    const std::vector<std::string>& getMensagensErro() const { return erros_; }
    const std::vector<std::string>& getMensagensInformacao() const { return informacoes_; }

private:
    TOrvCertificado* certificado_ = nullptr;  // not owned
    TNivelConformidade nivel_ = ncConforme;
    std::vector<std::string> erros_;
    std::vector<std::string> informacoes_;
};

}  // namespace orv::desktop
