#pragma once
// What the certificate and CRL windows show, as plain texts (the caller
// reads the certificate or CRL; platform/ui does no cryptography), and their
// captions, Portuguese unless the caller gives its own.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orv::ui {

struct CampoVisualizacao {
    QString campo;
    QString valor;
};

// How bad a certificate's state is: the one mapping every window draws
// (a revoked, expired or forged certificate is a failure; a path that merely
// cannot be completed or trusted is a warning).
enum class GravidadeVisualizacao { Ok, Alerta, Falha };

struct ElementoCaminhoVisualizacao {
    QString nome;
    bool valido = true;
    QString status;  // what is wrong with it, or the "OK" text
    GravidadeVisualizacao gravidade = GravidadeVisualizacao::Ok;
};

struct DadosCertificadoVisualizacao {
    QString emitidoPara, emitidoPor, validoDe, validoAte;
    QStringList finalidades;
    bool valido = true;
    QString situacao;                               // the certificate's status sentence
    std::vector<CampoVisualizacao> campos;          // version, serial, names, dates, key, extensions, thumbprint
    std::vector<ElementoCaminhoVisualizacao> caminho;  // root first, the certificate last
};

struct EntradaLCRVisualizacao {
    QString numeroSerie;
    QString dataRevogacao;
    std::vector<CampoVisualizacao> campos;  // reason and entry extensions
    std::optional<int> motivo;              // the CRLReason code, when the entry has one
};

// The revoked certificates of a CRL, in the list's order, read one entry at
// a time when a window needs it: a list of tens of thousands of entries is
// never turned into texts all at once. Entries are read on the main thread.
class RevogadosLCR {
public:
    virtual ~RevogadosLCR() = default;
    virtual std::size_t quantidade() const = 0;
    // `indice` < quantidade().
    virtual EntradaLCRVisualizacao entrada(std::size_t indice) const = 0;
};

// Entries already in texts (tests, the gallery).
class RevogadosLCREmLista final : public RevogadosLCR {
public:
    explicit RevogadosLCREmLista(std::vector<EntradaLCRVisualizacao> entradas) : entradas_(std::move(entradas)) {}
    std::size_t quantidade() const override { return entradas_.size(); }
    EntradaLCRVisualizacao entrada(std::size_t indice) const override { return entradas_.at(indice); }

private:
    std::vector<EntradaLCRVisualizacao> entradas_;
};

struct DadosLCRVisualizacao {
    std::vector<CampoVisualizacao> campos;  // version, issuer, dates, algorithm, number, extensions
    std::shared_ptr<const RevogadosLCR> revogados;  // null reads as no entries
};

struct TextosVisualizacao {
    QString tituloCertificado = QStringLiteral("Certificado");
    QString tituloLCR = QStringLiteral("Lista de Certificados Revogados");
    QString geral = QStringLiteral("Geral");
    QString detalhes = QStringLiteral("Detalhes");
    QString caminho = QStringLiteral("Caminho de Certificação");
    QString informacoes = QStringLiteral("Informações sobre o certificado");
    QString finalidades = QStringLiteral("Este certificado destina-se a:");
    QString emitidoPara = QStringLiteral("Emitido para:");
    QString emitidoPor = QStringLiteral("Emitido por:");
    QString validoDe = QStringLiteral("Válido de %1 até %2");
    QString campo = QStringLiteral("Campo");
    QString valor = QStringLiteral("Valor");
    QString statusCertificado = QStringLiteral("Status do certificado:");
    QString informacoesLCR = QStringLiteral("Informações sobre a lista de certificados revogados");
    QString revogados = QStringLiteral("Lista de Revogação");
    QString certificadosRevogados = QStringLiteral("Certificados revogados:");
    QString numeroSerie = QStringLiteral("Número de série");
    QString dataRevogacao = QStringLiteral("Data de revogação");
    QString motivo = QStringLiteral("Motivo");
    // The revocation reasons by CRLReason code (RFC 5280; 7 is not used);
    // a code outside the list shows its number.
    std::vector<QString> nomesMotivos = {
        QStringLiteral("Não especificado"),       QStringLiteral("Comprometimento da chave"),
        QStringLiteral("Comprometimento da AC"),  QStringLiteral("Afiliação alterada"),
        QStringLiteral("Substituído"),            QStringLiteral("Cessação de operação"),
        QStringLiteral("Certificado suspenso"),   QString(),
        QStringLiteral("Removido da LCR"),        QStringLiteral("Privilégio retirado"),
        QStringLiteral("Comprometimento da AA"),
    };
    QString fechar = QStringLiteral("Fechar");
    // The status sentences of a certificate and of each path element.
    QString certificadoOk = QStringLiteral("Este certificado está OK.");
    QString problemaValidade = QStringLiteral("Este certificado expirou ou ainda não é válido.");
    QString problemaRevogado = QStringLiteral("Este certificado foi revogado pela autoridade de certificação.");
    QString problemaRaiz = QStringLiteral("Este certificado raiz não é confiável.");
    QString problemaCadeia = QStringLiteral("Não foi possível encontrar o emissor deste certificado.");
    QString problemaAssinatura = QStringLiteral("A assinatura deste certificado não é válida.");
    QString problemaOutro = QStringLiteral("Este certificado tem um problema no caminho de certificação.");
    QString todasFinalidades = QStringLiteral("Todas as finalidades");
    // The purposes (extended key usages) by OID; any other shows OpenSSL's
    // long name, else the OID.
    std::vector<std::pair<QString, QString>> nomesFinalidades = {
        {QStringLiteral("1.3.6.1.5.5.7.3.1"), QStringLiteral("Autenticação do servidor")},
        {QStringLiteral("1.3.6.1.5.5.7.3.2"), QStringLiteral("Autenticação do cliente")},
        {QStringLiteral("1.3.6.1.5.5.7.3.3"), QStringLiteral("Assinatura de código")},
        {QStringLiteral("1.3.6.1.5.5.7.3.4"), QStringLiteral("Proteção de e-mail")},
        {QStringLiteral("1.3.6.1.5.5.7.3.8"), QStringLiteral("Carimbo do tempo")},
        {QStringLiteral("1.3.6.1.5.5.7.3.9"), QStringLiteral("Assinatura de respostas OCSP")},
        {QStringLiteral("1.3.6.1.4.1.311.20.2.2"), QStringLiteral("Logon com cartão inteligente")},
        {QStringLiteral("1.3.6.1.4.1.311.10.3.12"), QStringLiteral("Assinatura de documentos")},
        {QStringLiteral("2.5.29.37.0"), QStringLiteral("Todas as finalidades")},
    };
    // The pictures of the three states; Qt's standard ones when left empty.
    QIcon iconeOk, iconeAlerta, iconeFalha;
};

}  // namespace orv::ui
