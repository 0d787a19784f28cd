#pragma once
// For tests: the two distribution points the main test PKI's certificates
// name (tests/fixtures/make-test-pki.sh: "/raiz.crl" and
// "/intermediaria.crl" of lcr.teste.orv.example) answered by a loopback
// server with the current lists, sent a few bytes at a time so that each
// takes about kLentidaoLcr: a download left alone would install it, one
// given up must end long before.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::crypt::testing {

inline constexpr std::chrono::seconds kLentidaoLcr{24};
inline constexpr std::chrono::milliseconds kPassoLcrLenta{600};

// `pki` is the folder the fixture script wrote (ORV_TEST_PKI_DIR).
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
