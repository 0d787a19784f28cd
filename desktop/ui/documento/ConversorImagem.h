#pragma once
// Image formats the viewer module does not read itself, turned by another
// program into one it does: PCX through netpbm's pcxtoppm (a PPM read from
// its output, with a size cap), WMF through libwmf's wmf2gd (a PNG on a white
// page), and EMF, or WMF without libwmf, through the Office converter
// (LibreOffice) into a PDF. Every program runs with an argument vector,
// never a shell, and a time-out. The conversion is long work: callers run it
// off the screen thread (ConversorImagem is safe to call from any thread).

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace orv::desktop::ui {

class ConversorOffice;

struct ResultadoConversaoImagem {
    enum class Situacao { Convertido, SemFerramenta, Falhou };
    Situacao situacao = Situacao::Falhou;
    QString arquivo;  // Convertido: the file the viewer reads
    QString pacote;   // SemFerramenta: the Debian package that brings the program
};

class ConversorImagem {
public:
    virtual ~ConversorImagem() = default;
    // True for a file whose extension names a format this converter handles.
    virtual bool converte(const QString& caminho) const = 0;
    // Writes the converted file into `pastaSaida` (a folder of the caller's).
    virtual ResultadoConversaoImagem converter(const QString& origem, const QString& pastaSaida) const = 0;
};

class ConversorImagemExterno final : public ConversorImagem {
public:
    struct Programas {
        std::string pcxtoppm;  // empty: not installed
        std::string wmf2gd;    // empty: not installed
        std::shared_ptr<ConversorOffice> office;  // null: LibreOffice not installed
    };
    // The decoded picture may not exceed `limiteBytes` (a PPM of 40 million
    // pixels, the viewer's own limit, is 120 MB).
    explicit ConversorImagemExterno(Programas programas,
                                    std::chrono::milliseconds limite = std::chrono::seconds(60),
                                    std::size_t limiteBytes = std::size_t(160) << 20);
    // pcxtoppm and wmf2gd found in PATH (ORVSIGNER_PCXTOPPM and
    // ORVSIGNER_WMF2GD name others), with `office`.
    static std::shared_ptr<ConversorImagem> localizar(std::shared_ptr<ConversorOffice> office);

    bool converte(const QString& caminho) const override;
    ResultadoConversaoImagem converter(const QString& origem, const QString& pastaSaida) const override;

private:
    ResultadoConversaoImagem pcx(const QString& origem, const QString& pastaSaida) const;
    ResultadoConversaoImagem wmf(const QString& origem, const QString& pastaSaida) const;
    ResultadoConversaoImagem office(const QString& origem, const QString& pastaSaida, const char* pacote) const;

    Programas programas_;
    std::chrono::milliseconds limite_;
    std::size_t limiteBytes_;
};

}  // namespace orv::desktop::ui
