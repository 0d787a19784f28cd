#include "desktop/core/wrappers/CatalogoRaizes.h"

#include <algorithm>
#include <utility>

namespace orv::desktop {

namespace {

// In this order: the four roots known since the first release (the first
// root, v1, v2 and the fourth), then the current roots v5, v6, v7, v10, v11
// and v12 as the ICP-Brasil root authority publishes them.
const char* const kRaizesICPBrasil[] = {
    "8EFDCABC93E61E925D4D1DED181A4320A467A139",
    "705D2B4565C7047A540694A79AF7ABB842BDC161",
    "A9822E6C6933C63C148C2DCAA44A5CF1AAD2C42E",
    "6613CD8DD541FAA46421A7D19C5D2F71FC98043A",
    "4ACADAB14B74BF4FBA7BACE64B91801C44B8CC66",  // v5
    "EB732FC447B6871FA926AF79C25352CD47EFB06E",  // v6
    "6DDB4D4416ACA4AECC900ADBE0256838287BB52C",  // v7
    "6C155ED7271A904A0DC040F0C857FF53BF6DB290",  // v10
    "02FE43BA8401D92265DA3735592EF37DCD5174C3",  // v11
    "B8F21E4D86618E16787A4DE258142FDF2D61823C",  // v12
};

// The product's own root authority has not been issued for this build: no
// path ends at it, so the chooser's filter for the product's certificates
// lists none rather than a certificate of some other root.
constexpr const char* kRaizOrv = "";

}  // namespace

CatalogoRaizes::CatalogoRaizes(std::vector<std::string> raizesICPBrasil, std::string raizOrv)
    : icp_(std::move(raizesICPBrasil)), orv_(std::move(raizOrv)) {}

const CatalogoRaizes& CatalogoRaizes::padrao() {
    static const CatalogoRaizes catalogo(std::vector<std::string>(std::begin(kRaizesICPBrasil), std::end(kRaizesICPBrasil)),
                                         kRaizOrv);
    return catalogo;
}

bool CatalogoRaizes::isRaizICPBrasil(std::string_view thumbprint) const {
    if (thumbprint.empty()) return false;
    return std::find(icp_.begin(), icp_.end(), thumbprint) != icp_.end();
}

bool CatalogoRaizes::isRaizOrv(std::string_view thumbprint) const {
    return !thumbprint.empty() && thumbprint == orv_;
}

}  // namespace orv::desktop
