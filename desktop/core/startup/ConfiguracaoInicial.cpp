/*
 * Prepares the start-up settings in two steps that must run in this order:
 * copiarConfiguracaoPadrao copies each default ini file the user's settings folder lacks from the
 * program folder, without overwriting, and lerConfiguracaoInicial then reads the chosen
 * OrvSigner.ini once into the process-wide CaminhoIniPrograma, ConfiguracaoInicial and
 * IdiomaAtual. prepararConfiguracao runs both and turns any exception into one message line and
 * status 1. Failures are raised as ErroInicio, each naming the file, folder or key involved.
 */
#include "desktop/core/startup/ConfiguracaoInicial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/RegularFile.h"
#include "platform/os/StateLocations.h"

namespace orv::inicio {

namespace fs = std::filesystem;

std::filesystem::path CaminhoIniPrograma;
TConfiguracaoInicial ConfiguracaoInicial;

namespace {

// A count of characters, not bytes; see cortar.
constexpr std::size_t kMaximoDiretorio = 200;

// The first `n` characters of UTF-8 text (never a part of one).
std::string cortar(const std::string& texto, std::size_t n) {
    // Continuation bytes (10xxxxxx) are skipped, so only lead bytes are counted; when the lead
    // byte of character n+1 is met, the text is cut just before it. Example with n=2 and the bytes
    // 61 C3 A9 62: 61 is counted, C3 is counted, A9 is skipped, and at 62 the count reaches 2, so
    // the first three bytes are returned. With n=0 the result is empty, and a text of at most n
    // characters comes back whole.
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
        if (caracteres++ == n) return texto.substr(0, i);
    }
    return texto;
}

std::string lerInteiro(const std::string& caminho) {
    // Read with the ini reader's size limit; any failure, a missing default file included, ends
    // the start.
    const auto lido = orv::os::readRegularFile(caminho, orv::ini::ProfileFile::kMaxFileSize);
    if (!lido.ok()) throw ErroInicio("cannot read the default settings file " + caminho);
    return std::string(lido.bytes.begin(), lido.bytes.end());
}

// Creates `destino` exclusively (0600) with `conteudo`; an existing file is
// left alone (another start may have copied it meanwhile).
void criarExclusivo(const fs::path& destino, const std::string& conteudo) {
    // O_EXCL makes creation fail with EEXIST when the file already exists, so a file created since
    // the caller's check is kept, not overwritten.
    const int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return;
        throw ErroInicio("cannot create " + destino.string() + ": " + std::strerror(errno));
    }
    std::size_t feito = 0;
    // write may store fewer bytes than asked, so the loop continues from the offset reached; EINTR
    // retries the same write.
    while (feito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close and unlink, which may change it.
            const int e = errno;
            ::close(fd);
            ::unlink(destino.c_str());
            throw ErroInicio("cannot write " + destino.string() + ": " + std::strerror(e));
        }
        feito += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(destino.c_str());
        throw ErroInicio("cannot write " + destino.string());
    }
}

// The default text also goes through strToInt; a value that does not convert becomes an ErroInicio
// naming the file, section, key and value.
int inteiro(const ini::ProfileFile& f, const char* secao, const char* chave, const char* padrao) {
    const std::string valor = f.readString(secao, chave, padrao);
    try {
        return ini::strToInt(valor);
    } catch (const ini::ConvertError&) {
        throw ErroInicio(f.path().string() + ": [" + secao + "] " + chave + " is not a whole number: '" + valor + "'");
    }
}

}  // namespace

void copiarConfiguracaoPadrao() {
    fs::path pasta;
    try {
        // Failures of the settings-folder calls are wrapped so prepararConfiguracao reports them
        // as start failures.
        pasta = os::settingsDir();
        os::ensureDirectory(pasta, 0700);
    } catch (const std::exception& e) {
        throw ErroInicio(std::string("cannot make the settings folder: ") + e.what());
    }
    const fs::path programa = os::programDir();
    constexpr std::array<std::string_view, 3> kArquivos{configuracao::kOrvSignerIni, configuracao::kOrvSincronizerIni,
                                                        configuracao::kSettingsIni};
    for (std::string_view nome : kArquivos) {
        const fs::path destino = pasta / nome;
        std::error_code ec;
        // An existing file is skipped without reading the program folder's copy; when the check
        // itself fails, ec makes exists return false and criarExclusivo decides.
        if (fs::exists(destino, ec)) continue;
        criarExclusivo(destino, lerInteiro((programa / nome).string()));
    }
}

void lerConfiguracaoInicial() {
    const fs::path caminho = configuracao::localizarOrvSignerIni();
    const ini::ProfileFile f(caminho);
    // Values go into a local first; the globals are assigned only after every read has succeeded,
    // so an ErroInicio leaves them as they were.
    TConfiguracaoInicial c;
    c.DeixarDocAssinadoDirCorrente = inteiro(f, "Geral", "DeixarDocAssinadoDirCorrente", "0");
    // The folder is cut to 200 characters; the path of the settings file itself is kept whole.
    c.DirDocumentoAssinado = cortar(f.readString("Geral", "DirDocumentoAssinado", configuracao::diretorioDocumentoPadrao().string()),
                                     kMaximoDiretorio);
    int idioma = inteiro(f, "Geral", "Idioma", "1");
    // Example: Idioma=9 or Idioma=0 both read as Portuguese.
    if (idioma < idioma::Portugues || idioma > idioma::Espanhol) idioma = idioma::Portugues;
    c.Filtro = inteiro(f, "Geral", "Filtro", "3");
    c.EscolherCertificado = inteiro(f, "Seguranca", "EscolherCertificado", "1");
    c.HashCertificado = f.readString("Seguranca", "HashCertificado", "0");
    c.NomeCertificado = f.readString("Seguranca", "NomeCertificado", "");
    c.MostrarJanelaAbertura = inteiro(f, "InterfaceAbertura", "MostrarJanelaAbertura", "0");
    c.SelecionarCertificado = inteiro(f, "InterfaceAbertura", "SelecionarCertificado", "15");
    c.InterfaceVerifica = inteiro(f, "InterfaceAbertura", "InterfaceVerifica", "1");
    c.Config = f.readString("Geral", "Config", "1");

    CaminhoIniPrograma = caminho;
    idioma::IdiomaAtual = idioma;
    ConfiguracaoInicial = std::move(c);
}

int prepararConfiguracao(std::ostream& erro) {
    try {
        copiarConfiguracaoPadrao();
        lerConfiguracaoInicial();
        return 0;
    } catch (const std::exception& e) {
        erro << "OrvSigner: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace orv::inicio
