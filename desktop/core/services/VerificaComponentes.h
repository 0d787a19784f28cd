#pragma once
// TVerificaComponentes: the installation check run at every start. Lists as
// problem codes what is missing from the program folder or cannot be created,
// and repairs one problem at a time: by registering the file again with
// orv-regsvr, or first copying a spare copy of a missing file from the
// settings folder. Codes, never texts: the repair dialog words them.
//
// A spare copy is copied only when its SHA-256 is the one the manifest beside
// the program (kArquivoManifesto, in sha256sum's format) gives for that file:
// the settings folder is the user's to write, so an unlisted or altered file
// there must never become the code the program loads. Without a matching
// spare the repair only registers the file again, when it is present.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orv::desktop {

// The files of the installation, each kept in one constant.
inline constexpr char kArquivoServidorAssinatura[] = "OrvSignerCOM.so";
inline constexpr char kArquivoServidorCarimbo[] = "OrvTSPKCom.so";
// The loadable imaging viewer module standing in for the imaging control.
inline constexpr char kArquivoVisualizadorImagem[] = "OrvImaging.so";
// Beside the program: "<sha256 hex>  <file name>" per line.
inline constexpr char kArquivoManifesto[] = "componentes.sha256";
inline constexpr char kProgramaRegistro[] = "orv-regsvr";

enum ProblemaInstalacao : std::int32_t {
    ProblemaCertificado = 0,        // the signing server's Certificado cannot be created
    ProblemaTSPK = 1,               // the time-stamp server's TSPK cannot be created
    ProblemaVisualizador = 3,       // the imaging viewer cannot be created
    FaltaServidorAssinatura = 4,    // kArquivoServidorAssinatura missing
    FaltaServidorCarimbo = 5,       // kArquivoServidorCarimbo missing
    FaltaVisualizador = 7,          // kArquivoVisualizadorImagem missing
};

enum class Componente { Certificado, TSPK, Visualizador };

// Whether each component can be created. False for a COM error; any other
// exception reaches the caller (it ends the start).
class CriadorComponentes {
public:
    virtual ~CriadorComponentes() = default;
    virtual bool podeCriar(Componente componente) = 0;
};

// Through the COM runtime: creates and releases Certificado, TSPK and the
// imaging control by their class identifiers.
class CriadorComponentesCom final : public CriadorComponentes {
public:
    bool podeCriar(Componente componente) override;
};

struct OpcoesVerificacao {
    std::filesystem::path pastaPrograma;      // where the files must be (and the manifest is)
    std::filesystem::path pastaConfiguracao;  // where spare copies may be
    // The registration program's argument vector before "/s <path>"; empty:
    // orv-regsvr from the program folder, else from the installed tools
    // folder (pastaFerramentas), else from PATH.
    std::vector<std::string> programaRegistro;
    std::chrono::milliseconds esperaRegistro{6000};
};

// Where the installation puts the tools, orv-regsvr among them: the prefix's
// bin/ seen from the program folder (lib/orvsigner/), whatever the prefix.
// The desktop entry sets no PATH, so the repair dialog finds the tool here.
std::filesystem::path pastaFerramentas(const std::filesystem::path& pastaPrograma);

class TVerificaComponentes {
public:
    TVerificaComponentes(OpcoesVerificacao opcoes, std::unique_ptr<CriadorComponentes> criador);

    // Runs the six checks in order (files 4, 5, 7, then creation 0, 1, 3) and
    // keeps the codes; true when at least one problem was found.
    bool verificar();
    int getCountProblemas() const { return static_cast<int>(problemas_.size()); }
    // The code at `indice`; -1 outside the list.
    std::int32_t getProblema(int indice) const;
    // Repairs one problem; never raises: false when the repair failed.
    bool corrigirProblema(std::int32_t problema);

    // What a copy of a spare file came to.
    enum class Copia { Copiada, SemReserva, NaoConfere };
    Copia copiarReserva(const std::string& nome);
    bool registrar(const std::string& nome);

private:
    OpcoesVerificacao opcoes_;
    std::unique_ptr<CriadorComponentes> criador_;
    std::vector<std::int32_t> problemas_;
};

}  // namespace orv::desktop
