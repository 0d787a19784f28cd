#pragma once
// The state tree of the document tests: the two servers and the viewer
// module registered, the ICP-Brasil test PKI in the stores with two signers
// holding keys (icp-a1-valido, whose A1 validity is too long: an invalid
// certificate; icp-t3-conforme, conforming); the main window's seams are
// the shared fakes of desktop/ui/comum/testing.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ArvoreIcp.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"

namespace orv::desktop::ui::testes {

using namespace orv::desktop::ui::falsos;
using orv::desktop::testes::ArvoreIcp;
namespace fs = std::filesystem;

class AmbienteDocumento {
public:
    AmbienteDocumento() {
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_IMAGING_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        using namespace orv::crypt;
        std::ifstream in(orv::desktop::testes::icp("icp-t3-conforme.p12"), std::ios::binary);
        const std::vector<std::uint8_t> pfx((std::istreambuf_iterator<char>(in)), {});
        std::string senha = "teste123";
        conforme_ = Pkcs12Importer::import(pfx, Secret(std::move(senha)), StoreScope::CurrentUser, "MY")
                        .certificate.thumbprint();
    }
    // The servers' context under a catalogue that names the test root an
    // ICP-Brasil root.
    static std::shared_ptr<const ContextoCom> contextoIcp() {
        return ContextoCom::comCatalogo(
            CatalogoRaizes({orv::desktop::testes::thumbprintIcp("icp-root")}, ""));
    }
    const std::string& conforme() const { return conforme_; }
    const std::string& a1LongoDemais() const { return arvore_.signatario(); }
    fs::path pasta() const { return arvore_.pasta(); }
    const ArvoreIcp& arvore() const { return arvore_; }

private:
    ArvoreIcp arvore_;
    std::string conforme_;
};

}  // namespace orv::desktop::ui::testes
