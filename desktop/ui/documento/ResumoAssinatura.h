#pragma once
// What the signatures panel shows of one verified signature, worked out
// once, right after the verification: the signer, the holder data, the three
// verdicts (integrity, signer's certificate, certification path) and the
// time (signer's clock or a valid time stamp). Values, not texts, so the
// tree can be rebuilt in another language without asking the servers again.

#include <string>
#include <utility>
#include <vector>

#include "desktop/core/icpbrasil/TCertificadoStatus.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/ui/comum/EstadoAssinatura.h"

namespace orv::desktop {
class TOrvAssinaturaDigital;
struct OpcoesICPBrasil;
}  // namespace orv::desktop

namespace orv::desktop::ui {

struct ResumoAssinatura {
    std::string nome;  // the signer's common name
    // Holder data: a company certificate has both groups; a person only the first.
    // The label is the table entry, read in the language of the moment the
    // tree is built.
    using LinhaDados = std::pair<const orv::idioma::TTextoIdioma*, std::string>;
    bool pessoaJuridica = false;
    std::vector<LinhaDados> dadosTitular;      // label, value
    std::vector<LinhaDados> dadosResponsavel;  // label, value
    bool integra = false;
    orv::desktop::TNivelConformidade nivelCertificado = orv::desktop::ncErro;
    orv::desktop::TNivelConformidade nivelCaminho = orv::desktop::ncErro;
    // Why the signer's certificate and the path are not conforming (the
    // checker's findings); empty when they are.
    std::vector<std::string> motivosCertificado;
    std::vector<std::string> motivosCaminho;
    bool raizICPBrasil = false;
    bool carimboValido = false;
    std::string act;           // the authority's unit (or its common name)
    std::string dataCarimboLocal;
    std::string dataCarimboUTC;
    std::string dataAssinatura;  // the signer's clock
    // The servers failed while this signature was being read: nothing above
    // past the name can be trusted, and the tree says so.
    bool erro = false;

    // The signature's own state from its three verdicts.
    int estado() const;
};

// Reads one result through the wrappers and takes its verdict from the core
// (the same one the details window shows). Raises what the wrappers raise
// (ErroDesktop).
ResumoAssinatura resumir(const orv::desktop::TOrvAssinaturaDigital& assinatura,
                         const orv::desktop::OpcoesICPBrasil& opcoes);

}  // namespace orv::desktop::ui
