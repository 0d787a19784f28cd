/*
 * Turns DER certificates and CRLs into the display records the certificate and CRL dialogs show,
 * and installs the crypt layer's viewer callbacks that build those records and run the dialogs.
 * lerCertificadoVisualizacao parses with CertificateContext, gathers names, validity, extended key
 * usage purposes, every extension and the thumbprint, then builds a chain with ChainEngine and
 * turns each element's error bits into a status text and a severity. lerLCRVisualizacao does the
 * same for a CRL, leaving each revoked entry's texts to RevogadosDaLCR until asked. The installed
 * callbacks ask the text provider anew on each opening and parent the dialog to the active window.
 */
#include "platform/ui/visualizadores/VisualizadoresSistema.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustStatus.h"
#include "platform/crypt/Viewers.h"
#include "platform/ui/DialogoCertificado.h"
#include "platform/ui/DialogoLCR.h"
#include "platform/ui/ExecutorModal.h"

namespace orv::ui {

namespace {

namespace crypt = orv::crypt;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Goes through Unix seconds read as UTC and shown in local time; Unix 0 prints as 01/01/1970
// 00:00:00 only where the local zone is UTC.
QString data(orv::os::FileTime t) {
    return QDateTime::fromSecsSinceEpoch(t.toUnix(), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString hex(const std::vector<std::uint8_t>& b, const char* separador = " ") {
    QStringList partes;
    // Each byte becomes two uppercase, zero-padded hex digits: {0x0a, 0xff} gives "0A FF" with the
    // default separator, and an empty vector gives an empty string.
    for (std::uint8_t v : b) partes << QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return partes.join(QLatin1String(separador));
}

// The long name OpenSSL knows for an OID, else the OID itself.
QString nomeOid(const std::string& oid) {
    // The 1 makes OpenSSL accept only the dotted numeric form, so a name string is never taken as
    // the OID.
    ASN1_OBJECT* o = OBJ_txt2obj(oid.c_str(), 1);
    if (o == nullptr) return q(oid);
    const int nid = OBJ_obj2nid(o);
    ASN1_OBJECT_free(o);
    // A well-formed OID that OpenSSL's table lacks has no NID, so the dotted text is shown
    // instead.
    if (nid == NID_undef) return q(oid);
    return QString::fromLatin1(OBJ_nid2ln(nid));
}

// An extension's value as OpenSSL prints it, else its bytes in hexadecimal.
QString valorExtensao(X509_EXTENSION* ext) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // X509V3_EXT_print gives 1 only for extensions OpenSSL knows how to print; any other falls
    // back to the raw bytes of the extension value.
    if (bio && X509V3_EXT_print(bio.get(), ext, 0, 0) == 1) {
        char* p = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &p);
        // trimmed drops the trailing newlines and spaces the printer leaves.
        if (n > 0) return QString::fromUtf8(p, static_cast<int>(n)).trimmed();
    }
    const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(ext);
    return hex(std::vector<std::uint8_t>(v->data, v->data + v->length));
}

// One field per extension: its name (or dotted OID) and its printed value.
void adicionarExtensao(std::vector<CampoVisualizacao>& campos, X509_EXTENSION* e) {
    char buf[128];
    // Dotted numeric form, which nomeOid then maps to a long name when it can.
    OBJ_obj2txt(buf, sizeof buf, X509_EXTENSION_get_object(e), 1);
    campos.push_back({nomeOid(buf), valorExtensao(e)});
}

QString nome(const crypt::DistinguishedName& n) {
    crypt::NameStringFlags f;
    // Components are joined with CR LF and then turned into plain newlines, so each one sits on
    // its own line in the dialog.
    f.separator = crypt::NameStringFlags::Separator::CrLf;
    f.reverse = true;
    QString s = q(n.toString(crypt::NameStringType::X500, f));
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Zero gives the "OK" text; otherwise one line per recognised group in this fixed order, so
// Revoked|UntrustedRoot gives the revoked text, a newline, then the root text. Bits none of which
// are recognised give problemaOutro alone.
QString situacao(std::uint32_t erros, const TextosVisualizacao& t) {
    if (erros == 0) return t.certificadoOk;
    QStringList s;
    if (erros & (crypt::trust::NotTimeValid | crypt::trust::NotTimeNested)) s << t.problemaValidade;
    if (erros & crypt::trust::Revoked) s << t.problemaRevogado;
    if (erros & crypt::trust::SignatureInvalid) s << t.problemaAssinatura;
    if (erros & crypt::trust::UntrustedRoot) s << t.problemaRaiz;
    if (erros & crypt::trust::PartialChain) s << t.problemaCadeia;
    if (s.isEmpty()) s << t.problemaOutro;
    return s.join(QLatin1Char('\n'));
}

// A purpose in the program's language, from the caller's table by OID; any
// other by OpenSSL's long name, else its OID.
QString nomeFinalidade(const ASN1_OBJECT* o, const TextosVisualizacao& t) {
    char oid[128];
    OBJ_obj2txt(oid, sizeof oid, o, 1);
    // The caller's table is matched on the dotted OID first, so its wording wins over OpenSSL's.
    for (const auto& [chave, nome] : t.nomesFinalidades)
        if (chave == QLatin1String(oid)) return nome;
    char longo[128];
    // Flag 0 gives OpenSSL's long name, or the dotted OID when the object has none.
    OBJ_obj2txt(longo, sizeof longo, o, 0);
    return QString::fromLatin1(longo);
}

// Revoked, expired, not yet valid or forged: the certificate fails. A path
// that cannot be completed or ends at an untrusted root: a warning.
GravidadeVisualizacao gravidade(std::uint32_t erros) {
    // UntrustedRoot alone gives Alerta; UntrustedRoot|Revoked gives Falha. NotTimeNested and
    // PartialChain without a Falha bit are Alerta too.
    if (erros == 0) return GravidadeVisualizacao::Ok;
    if (erros & (crypt::trust::Revoked | crypt::trust::SignatureInvalid | crypt::trust::NotTimeValid))
        return GravidadeVisualizacao::Falha;
    return GravidadeVisualizacao::Alerta;
}

// The CRL's entries as the parse gives them (bytes, times, codes); each
// becomes texts only when the window shows or selects it.
class RevogadosDaLCR final : public RevogadosLCR {
public:
    explicit RevogadosDaLCR(std::vector<crypt::RevokedEntry> entradas) : entradas_(std::move(entradas)) {}
    std::size_t quantidade() const override { return entradas_.size(); }
    EntradaLCRVisualizacao entrada(std::size_t indice) const override {
        // at() throws std::out_of_range for an index at or past quantidade().
        const crypt::RevokedEntry& e = entradas_.at(indice);
        EntradaLCRVisualizacao v;
        v.numeroSerie = hex(e.serialNumber);
        v.dataRevogacao = data(e.revocationDate);
        v.motivo = e.reason;
        // The reason field is added only when the entry carries a reason code; the fallback label
        // covers an OpenSSL build without that long name.
        if (e.reason) {
            const char* motivo = OBJ_nid2ln(NID_crl_reason);
            v.campos.push_back({QString::fromLatin1(motivo ? motivo : "CRL Reason Code"), QString::number(*e.reason)});
        }
        return v;
    }

private:
    std::vector<crypt::RevokedEntry> entradas_;
};

QWidget* janelaAtiva() {
    // A modal dialog comes first, so a window opened from inside another dialog stacks over it;
    // with no active window the result is null and the dialog has no parent.
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

}  // namespace

DadosCertificadoVisualizacao lerCertificadoVisualizacao(const std::vector<std::uint8_t>& der,
                                                       const TextosVisualizacao& t) {
    // Throws for bytes that are not a certificate, before any field is filled.
    const crypt::CertificateContext c = crypt::CertificateContext::fromDer(der);
    DadosCertificadoVisualizacao d;
    d.emitidoPara = q(c.nameString(crypt::CertNameType::SimpleDisplay));
    d.emitidoPor = q(c.nameString(crypt::CertNameType::SimpleDisplay, true));
    d.validoDe = data(c.notBefore());
    d.validoAte = data(c.notAfter());
    {
        X509* x = c.x509();
        // Null when the certificate has no extended key usage extension, leaving the list empty
        // for the fallback below.
        if (auto* usos = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(x, NID_ext_key_usage, nullptr, nullptr))) {
            for (int i = 0; i < sk_ASN1_OBJECT_num(usos); ++i) {
                d.finalidades << nomeFinalidade(sk_ASN1_OBJECT_value(usos, i), t);
            }
            // The decoded stack belongs to the caller and is freed once its names are read.
            EXTENDED_KEY_USAGE_free(usos);
        }
    }
    // No purposes listed means none is restricted, shown with the caller's "all purposes" text.
    if (d.finalidades.isEmpty()) d.finalidades << t.todasFinalidades;

    // The stored version counts from zero: 2 prints as "V3".
    d.campos.push_back({QStringLiteral("Versão"), QStringLiteral("V%1").arg(c.version() + 1)});
    d.campos.push_back({QStringLiteral("Número de série"), hex(c.serialNumber())});
    d.campos.push_back({QStringLiteral("Algoritmo de assinatura"), nomeOid(c.signatureAlgorithmOid())});
    d.campos.push_back({QStringLiteral("Emissor"), nome(c.issuer())});
    d.campos.push_back({QStringLiteral("Válido a partir de"), d.validoDe});
    d.campos.push_back({QStringLiteral("Válido até"), d.validoAte});
    d.campos.push_back({QStringLiteral("Requerente"), nome(c.subject())});
    const crypt::PublicKeyInfo chave = c.publicKey();
    d.campos.push_back({QStringLiteral("Chave pública"),
                        QStringLiteral("%1 (%2 Bits)").arg(nomeOid(chave.algorithmOid)).arg(chave.bits)});
    X509* x = c.x509();
    // Every extension in certificate order, after the fixed fields and before the thumbprint.
    for (int i = 0; i < X509_get_ext_count(x); ++i) adicionarExtensao(d.campos, X509_get_ext(x, i));
    d.campos.push_back({QStringLiteral("Impressão digital (SHA-1)"), q(c.thumbprint())});

    crypt::ChainParameters p;
    // Revocation is checked for each chain element except the root.
    p.revocation = crypt::RevocationCheck::ChainExceptRoot;
    const crypt::ChainResult cadeia = crypt::ChainEngine::build(c, p);
    // caminho is filled in the reverse of the engine's element order. Per-element statuses are not
    // masked, so an element whose only bit is offline revocation shows as not ok with severity
    // Alerta.
    for (auto it = cadeia.elements.rbegin(); it != cadeia.elements.rend(); ++it)
        d.caminho.push_back({q(it->certificate.nameString(crypt::CertNameType::SimpleDisplay)),
                             it->errorStatus == 0, situacao(it->errorStatus, t), gravidade(it->errorStatus)});
    // "Offline" revocation alone is no verdict on the certificate: a window
    // that shows a certificate without its CRL must not call it bad.
    const std::uint32_t erros = cadeia.errorStatus & ~(crypt::trust::RevocationStatusUnknown |
                                                        crypt::trust::OfflineRevocation);
    // With only RevocationStatusUnknown|OfflineRevocation set, erros is 0, so valido is true and
    // situacao is the OK text.
    d.valido = erros == 0;
    d.situacao = situacao(erros, t);
    return d;
}

DadosLCRVisualizacao lerLCRVisualizacao(const std::vector<std::uint8_t>& der) {
    // Throws for bytes that are not a CRL.
    const crypt::CrlContext l = crypt::CrlContext::fromDer(der);
    DadosLCRVisualizacao d;
    d.campos.push_back({QStringLiteral("Versão"), QStringLiteral("V%1").arg(l.version() + 1)});
    d.campos.push_back({QStringLiteral("Emissor"), nome(l.issuer())});
    d.campos.push_back({QStringLiteral("Data de vigência"), data(l.thisUpdate())});
    // The next update is optional; without it the field is left out.
    if (auto proxima = l.nextUpdate()) d.campos.push_back({QStringLiteral("Próxima atualização"), data(*proxima)});
    d.campos.push_back({QStringLiteral("Algoritmo de assinatura"), nomeOid(l.signatureAlgorithmOid())});
    X509_CRL* x = l.x509Crl();
    for (int i = 0; i < X509_CRL_get_ext_count(x); ++i) adicionarExtensao(d.campos, X509_CRL_get_ext(x, i));
    d.campos.push_back({QStringLiteral("Impressão digital (SHA-1)"), q(l.thumbprint())});
    // The parsed entries move into the shared object; their texts are built per index when the
    // dialog asks.
    d.revogados = std::make_shared<RevogadosDaLCR>(l.revokedEntries());
    return d;
}

void instalarVisualizadores(std::function<TextosVisualizacao()> textos) {
    // The second argument is ignored.
    crypt::setCertificateViewer([textos](const std::vector<std::uint8_t>& der, const std::string&) {
        // An empty provider gives default-constructed texts.
        const TextosVisualizacao t = textos ? textos() : TextosVisualizacao{};
        DialogoCertificado d(lerCertificadoVisualizacao(der, t), t, janelaAtiva());
        // The dialog lives on the stack, so executar must return before the callback does.
        executorModal().executar(d);
    });
    crypt::setCrlViewer([textos](const std::vector<std::uint8_t>& der) {
        const TextosVisualizacao t = textos ? textos() : TextosVisualizacao{};
        DialogoLCR d(lerLCRVisualizacao(der), t, janelaAtiva());
        executorModal().executar(d);
    });
}

void removerVisualizadores() {
    // Installs empty functions in place of both viewers.
    crypt::setCertificateViewer({});
    crypt::setCrlViewer({});
}

}  // namespace orv::ui
