#pragma once
// For tests: the two CRL distribution points the main test PKI's
// certificates name (tests/fixtures/make-test-pki.sh: "/raiz.crl" and
// "/intermediaria.crl" of lcr.teste.orv.example, port 80), answered by a
// loopback server.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::crypt::testing {

// For `arvore`'s lifetime the process's transfers to the distribution
// points' host go to `porta` on 127.0.0.1.
inline void pontosDeDistribuicaoEm(orv::testing::TempStateTree& arvore, std::uint16_t porta) {
    arvore.set("ORVSIGNER_NET_CONNECT_TO", "lcr.teste.orv.example:80:127.0.0.1:" + std::to_string(porta));
}

inline constexpr std::chrono::seconds kLentidaoLcr{24};
inline constexpr std::chrono::milliseconds kPassoLcrLenta{600};

// Both points serve their current (valid) list a few bytes at a time, so
// that each takes about kLentidaoLcr: a download left alone would install
// it, one given up must end long before. `pki` is the folder the fixture
// script wrote (ORV_TEST_PKI_DIR).
inline void servirLcrsDevagar(net::testing::LoopbackHttpServer& servidor, const std::filesystem::path& pki) {
    for (const auto& [caminho, arquivo] : {std::pair<const char*, const char*>{"/intermediaria.crl", "intermediate-ca.crl"},
                                           {"/raiz.crl", "root-ca.crl"}}) {
        std::ifstream in(pki / arquivo, std::ios::binary);
        std::string corpo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto passos = static_cast<std::size_t>(kLentidaoLcr / kPassoLcrLenta);
        const std::size_t porPasso = std::max<std::size_t>(1, corpo.size() / passos);
        servidor.serve(caminho, net::testing::Response::steady(std::move(corpo), porPasso, kPassoLcrLenta));
    }
}

}  // namespace orv::crypt::testing
