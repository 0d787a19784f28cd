/*
 * Builds a multipart MIME draft message from a list of file paths and hands it to the desktop's
 * mail program. The helpers at the top encode header words, mailbox names and MIME parameters, and
 * wrap base64 at 76 characters. montarMensagemEmail uses them to write the headers, a plain-text
 * body naming each attachment, and one base64 part per attachment, all with CR LF line ends.
 * enviarPorEmail keeps only the paths that are regular files, writes the bytes into a new private
 * folder, then tries xdg-email and, when that is absent or did not start, opens the .eml itself.
 * The EntregaEmail hooks replace the lookup, the launcher and the opener.
 */
#include "desktop/ui/pasta/MensagemEmail.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimeZone>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "desktop/ui/comum/CaminhosSaida.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Process.h"
#include "platform/os/RegularFile.h"

namespace orv::desktop::ui {

namespace {

const QByteArray kFimLinha = QByteArrayLiteral("\r\n");

// Printable ASCII without the double quote and the backslash, so the text can sit inside a quoted
// string without escaping. An empty string passes and is kept as it is.
bool isAsciiSeguro(const QString& s) {
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == '"' || u == '\\') return false;
    }
    return true;
}

// A header text: as it is when plain ASCII, else an RFC 2047 encoded word
// (base64 of the UTF-8), split so that no encoded word passes 75 characters.
QByteArray textoCabecalho(const QString& texto) {
    if (isAsciiSeguro(texto)) return texto.toLatin1();
    const QByteArray utf8 = texto.toUtf8();
    QByteArray saida;
    // 45 bytes of UTF-8 give 60 base64 characters; never split a character.
    int i = 0;
    // Worked case: 100 UTF-8 bytes give chunks of 45, 45 and 10 bytes, which become 60, 60 and 16
    // base64 characters. Each encoded word is then at most 10 + 60 + 2 = 72 characters.
    while (i < utf8.size()) {
        int fim = std::min<int>(i + 45, utf8.size());
        while (fim < utf8.size() && fim > i && (static_cast<unsigned char>(utf8[fim]) & 0xC0) == 0x80) --fim;
        // Each later encoded word starts on a folded line, CR LF then a space. Readers drop
        // whitespace between adjacent encoded words, so the text joins back without gaps.
        if (!saida.isEmpty()) saida += "\r\n ";
        saida += "=?UTF-8?B?" + utf8.mid(i, fim - i).toBase64() + "?=";
        i = fim;
    }
    return saida;
}

// A name in a mailbox ("PARA" <address>).
QByteArray caixaPostal(const QString& nome, const QString& endereco) {
    // Safe names are quoted; other names become encoded words, which must not sit inside quotes.
    // The address is taken as Latin-1 bytes.
    QByteArray n = isAsciiSeguro(nome) ? ("\"" + nome.toLatin1() + "\"") : textoCabecalho(nome);
    return n + " <" + endereco.toLatin1() + ">";
}

// A MIME parameter: quoted when plain ASCII, else RFC 2231 (UTF-8,
// percent-encoded), which every mail reader and Python's email package read.
QByteArray parametro(const char* nome, const QString& valor) {
    if (isAsciiSeguro(valor)) return QByteArray(nome) + "=\"" + valor.toLatin1() + "\"";
    QByteArray codificado;
    // Percent-encodes each UTF-8 byte except letters, digits, dot, hyphen and underscore. For
    // example, a space becomes %20 and "é" (bytes C3 A9) becomes %C3%A9.
    for (unsigned char c : valor.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            codificado += static_cast<char>(c);
        } else {
            // number(c, 16) gives lower case without padding: 0x9 gives "9", which is padded to
            // "09". Upper case gives the usual %XX form.
            codificado += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        }
    }
    // The star and the empty language between the two quotes mark the RFC 2231 extended form,
    // charset'language'value.
    return QByteArray(nome) + "*=UTF-8''" + codificado;
}

QByteArray base64EmLinhas(const QByteArray& dados) {
    const QByteArray b64 = dados.toBase64();
    QByteArray saida;
    // Exact size: 200 base64 characters make three lines (76, 76, 48), and 200 + 200/76*2 + 2 =
    // 206 bytes, counting a CR LF per line.
    saida.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // Every line ends in CR LF, the last one too. Empty data gives no line at all.
    for (qsizetype i = 0; i < b64.size(); i += 76) saida += b64.mid(i, 76) + kFimLinha;
    return saida;
}

// RFC 5322 date: "Sun, 15 Mar 2026 14:30:00 +0000", English names whatever
// the user's language.
QByteArray dataRfc5322(const QDateTime& data) {
    // The C locale gives English day and month names whatever the system language is.
    const QLocale c = QLocale::c();
    // offsetFromUtc is in seconds. For example, -10800 gives -180 minutes, printed as -0300.
    const int deslocamento = data.offsetFromUtc() / 60;
    const QChar sinal = deslocamento < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutos = std::abs(deslocamento);
    return (c.toString(data, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + sinal +
            QStringLiteral("%1%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

QByteArray novoLimite() {
    // 18 random bytes give exactly 24 base64 characters, so there is no padding. The URL alphabet
    // has no '+' or '/'.
    QByteArray aleatorio(18, '\0');
    for (auto& b : aleatorio) b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return "=_OrvSigner_" + aleatorio.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray lerInteiro(const QString& caminho) {
    // An attachment is a signature or a document: within the signed 32-bit
    // length a signature read whole may have.
    const auto lido = orv::os::readRegularFile(caminho.toStdString(),
                                               static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    // A failed read throws here, so no message is built. enviarPorEmail turns that into no result.
    if (!lido.ok())
        throw std::runtime_error("cannot read " + caminho.toStdString() + ": " + orv::os::describe(lido.error));
    return QByteArray(reinterpret_cast<const char*>(lido.bytes.data()), static_cast<qsizetype>(lido.bytes.size()));
}

}  // namespace

QByteArray montarMensagemEmail(const MensagemEmail& m) {
    // An empty boundary or an invalid date is filled here; with both set, the output bytes are the
    // same on every call.
    const QByteArray limite = m.limite.isEmpty() ? novoLimite() : m.limite.toLatin1();
    const QDateTime data = m.data.isValid() ? m.data : QDateTime::currentDateTime();

    QString corpo;
    // The body lists each attachment's file name, one per CR LF line. It is base64-encoded below,
    // so non-ASCII names pass unchanged.
    for (const QString& anexo : m.anexos) corpo += QFileInfo(anexo).fileName() + QStringLiteral("\r\n");

    QByteArray s;
    s += "Date: " + dataRfc5322(data) + kFimLinha;
    s += "Subject: " + textoCabecalho(m.assunto) + kFimLinha;
    s += "To: " + caixaPostal(m.nomePara, m.enderecoPara) + kFimLinha;
    s += "Cc: " + caixaPostal(m.nomeCc, m.enderecoCc) + kFimLinha;
    s += "X-Unsent: 1" + kFimLinha;
    s += "MIME-Version: 1.0" + kFimLinha;
    s += "Content-Type: multipart/mixed; boundary=\"" + limite + "\"" + kFimLinha;
    s += kFimLinha;
    // Only readers that do not understand MIME show this preamble.
    s += "This is a multi-part message in MIME format." + kFimLinha;

    s += "--" + limite + kFimLinha;
    s += "Content-Type: text/plain; charset=\"UTF-8\"" + kFimLinha;
    s += "Content-Transfer-Encoding: base64" + kFimLinha;
    s += kFimLinha;
    s += base64EmLinhas(corpo.toUtf8());

    for (const QString& anexo : m.anexos) {
        const QString nome = QFileInfo(anexo).fileName();
        s += "--" + limite + kFimLinha;
        // The name goes both in the type's name parameter and in the disposition's filename
        // parameter, for readers that look at either one.
        s += "Content-Type: application/octet-stream; " + parametro("name", nome) + kFimLinha;
        s += "Content-Transfer-Encoding: base64" + kFimLinha;
        s += "Content-Disposition: attachment; " + parametro("filename", nome) + kFimLinha;
        s += kFimLinha;
        s += base64EmLinhas(lerInteiro(anexo));
    }
    // The boundary followed by two hyphens closes the multipart body.
    s += "--" + limite + "--" + kFimLinha;
    return s;
}

std::optional<QString> enviarPorEmail(const QStringList& arquivos, const QString& assunto,
                                      const EntregaEmail& entrega, bool* entregueA) {
    // Set to false first, so every early return and the catch leave it false.
    if (entregueA != nullptr) *entregueA = false;
    try {
        MensagemEmail m;
        m.assunto = assunto;
        for (const QString& a : arquivos) {
            // Folders and missing paths are dropped; the kept files stay in the caller's order.
            if (QFileInfo(a).isFile()) m.anexos << a;
        }
        if (m.anexos.isEmpty()) return std::nullopt;
        const QByteArray bytes = montarMensagemEmail(m);

        const std::filesystem::path pasta = novaPastaPrivada();
        // The file takes the name of the last given path plus .eml; for example, /a/b/doc.pdf
        // gives doc.pdf.eml.
        const QString caminho =
            QString::fromStdString((pasta / (QFileInfo(arquivos.last()).fileName() + QStringLiteral(".eml")).toStdString())
                                       .string());
        const std::string_view texto(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // A failed write gives no result, so no program is started.
        if (!orv::os::replaceFile(caminho.toStdString(), texto, {.mode = 0600}).ok()) return std::nullopt;

        // The lambda is called at once, so the PATH lookup runs only when no hook is set.
        const auto xdgEmail = entrega.localizarXdgEmail
                                  ? entrega.localizarXdgEmail()
                                  : [] () -> std::optional<std::string> {
                                        const QString p = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
                                        if (p.isEmpty()) return std::nullopt;
                                        return p.toStdString();
                                    }();
        bool entregue = false;
        if (xdgEmail) {
            // xdg-email gets a body with LF line ends, unlike the CR LF body inside the .eml.
            QString corpo;
            for (const QString& a : m.anexos) corpo += QFileInfo(a).fileName() + QLatin1Char('\n');
            // Each value is its own argv element, so spaces or quotes in the subject or in paths
            // need no escaping.
            std::vector<std::string> argv{*xdgEmail, "--utf8", "--subject", assunto.toStdString(), "--cc",
                                          m.enderecoCc.toStdString(), "--body", corpo.toStdString()};
            for (const QString& a : m.anexos) {
                argv.push_back("--attach");
                argv.push_back(a.toStdString());
            }
            // The To address goes last, as the positional argument after the options.
            argv.push_back(m.enderecoPara.toStdString());
            // The default launcher reports success once start returns. A throw from start lands in
            // the catch below and counts as not delivered.
            const LancadorPrograma lancar = entrega.lancar ? entrega.lancar : [](const std::vector<std::string>& v) {
                orv::os::Process::start(v);
                return true;
            };
            try {
                entregue = lancar(argv);
            } catch (const std::exception&) {
                entregue = false;
            }
        }
        // Fallback when xdg-email is missing or did not start: the .eml goes to the desktop's
        // handler for that file type.
        if (!entregue) {
            const AbridorArquivo abrir =
                entrega.abrir ? entrega.abrir : [](const std::string& c) { return orv::os::openDocument(c); };
            entregue = abrir(caminho.toStdString());
        }
        if (entregueA != nullptr) *entregueA = entregue;
        // The path is returned even when no program took the message, so the caller can still say
        // where it is.
        return caminho;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace orv::desktop::ui
