#pragma once
// What the verification windows show, worked out once from the verification
// driver's results: per signature the tree entry and its picture, the five
// verdicts, the certification path (root first) with the checker's level and
// messages per certificate, the certificate's details, the dates and the
// report's fields. The windows only display these values, so that the
// gallery and the tests can give them fixed data; the actions that need the
// servers (show a certificate, install a CRL) go back to the results by
// index.
//
// The details window's rules: a passed verdict is picture 11, a failed one
// 9, a warning or an absent item 10; a path certificate is picture 2 when it
// conforms, 0 on error, 1 on a warning.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/verification/TRelatorio.h"
// getMensagemErroCertificado: the certificate family beside the other two.
#include "desktop/ui/comum/MensagensStatus.h"

namespace orv::desktop::ui {

enum ImagemEstado : int { imgFalhou = 9, imgAlerta = 10, imgPassou = 11 };
enum ImagemCaminho : int { imgCaminhoErro = 0, imgCaminhoAlerta = 1, imgCaminhoConforme = 2 };

// The five fixed nodes of the verdict tree, in order.
enum Veredicto : int { vIntegridade = 0, vCertificado, vCadeia, vICPBrasil, vCarimbo, kNumVeredictos };

struct NoCaminho {
    QString texto;
    int imagem = imgCaminhoConforme;
    // The checker's error messages when its level is not conforming, else its
    // information lines.
    QStringList mensagens;
    bool temLCR = false;
};

// One run of the certificate details text: a heading (larger, blue) or body text.
struct TrechoDetalhe {
    QString texto;
    bool titulo = false;
};

struct ModeloAssinatura {
    QString nome;  // the signer's common name
    int imagem = imgFalhou;
    std::array<int, kNumVeredictos> veredictos{imgPassou, imgPassou, imgPassou, imgPassou, imgPassou};
    std::vector<NoCaminho> caminho;  // root first, signer last
    std::vector<TrechoDetalhe> detalhes;
    QString datas;                   // the dates memo, lines joined by "\n"
    bool temCarimbo = false;
    bool carimboValido = false;      // a time stamp with status 1
};

// One page of the printed report.
struct PaginaRelatorio {
    std::array<int, kNumVeredictos> veredictos{1, 1, 1, 1, 1};  // 1 pass, 2 error, 3 warning or absent
    QString assinante, dataAssinatura;
    QString tipo, emitidoPor, emitidoPara, email, validoDe, validoAte, numeroSerie;
    QString carimboEmitidoPor, carimboSerial, carimboDataLocal, carimboDataUTC;
    QStringList outrasInformacoes;
};

struct DadosRelatorio {
    QString nomeArquivo;
    std::int64_t tamanhoArquivo = 0;
    QString hash;
    QDateTime dataRelatorio;
    std::vector<PaginaRelatorio> paginas;
};

// The model of one signature: the core's verdict (VeredictoAssinatura) as
// pictures and texts. Never raises (a failing server call leaves the part it
// was filling at its default, as the window did by swallowing).
ModeloAssinatura montarModeloAssinatura(const TOrvAssinaturaDigital& assinatura, const OpcoesICPBrasil& opcoes);

// The report's records (one TStatusRelatorio per signature, from the same
// verdicts) and document data (the last signature's document), as the
// details window builds them. `lista` must not be empty.
TRelatorio montarRelatorio(const TOrvVerificadora::ListaAssinaturas& lista, const OpcoesICPBrasil& opcoes);

// The printable pages of `relatorio`, dated `agora`.
DadosRelatorio montarDadosRelatorio(const TRelatorio& relatorio, const QDateTime& agora);

}  // namespace orv::desktop::ui
