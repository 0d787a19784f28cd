#pragma once
// Tfsobre: the about box of the help menu. The product, the file versions of
// the program, of the signing server and of the signature library in the
// program folder (the version note each binary carries, VersaoArquivo.h),
// the system it runs on, the maker's notice and web address.

#include <QDialog>

#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;
class QUrl;

namespace orv::desktop::ui {

// The signing server's file and the signature library's, in the program folder.
inline constexpr char kArquivoOrvSignerCOM[] = "OrvSignerCOM.so";
inline constexpr char kArquivoOrvSignerSig[] = "OrvSignerSig.so";

class Tfsobre final : public QDialog {
    Q_OBJECT
public:
    // `executavel` empty: the running program's own file.
    explicit Tfsobre(std::filesystem::path pastaPrograma, QWidget* dono = nullptr,
                     std::filesystem::path executavel = {});
    void setAbrirUrl(std::function<bool(const QUrl&)> abrir) { abrirUrl_ = std::move(abrir); }

    // Fills every label in IdiomaAtual (each activation does).
    void atualizar();

    // "SO: <system> (<kernel major>.<minor>)".
    static QString textoPlataforma();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    std::filesystem::path pastaPrograma_;
    std::filesystem::path executavel_;
    std::function<bool(const QUrl&)> abrirUrl_;

    QLabel* Image1;
    QLabel* lb_sobre1;
    QLabel* lversao1;
    QLabel* lversao2;
    QLabel* lversao3;
    QLabel* lbPlataforma;
    QLabel* Label6;
    QLabel* Label3;
    QPushButton* bsSkinButton1;
};

}  // namespace orv::desktop::ui
