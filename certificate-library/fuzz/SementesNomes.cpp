// Build-time helper of the fuzz corpora: writes the DER of the subject and
// issuer names of each certificate given.
//   orv_fuzz_sementes_nomes <output folder> <certificate.pem>...
#include <cstdio>
#include <string>

#include <openssl/pem.h>
#include <openssl/x509.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int n = 0;
    for (int i = 2; i < argc; ++i) {
        FILE* f = std::fopen(argv[i], "r");
        if (!f) return 1;
        X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
        std::fclose(f);
        if (!c) return 1;
        for (const X509_NAME* nome : {X509_get_subject_name(c), X509_get_issuer_name(c)}) {
            unsigned char* der = nullptr;
            const int tamanho = i2d_X509_NAME(nome, &der);
            if (tamanho <= 0) return 1;
            const std::string saida = std::string(argv[1]) + "/nome-" + std::to_string(n++) + ".der";
            FILE* o = std::fopen(saida.c_str(), "wb");
            if (!o || std::fwrite(der, 1, static_cast<std::size_t>(tamanho), o) != static_cast<std::size_t>(tamanho))
                return 1;
            std::fclose(o);
            OPENSSL_free(der);
        }
        X509_free(c);
    }
    return 0;
}
