#pragma once
// TOrvUsoExtendido: the purposes (extended key usage OIDs) of a certificate
// as labelled lines and six flags. OIDs outside the table add nothing. The
// lines are Portuguese in every language.

#include <string>
#include <vector>

namespace orv::desktop {

class TOrvUsoExtendido {
public:
    void adicionar(const std::string& oid);
    // CR LF before each line, as TOrvUsoChave::getTexto.
    std::string getTexto() const;
    const std::vector<std::string>& getLinhas() const { return linhas_; }

    bool autenticacaoServidor = false;  // 1.3.6.1.5.5.7.3.1
    bool autenticacaoCliente = false;   // 1.3.6.1.5.5.7.3.2
    bool assinaturaCodigo = false;      // 1.3.6.1.5.5.7.3.3
    bool emailSeguro = false;           // 1.3.6.1.5.5.7.3.4
    bool carimboTempo = false;          // 1.3.6.1.5.5.7.3.8
    bool assinaturaOCSP = false;        // 1.3.6.1.5.5.7.3.9

private:
    std::vector<std::string> linhas_;
};

}  // namespace orv::desktop
