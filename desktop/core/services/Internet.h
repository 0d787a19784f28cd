#pragma once
// TInternet: whether the machine reports a network connection. A thin face
// over platform/net's Connectivity (the interfaces' answer, which tests
// override there).

namespace orv::desktop {

class TInternet {
public:
    bool isConectado() const;
};

}  // namespace orv::desktop
