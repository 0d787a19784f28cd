#pragma once
// Office documents are shown as a PDF made from them. ConversorLibreOffice
// runs LibreOffice headless when it is installed: an argument vector (never
// a shell), a time-out after which it is killed, and a profile folder of
// its own in the private temporary folder, so that a LibreOffice the user
// has open is neither joined nor disturbed.

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace orv::desktop::ui {

class ConversorOffice {
public:
    virtual ~ConversorOffice() = default;
    // The PDF made from `origem` inside `pastaSaida`, or nothing when the
    // conversion failed or timed out.
    virtual std::optional<QString> converterParaPdf(const QString& origem, const QString& pastaSaida) = 0;
};

class ConversorLibreOffice final : public ConversorOffice {
public:
    // `programa`: the soffice executable (a path, or a name looked up in PATH).
    explicit ConversorLibreOffice(std::string programa,
                                  std::chrono::milliseconds limite = std::chrono::seconds(60));
    // The converter over the first of ORVSIGNER_SOFFICE, "soffice" and
    // "libreoffice" found; null when none is installed.
    static std::shared_ptr<ConversorOffice> localizar();

    std::optional<QString> converterParaPdf(const QString& origem, const QString& pastaSaida) override;

private:
    std::string programa_;
    std::chrono::milliseconds limite_;
};

}  // namespace orv::desktop::ui
