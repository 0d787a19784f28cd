#pragma once
// CatalogoRaizes: which root certificates (by thumbprint, 40 upper-case
// hexadecimal digits, compared exactly as the server writes them) are
// ICP-Brasil roots, and which one is the product's own root authority.
//
// The default catalogue holds the four roots the desktop has always known
// and the current roots of the ICP-Brasil authority (v5, v6, v7, v10, v11,
// v12): without these every certificate issued today would be judged "not
// ICP-Brasil". It is data compiled in; no setting relabels a root (a user who
// could name any root ICP-Brasil could make any certificate pass the
// checker). Tests hand their own catalogue to the wrappers and the checker.

#include <string>
#include <string_view>
#include <vector>

namespace orv::desktop {

class CatalogoRaizes {
public:
    CatalogoRaizes(std::vector<std::string> raizesICPBrasil, std::string raizOrv);

    // The catalogue the program uses.
    static const CatalogoRaizes& padrao();

    bool isRaizICPBrasil(std::string_view thumbprint) const;
    // False for an empty thumbprint whatever the catalogue holds.
    bool isRaizOrv(std::string_view thumbprint) const;

    const std::vector<std::string>& raizesICPBrasil() const { return icp_; }
    const std::string& raizOrv() const { return orv_; }

private:
    std::vector<std::string> icp_;
    std::string orv_;
};

}  // namespace orv::desktop
