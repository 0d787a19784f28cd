/*
 * Turns one signature's verification results into the plain values the verification windows show,
 * and a list of signatures into the printed report. montarModeloAssinatura judges the signature
 * once through julgar(opcoes) and maps that verdict to picture numbers, the root-first path, the
 * details text runs and the dates memo. montarRelatorio judges every signature again into one
 * TStatusRelatorio record each, with Portuguese messages. montarDadosRelatorio then reads those
 * records back into printable pages, pairing each record with its signature by index. Most server
 * getters are wrapped in seguro, some with an explicit fallback value such as -1, 0 or false.
 */
#include "desktop/ui/verificacao/ModeloVerificacao.h"

#include <QFileInfo>

#include <exception>
#include <utility>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/verificacao/ChamadaSegura.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

namespace txt = orv::idioma;

QString q(const std::string& s) { return QString::fromStdString(s); }

// porNivel takes its three values in the order pass, error, warning, the same order
// montarRelatorio uses for the report's 1, 2 and 3.
int imagemNivel(TNivelConformidade n) { return porNivel<int>(n, imgPassou, imgFalhou, imgAlerta); }

int imagemCaminho(TNivelConformidade n) {
    return porNivel<int>(n, imgCaminhoConforme, imgCaminhoErro, imgCaminhoAlerta);
}

// Only Valido and Invalido get their own pictures; Ausente and any other state fall to the warning
// picture 10.
int imagemCarimbo(EstadoCarimbo e) {
    switch (e) {
        case EstadoCarimbo::Valido: return imgPassou;
        case EstadoCarimbo::Invalido: return imgFalhou;
        default: return imgAlerta;
    }
}

// Tree label for a path certificate. A known responsible name "R" with CN "C" gives "R - C". With
// no responsible name the CN stands alone, and with neither the OU is used. A responsible name
// with an empty CN still takes the first form, giving "R - ".
QString textoElemento(TOrvCertificado& e) {
    const std::string responsavel = seguro([&] { return e.getNomeResponsavel(); });
    const std::string cn = seguro([&] { return e.getAssuntoCN(); });
    if (!responsavel.empty()) return q(responsavel + " - " + cn);
    if (!cn.empty()) return q(cn);
    return q(seguro([&] { return e.getAssuntoOU(); }));
}

// The subject's E attribute comes first, and the RFC822 name is used only when E is empty.
QString email(const TOrvCertificado& c) {
    std::string e = seguro([&] { return c.getAssuntoE(); });
    if (e.empty()) e = seguro([&] { return c.getRFC822Name(); });
    return q(e);
}

// Appends the details text runs for c in display order: the type heading, the key usages, then
// either legal-entity or personal data. Each linha call skips an empty value, so absent fields
// leave no line behind.
void detalhesCertificado(TOrvCertificado& c, std::vector<TrechoDetalhe>& d) {
    auto titulo = [&](const QString& s) { d.push_back({s, true}); };
    auto corpo = [&](const QString& s) { d.push_back({s, false}); };
    auto linha = [&](const QString& rotulo, const std::string& valor) {
        if (!valor.empty()) corpo(rotulo + q(valor) + QStringLiteral("\n"));
    };

    const bool icp = seguro([&] { return c.isRaizICPBrasil(); });
    // The chain is checked only for an ICP-Brasil root; -1 marks a chain that was not checked or
    // whose check threw.
    const int cadeia = icp ? seguro([&] { return c.verificarCadeiaCertificacao(); }, -1) : -1;
    // Only chain results 0, 1 and 4 show the ICP-Brasil type. Any other result, -1 included, gets
    // the unknown-type heading.
    if (icp && (cadeia == 0 || cadeia == 1 || cadeia == 4))
        titulo(t(txt::txtICPBrasilTipo) + q(seguro([&] { return c.getTipoICPBrasil(); })) + QStringLiteral("\n"));
    else
        titulo(t(txt::txtCertificadoTipoDesconhecido) + QStringLiteral("\n"));

    // Turns the server's CRLF breaks into the single "\n" the other runs use.
    auto linhasCrLf = [](std::string s) {
        QString r = q(s);
        r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return r;
    };
    // A usage section appears only when the extension exists and has at least one line.
    if (TOrvUsoChave* u = c.getUsoChave(); u != nullptr && !u->getLinhas().empty())
        corpo(t(txt::txtUsosCertificado) + linhasCrLf(u->getTexto()) + QStringLiteral("\n"));
    if (TOrvUsoExtendido* u = c.getUsoExtendido(); u != nullptr && !u->getLinhas().empty())
        corpo(t(txt::txtFinalidadesCertificado) + linhasCrLf(u->getTexto()) + QStringLiteral("\n"));

    const QString quatro = QStringLiteral("    ");
    const QString nome = quatro + t(txt::txtNome) + QStringLiteral(" = ");
    const QString nascimento = quatro + t(txt::txtDataNascimento) + QStringLiteral(" = ");
    const std::string mail = email(c).toStdString();
    // Shared by both branches below: the e-mail, then birth date, CPF, NIS and RG, each group
    // followed by a blank line. For a legal entity these lines describe the responsible person.
    auto pessoais = [&] {
        linha(QStringLiteral("    E-mail = "), mail);
        corpo(QStringLiteral("\n"));
        linha(nascimento, seguro([&] { return c.getDataNascimentoTitular(); }));
        linha(QStringLiteral("    CPF = "), seguro([&] { return c.getCPF(); }));
        linha(QStringLiteral("    NIS = "), seguro([&] { return c.getNIS(); }));
        linha(QStringLiteral("    RG = "), seguro([&] { return c.getRG(); }));
        corpo(QStringLiteral("\n"));
    };
    const std::string cnpj = seguro([&] { return c.getCNPJ(); });
    // A non-empty CNPJ marks a legal-entity certificate: its CN is shown as the entity's name
    // beside the CNPJ, followed by the responsible's name and personal data. Otherwise the
    // holder's own data is shown, and the voter-registration block is added only when a voter
    // number exists.
    if (!cnpj.empty()) {
        titulo(t(txt::txtDadosPessoaJuridica) + QStringLiteral("\n"));
        linha(nome, seguro([&] { return c.getAssuntoCN(); }));
        linha(QStringLiteral("    CNPJ = "), cnpj);
        titulo(t(txt::txtDadosResponsavel) + QStringLiteral("\n"));
        linha(nome, seguro([&] { return c.getNomeResponsavel(); }));
        pessoais();
    } else {
        titulo(t(txt::txtDadosPessoais) + QStringLiteral("\n"));
        linha(nome, seguro([&] { return c.getAssuntoCN(); }));
        pessoais();
        const std::string titulo_ = seguro([&] { return c.getTituloEleitor(); });
        if (!titulo_.empty()) {
            titulo(t(txt::txtDadosTituloEleitor) + QStringLiteral("\n"));
            linha(t(txt::txtNumeroInscricao), titulo_);
            linha(t(txt::txtZonaEleitoral), seguro([&] { return c.getZonaEleitoral(); }));
            linha(t(txt::txtSecaoEleitoral), seguro([&] { return c.getSecaoEleitoral(); }));
            linha(t(txt::txtMunicipio), seguro([&] { return c.getMunicipioUF(); }));
        }
    }
}

}  // namespace

// The top picture is 9 whenever integrity fails. Otherwise it follows the path's level, so a
// signature with intact content but a warning on its path shows 10.
ModeloAssinatura montarModeloAssinatura(const TOrvAssinaturaDigital& r, const OpcoesICPBrasil& opcoes) {
    ModeloAssinatura m;
    TOrvCertificado* c = r.getCertificado();
    m.nome = c ? q(seguro([&] { return c->getAssuntoCN(); })) : QString();
    const VeredictoAssinatura v = r.julgar(opcoes);
    m.imagem = v.integra() ? imagemNivel(v.nivelCaminho()) : imgFalhou;

    // The path, root first; each element judged by the checker.
    if (c != nullptr) {
        // One try covers the whole walk. An exception keeps the nodes already pushed, and the
        // certificate details below are still built.
        try {
            const auto& cadeia = c->getCadeia();
            // Reversed because the chain runs from the signer up to the root, while the model
            // lists the root first.
            for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) {
                TOrvCertificadoCadeia& e = **it;
                NoCaminho no;
                no.texto = textoElemento(e);
                // A certificate the checker holds no status for is shown as a path error with no
                // messages.
                if (const TCertificadoStatus* s = v.checador().getStatusCertificado(e)) {
                    no.imagem = imagemCaminho(s->getNivel());
                    const auto& linhas = s->getNivel() != ncConforme ? s->getMensagensErro() : s->getMensagensInformacao();
                    for (const std::string& l : linhas) no.mensagens << q(l);
                } else {
                    no.imagem = imgCaminhoErro;
                }
                // temLCR lets the window offer the CRL download for this node; a throwing getLCR
                // counts as no CRL.
                no.temLCR = seguro([&] { return e.getLCR() != nullptr; });
                m.caminho.push_back(std::move(no));
            }
        } catch (const std::exception&) {
        }
        detalhesCertificado(*c, m.detalhes);
    }
    if (!r.getDescricao().empty())
        m.detalhes.push_back({QStringLiteral("\n") + t(txt::txtComentarioAssinatura).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                                  q(r.getDescricao()),
                              false});

    TOrvCarimboTempo* carimbo = r.getCarimboTempo();
    // temCarimbo is true for an invalid stamp as well; only Valido sets carimboValido.
    m.temCarimbo = v.carimbo() != EstadoCarimbo::Ausente;
    m.carimboValido = v.carimbo() == EstadoCarimbo::Valido;
    const QString dois = QStringLiteral(":");
    // With a valid stamp the memo gives the stamp's local time, then its UTC time. Otherwise it
    // gives the warning about the signer's clock, followed by the signature's own UTC and then
    // local time, in the reverse order.
    if (m.carimboValido) {
        m.datas = t(txt::txtDataCarimboAssinatura) + QStringLiteral("\n") + t(txt::txtDataLocal) + dois +
                  q(seguro([&] { return carimbo->getDataCalculada(); })) + QStringLiteral("\n") + t(txt::txtDataUTC) +
                  dois + q(seguro([&] { return carimbo->getDataUTC(); }));
    } else {
        QString aviso = t(txt::txtDataRelogioAssinanteQuebra);
        aviso.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m.datas = aviso + QStringLiteral("\n") + t(txt::txtDataUTC) + dois + q(r.getDataUTC()) + QStringLiteral("\n") +
                  t(txt::txtDataLocal) + dois + q(r.getDataCalculada());
    }

    m.veredictos[vIntegridade] = v.integra() ? imgPassou : imgFalhou;
    m.veredictos[vCertificado] = imagemNivel(v.nivelCertificado());
    m.veredictos[vCadeia] = imagemNivel(v.nivelCaminho());
    // A certificate outside ICP-Brasil is only a warning (10), never a failure.
    m.veredictos[vICPBrasil] = v.icpBrasil() ? imgPassou : imgAlerta;
    m.veredictos[vCarimbo] = imagemCarimbo(v.carimbo());
    return m;
}

// Every verdict starts at 1 and is lowered only by what the judgement finds. Messages are always
// in Portuguese, whatever language is in force.
TRelatorio montarRelatorio(const TOrvVerificadora::ListaAssinaturas& lista, const OpcoesICPBrasil& opcoes) {
    std::vector<TStatusRelatorio> registros;
    std::vector<const TOrvAssinaturaDigital*> assinaturas;
    // The report's verdicts: 1 pass, 2 error, 3 warning or absent.
    auto veredicto = [](TNivelConformidade n) { return porNivel<std::int32_t>(n, 1, 2, 3); };
    for (const auto& r : lista) {
        TStatusRelatorio s;
        s.integridade.veredicto = s.certificadoICP.veredicto = s.caminhoICP.veredicto = s.cadeiaICP.veredicto =
            s.carimbo.veredicto = 1;
        const VeredictoAssinatura v = r->julgar(opcoes);
        if (!v.integra()) {
            s.integridade.veredicto = 2;
            s.integridade.mensagens.push_back(txt::txtDocumentoAlterado[txt::Portugues]);
        }
        s.certificadoICP.veredicto = veredicto(v.nivelCertificado());
        // Certificate messages come from the signer's status alone, while path messages gather the
        // error lines of every status on the path.
        if (v.nivelCertificado() != ncConforme)
            if (const TCertificadoStatus* st = v.checador().getStatusAssinante())
                s.certificadoICP.mensagens = st->getMensagensErro();
        s.caminhoICP.veredicto = veredicto(v.nivelCaminho());
        if (v.nivelCaminho() != ncConforme)
            for (const auto& st : v.checador().getStatusCaminho())
                for (const std::string& l : st->getMensagensErro()) s.caminhoICP.mensagens.push_back(l);
        if (!v.icpBrasil()) {
            s.cadeiaICP.veredicto = 3;
            s.cadeiaICP.mensagens.push_back(txt::txtCertificadoNaoICPBrasil[txt::Portugues]);
        }
        if (v.carimbo() == EstadoCarimbo::Ausente) {
            s.carimbo.veredicto = 3;
            s.carimbo.mensagens.push_back(txt::txtAssinaturaSemCarimbo[txt::Portugues]);
        } else if (v.carimbo() == EstadoCarimbo::Invalido) {
            s.carimbo.veredicto = 2;
            s.carimbo.mensagens.push_back(txt::txtAssinaturaCarimboInvalido[txt::Portugues]);
        }
        registros.push_back(std::move(s));
        assinaturas.push_back(r.get());
    }
    // File name, size and hash all come from the last signature's extracted document.
    const TOrvAssinaturaDigital& ultima = *lista.back();
    const QFileInfo info(q(ultima.getArquivoExtraido()));
    // The size is 0 when the extracted path is not a regular file.
    const std::int64_t tamanho = info.isFile() ? info.size() : 0;
    return TRelatorio(info.fileName().toStdString(), static_cast<std::int32_t>(tamanho),
                      ultima.getHashDocumentoOriginal(), std::move(registros), std::move(assinaturas));
}

DadosRelatorio montarDadosRelatorio(const TRelatorio& relatorio, const QDateTime& agora) {
    DadosRelatorio d;
    d.nomeArquivo = q(relatorio.getNomeArquivo());
    d.tamanhoArquivo = relatorio.getTamanhoArquivo();
    d.hash = q(relatorio.getHash());
    d.dataRelatorio = agora;
    const QString naoConsta = QStringLiteral("não consta");
    const auto& registros = relatorio.getStatusAssinaturas();
    const auto& assinaturas = relatorio.getAssinaturas();
    // Records and signatures are paired by index, stopping at the shorter of the two lists.
    for (std::size_t k = 0; k < assinaturas.size() && k < registros.size(); ++k) {
        const TOrvAssinaturaDigital& a = *assinaturas[k];
        const TStatusRelatorio& s = registros[k];
        PaginaRelatorio p;
        const VeredictoRelatorio* pares[kNumVeredictos] = {&s.integridade, &s.certificadoICP, &s.caminhoICP,
                                                           &s.cadeiaICP, &s.carimbo};
        for (int v = 0; v < kNumVeredictos; ++v) {
            p.veredictos[v] = pares[v]->veredicto;
            // Only error (2) or warning (3) verdicts add their messages to the other information,
            // in verdict order.
            if (pares[v]->veredicto == 2 || pares[v]->veredicto == 3)
                for (const std::string& l : pares[v]->mensagens) p.outrasInformacoes << q(l);
        }
        p.dataAssinatura = q(a.getDataCalculada());
        if (TOrvCertificado* c = a.getCertificado()) {
            p.assinante = q(seguro([&] { return c->getAssuntoCN(); }));
            // An ICP-Brasil root gives "ICP-Brasil Tipo " followed by the type, and anything else
            // "Genérico". emitidoPara repeats the signer's CN.
            p.tipo = seguro([&] { return c->isRaizICPBrasil(); })
                         ? QStringLiteral("ICP-Brasil Tipo ") + q(seguro([&] { return c->getTipoICPBrasil(); }))
                         : QStringLiteral("Genérico");
            p.emitidoPor = q(seguro([&] { return c->getEmissorCN(); }));
            p.emitidoPara = p.assinante;
            p.email = email(*c);
            p.validoDe = q(seguro([&] { return c->getDataInicio(); }));
            p.validoAte = q(seguro([&] { return c->getDataTermino(); }));
            p.numeroSerie = q(seguro([&] { return c->getNumeroSerial(); }));
        }
        TOrvCarimboTempo* carimbo = a.getCarimboTempo();
        // Stamp details are filled only for a present stamp whose status passes
        // isCarimboAssinaturaValido, with 0 used when getStatus throws. In every other case all
        // four fields read "não consta".
        if (carimbo != nullptr && isCarimboAssinaturaValido(seguro([&] { return carimbo->getStatus(); }, 0))) {
            TOrvCertificado* tsa = carimbo->getCertificadoCarimbadora();
            p.carimboEmitidoPor = tsa ? q(seguro([&] { return tsa->getAssuntoCN(); })) : QString();
            p.carimboSerial = q(seguro([&] { return carimbo->getNumeroSerial(); }));
            p.carimboDataLocal = q(seguro([&] { return carimbo->getDataCalculada(); }));
            p.carimboDataUTC = q(seguro([&] { return carimbo->getDataUTC(); }));
        } else {
            p.carimboEmitidoPor = p.carimboSerial = p.carimboDataLocal = p.carimboDataUTC = naoConsta;
        }
        d.paginas.push_back(std::move(p));
    }
    return d;
}

}  // namespace orv::desktop::ui
