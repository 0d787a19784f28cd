#pragma once
// Shared helpers of the time-stamp engine's tests: the fixture giving each test
// its own state tree and a clean network environment, the test PKI, the
// openssl command line as the independent checker, and small byte helpers.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/net/NetOptions.h"
#include "platform/os/testing/TempStateTree.h"

extern char** environ;

namespace orv::tspk::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline fs::path pki(const std::string& name) { return fs::path(ORV_TEST_PKI_DIR) / name; }

inline Bytes lerBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void gravarBytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void gravarTexto(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

inline Bytes deHex(const std::string& hex) {
    Bytes b;
    orv::certlib::hexParaBinario(hex, b);
    return b;
}

inline std::string emHex(const Bytes& b) { return orv::certlib::binarioParaHex(b); }

// The SHA-1 thumbprint of a test PKI certificate, from the manifest.
inline std::string thumbprint(const std::string& stem) {
    std::ifstream in(pki("manifest.tsv"));
    std::string linha;
    while (std::getline(in, linha)) {
        std::istringstream campos(linha);
        std::string nome, sha1;
        std::getline(campos, nome, '\t');
        std::getline(campos, sha1, '\t');
        if (nome == stem) return sha1;
    }
    return {};
}

struct Saida {
    int codigo = -1;
    std::string texto;  // stdout and stderr together
};

// Runs a program (argv, no shell) in `pasta` and collects what it writes.
inline Saida ferramenta(const std::vector<std::string>& argv, const fs::path& pasta) {
    Saida s;
    const fs::path log = pasta / ".ferramenta.log";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) return s;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(log);
    s.texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return s;
}

class TspTeste : public ::testing::Test {
protected:
    TspTeste() {
        // Nothing from the caller's environment reaches the transfers.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                              "ORVSIGNER_NET_CONNECT_TO"})
            arvore.set(v, "");
        pasta = arvore.root() / "trabalho";
        fs::create_directories(pasta);
        conexaoSalva = orv::net::NetOptions::connectTimeout();
        recebimentoSalvo = orv::net::NetOptions::receiveTimeout();
    }
    ~TspTeste() override {
        orv::net::NetOptions::setConnectTimeout(conexaoSalva);
        orv::net::NetOptions::setReceiveTimeout(recebimentoSalvo);
    }

    // The test root in the user's ROOT store (TLS trusts it from there).
    void confiarRaizTeste() {
        orv::crypt::TrustGate::Scoped sim([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT")
            .add(orv::crypt::CertificateContext::fromFile(pki("root-ca.pem")), orv::crypt::AddDisposition::UseExisting);
    }

    // A PKCS#12 of the test PKI into the user's "MY" store, with its key.
    void importarPessoal(const std::string& stem) {
        orv::crypt::Pkcs12Importer::import(lerBytes(pki(stem + ".p12")), orv::crypt::Secret(std::string("teste123")),
                                           orv::crypt::StoreScope::CurrentUser, "MY");
    }

    Saida openssl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        return ferramenta(argv, pasta);
    }

    fs::path arquivo(const std::string& nome, const Bytes& conteudo) {
        const fs::path p = pasta / nome;
        gravarBytes(p, conteudo);
        return p;
    }

    orv::testing::TempStateTree arvore;
    fs::path pasta;
    std::chrono::milliseconds conexaoSalva{}, recebimentoSalvo{};
};

}  // namespace orv::tspk::test
