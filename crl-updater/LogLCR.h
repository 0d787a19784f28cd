#pragma once
// The CRL updater's log, logLCR.log: one line per event, the date and time
// as the user's locale writes them, ": MSG: ", the message.
//
// The file is <settings folder>/logLCR.log when that file exists, else
// logs/logLCR.log in the program folder (the folder is made when missing).
// Every line is appended on its own (O_APPEND, one write per line) to a file
// of mode 0600: the log is never read back and rewritten, so a second writer
// or a crash mid-line loses nothing that was there, and the certificate
// names it holds stay the user's.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::lcr {

// A line that could not be written (folder or file not writable, not a
// regular file, disk full). The message names the file and the reason.
class ErroLogLCR : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kArquivoLogLCR = "logLCR.log";

// The current date and time as the user's locale writes them ("%x %X").
std::string dataHoraLocal();

class LogLCR {
public:
    using Relogio = std::function<std::string()>;

    explicit LogLCR(Relogio relogio = dataHoraLocal);

    // <settings folder>/logLCR.log and <program folder>/logs/logLCR.log.
    static std::filesystem::path arquivoConfiguracao();
    static std::filesystem::path arquivoPrograma();

    // Creates the settings folder's log, empty, when it does not exist (the
    // start of the program). Throws ErroLogLCR when it cannot.
    void criarArquivoLog() const;
    // The file the next line goes to.
    static std::filesystem::path arquivoAtual();
    // Appends one line. Control characters in the message (a certificate name
    // may hold a line break) become blanks, so one event stays one line.
    // Throws ErroLogLCR when the line cannot be written.
    void gravarLog(std::string_view mensagem) const;

private:
    Relogio relogio_;
};

}  // namespace orv::lcr
