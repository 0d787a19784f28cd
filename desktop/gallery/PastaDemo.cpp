/*
 * Builds a fixed demo folder under the temporary directory and lets views settle on it. pastaDemo
 * writes each listed file filled with 'x' to its byte size, but only when it is missing or has
 * another size. It then sets every file's modification time, and the Assinados subfolder's, to one
 * fixed moment, so repeated runs show the same listing. esperar pumps the Qt event loop until its
 * predicate holds or five seconds pass, then for 300 ms more.
 */
#include "PastaDemo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace orv::galeria {

QString pastaDemo() {
    const QDateTime data(QDate(2026, 3, 12), QTime(9, 41), QTimeZone::utc());
    const QString pasta = QDir::temp().filePath(QStringLiteral("orv-galeria-pasta/Contratos 2026"));
    QDir().mkpath(pasta + QStringLiteral("/Assinados"));
    const struct {
        const char* nome;
        int tamanho;
    } arquivos[] = {{"contrato-locacao.pdf", 48213},     {"contrato-locacao.pdf.p7s", 52990},
                    {"procuracao.docx", 18342},          {"procuracao.docx.p7s", 23001},
                    {"nota-fiscal-0231.xml", 6120},      {"nota-fiscal-0231.xml.p7s", 11204},
                    {"peticao-inicial.pdf", 120334},     {"declaracao.sig", 9120},
                    {"relatorio-anual.orvsig", 30567},   {"orcamento.txt", 812}};
    for (const auto& a : arquivos) {
        QFile f(pasta + QLatin1Char('/') + QString::fromLatin1(a.nome));
        // An existing file of the right size is left untouched.
        if (!f.exists() || f.size() != a.tamanho) {
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(a.tamanho, 'x'));
            f.close();
        }
        // The file is reopened because setFileTime needs an open file.
        if (f.open(QIODevice::ReadWrite)) f.setFileTime(data, QFileDevice::FileModificationTime);
    }
    // The subfolder too, or it shows the day the gallery first ran.
    std::error_code erro;
    // The subfolder's time is now minus the seconds between the fixed moment and now. A failure
    // goes into erro, and the path is returned either way.
    std::filesystem::last_write_time(
        std::filesystem::path((pasta + QStringLiteral("/Assinados")).toStdString()),
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(data.secsTo(QDateTime::currentDateTimeUtc())),
        erro);
    return pasta;
}

void esperar(const std::function<bool()>& pronto) {
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The views lay their items out on a timer once the folder is sorted.
    relogio.restart();
    while (relogio.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace orv::galeria
