#pragma once
// Shared pieces of the store and CRL tests: every test runs in its own state
// tree, and reaches the test PKI by name.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ToolSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib::testing {

inline std::filesystem::path pki(const std::string& nome) { return std::filesystem::path(ORV_TEST_PKI_DIR) / nome; }

// Reads TZ again when destroyed: declared before the tree, it goes after
// the tree has put the old TZ back.
struct ReleituraFuso {
    ~ReleituraFuso() { ::tzset(); }
};

class BaseTesteCertLib : public ::testing::Test {
protected:
    // The process time zone for this test; the old one comes back after it.
    void usarFuso(const std::string& tz) {
        arvore_.set("TZ", tz);
        ::tzset();
    }

    ReleituraFuso releitura_;
    orv::testing::TempStateTree arvore_;
};

// Runs `openssl` with the arguments and gives its standard output.
inline std::string openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    return runTool(args);
}

// The value after "key=" on the line that starts with it, trimmed.
inline std::string valorDe(const std::string& saida, const std::string& chave) {
    const auto pos = saida.find(chave + "=");
    if (pos == std::string::npos) return {};
    auto fim = saida.find('\n', pos);
    std::string v = saida.substr(pos + chave.size() + 1, fim == std::string::npos ? std::string::npos : fim - pos - chave.size() - 1);
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
    return v;
}

}  // namespace orv::certlib::testing
