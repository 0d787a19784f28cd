#pragma once
// TOrvUsoChave: the key usages of a certificate as labelled lines and seven
// flags. Values arrive as the server writes them (decimal text of the bit);
// values outside the table add nothing. The lines are Portuguese in every
// language.

#include <string>
#include <vector>

namespace orv::desktop {

class TOrvUsoChave {
public:
    void adicionar(const std::string& valor);
    // CR LF before each line: the text begins with CR LF and has no trailing one.
    std::string getTexto() const;
    const std::vector<std::string>& getLinhas() const { return linhas_; }

    bool assinaturaDigital = false;       // 128
    bool naoRepudio = false;              // 64
    bool codificacaoChaves = false;       // 32
    bool codificacaoDados = false;        // 16
    bool trocaChaves = false;             // 8
    bool assinaturaCertificado = false;   // 4
    bool assinaturaLCR = false;           // 2

private:
    std::vector<std::string> linhas_;
};

}  // namespace orv::desktop
