#pragma once
// Writing and reading whole settings files in the test's own state tree.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orv::configuracao::testing {

inline void gravar(const std::filesystem::path& p, const std::string& conteudo) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << conteudo;
}

inline std::string ler(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace orv::configuracao::testing
