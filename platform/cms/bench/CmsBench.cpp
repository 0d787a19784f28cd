// cms-bench: signing speed and peak memory of the codec beside
// `openssl cms -sign -binary -md sha1` on the same files and key.
//
//   cms-bench [--key KEY.pem --cert CERT.pem] [--keep]
//
// Without a key a fresh RSA 2048 key and a self-signed certificate are made
// with the openssl command line. Every measured run is a child process (the
// codec's runs re-execute this program), so that each peak RSS (wait4) is
// that run's own. Files live in a private temporary folder removed at the end.

#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/testing/MedidaBench.h"

namespace fs = std::filesystem;
using namespace orv::cms;

namespace {

using orv::testing::bench::Medida;

// Runs argv as a child (no shell); wall time and the child's own peak RSS.
Medida runChild(const std::vector<std::string>& argv) { return orv::testing::bench::medirFilho(argv); }

struct Loaded {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
};

Loaded load(const std::string& keyPath, const std::string& certPath) {
    Loaded l;
    if (FILE* f = std::fopen(certPath.c_str(), "r")) {
        l.cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(keyPath.c_str(), "r")) {
        l.key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    if (!l.cert || !l.key) throw std::runtime_error("cannot load key or certificate");
    return l;
}

void signOne(const Loaded& l, const std::string& mode, const fs::path& in, const fs::path& out) {
    SignerParams signerParams;
    signerParams.privateKey = l.key;
    signerParams.certificate = l.cert;
    signerParams.digest = DigestAlgorithm::Sha1;
    signerParams.signingTime = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    if (mode == "attached") {
        SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromFile(in));
        m.addCertificate(l.cert);
        m.addSigner(signerParams);
        m.encodeToFile(out);
    } else if (mode == "detached") {
        SignedDataMessage m = SignedDataMessage::createDetached();
        m.addCertificate(l.cert);
        m.addSigner(signerParams, ContentSource::fromFile(in));
        m.encodeToFile(out);
    } else if (mode == "memory") {
        // The whole document in memory and the message built in memory.
        Bytes content(static_cast<std::size_t>(fs::file_size(in)));
        std::ifstream f(in, std::ios::binary);
        f.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
        SignedDataMessage m = SignedDataMessage::createAttached(std::move(content));
        m.addCertificate(l.cert);
        m.addSigner(signerParams);
        m.encodeToFile(out);
    } else if (mode == "cosign") {
        // `in` is an attached signature: decoded whole, co-signed, streamed out.
        SignedDataMessage m = SignedDataMessage::decodeFile(in);
        m.addSigner(signerParams);
        m.addCertificate(l.cert);
        m.encodeToFile(out);
    } else {
        throw std::runtime_error("unknown mode " + mode);
    }
}

// The child side: cms-bench --child MODE KEY CERT IN OUT [COUNT]
int child(int argc, char** argv) {
    if (argc < 7) return 2;
    try {
        const Loaded l = load(argv[3], argv[4]);
        const std::string mode = argv[2];
        if (mode == "batch") {
            // Each output through encodeToFile: temporary file, fsync, rename.
            const int count = std::atoi(argv[7]);
            for (int i = 0; i < count; ++i)
                signOne(l, "attached", fs::path(argv[5]) / ('f' + std::to_string(i)), fs::path(argv[6]) / ('f' + std::to_string(i) + ".p7s"));
        } else if (mode == "batch-memory") {
            // The signing alone: documents already in memory, messages encoded
            // in memory and written with a plain write, no fsync.
            const int count = std::atoi(argv[7]);
            std::vector<Bytes> documents;
            for (int i = 0; i < count; ++i) {
                std::ifstream f(fs::path(argv[5]) / ('f' + std::to_string(i)), std::ios::binary);
                documents.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            }
            SignerParams signerParams;
            signerParams.privateKey = l.key;
            signerParams.certificate = l.cert;
            signerParams.digest = DigestAlgorithm::Sha1;
            signerParams.signingTime = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromBytes(ByteView(documents[i])));
                m.addCertificate(l.cert);
                m.addSigner(signerParams);
                const Bytes out = m.encode();
                std::ofstream(fs::path(argv[6]) / ('m' + std::to_string(i) + ".p7s"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
            }
            std::fprintf(stderr, "  (signing loop alone: %.3f s)\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else {
            signOne(l, mode, argv[5], argv[6]);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cms-bench: %s\n", e.what());
        return 1;
    }
}

void row(const char* name, const Medida& ours, const Medida& openssl) {
    auto cell = [](const Medida& m) { return orv::testing::bench::celulaMedida(m, 22, 8); };
    std::printf("%-28s %s   %s\n", name, cell(ours).c_str(),
                openssl.segundos > 0 || openssl.ok() ? cell(openssl).c_str() : "");
    std::fflush(stdout);
}

// The openssl signature of `in` beside ours.
std::vector<std::string> opensslSign(const std::string& key, const std::string& cert, const fs::path& in,
                                     const fs::path& out) {
    return {"openssl", "cms", "-sign", "-binary", "-md", "sha1", "-in", in.string(), "-signer", cert, "-inkey", key,
            "-outform", "DER", "-out", out.string()};
}

// 1 KB, 1 MB and 100 MB, attached and detached; the 100 MB file also signed
// in memory and co-signed.
void benchSizes(const fs::path& dir, const std::string& self, const std::string& key, const std::string& cert) {
    struct Size {
        const char* name;
        std::size_t bytes;
    };
    for (const Size& s : {Size{"1 KB", 1024}, Size{"1 MB", 1u << 20}, Size{"100 MB", 100u << 20}}) {
        const fs::path in = dir / (std::string("doc-") + std::to_string(s.bytes));
        orv::testing::bench::criarArquivo(in, s.bytes);
        for (const char* mode : {"attached", "detached"}) {
            const fs::path ours = dir / "ours.p7s", theirs = dir / "theirs.p7s";
            const Medida a = runChild({self, "--child", mode, key, cert, in.string(), ours.string()});
            std::vector<std::string> argv = opensslSign(key, cert, in, theirs);
            if (std::strcmp(mode, "attached") == 0) argv.push_back("-nodetach");
            const Medida b = runChild(argv);
            row((std::string(s.name) + " " + mode).c_str(), a, b);
        }
        if (s.bytes == (100u << 20)) {
            const fs::path ours = dir / "ours.p7s", cosigned = dir / "cosigned.p7s";
            const Medida a = runChild({self, "--child", "memory", key, cert, in.string(), ours.string()});
            row("100 MB attached, in memory", a, Medida{});
            const Medida c = runChild({self, "--child", "cosign", key, cert, ours.string(), cosigned.string()});
            row("100 MB attached, co-sign", c, Medida{});
            // The co-signed file is checked by openssl, as everything we write.
            const Medida v = runChild({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                       cosigned.string(), "-noverify", "-out", "/dev/null"});
            std::printf("%-28s %s\n", "  openssl verifies it", v.ok() ? "yes" : "NO");
            std::fflush(stdout);
        }
        fs::remove(in);
    }
}

// 1,000 small files: one process with one loaded key, against 1,000 openssl
// runs; whether our batch succeeded.
bool benchBatch(const fs::path& dir, const std::string& self, const std::string& key, const std::string& cert) {
    const fs::path small = dir / "small", outs = dir / "small-out";
    fs::create_directories(small);
    fs::create_directories(outs);
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i) orv::testing::bench::criarArquivo(small / ('f' + std::to_string(i)), 1024);
    const Medida a =
        runChild({self, "--child", "batch", key, cert, small.string(), outs.string(), std::to_string(kCount)});
    std::vector<std::vector<std::string>> theirs;
    for (int i = 0; i < kCount; ++i) {
        std::vector<std::string> argv = opensslSign(key, cert, small / ('f' + std::to_string(i)), outs / "theirs.p7s");
        argv.insert(argv.begin() + 6, "-nodetach");
        theirs.push_back(std::move(argv));
    }
    const Medida b = orv::testing::bench::medirEmSerie(theirs);
    row("1000 x 1 KB attached", a, b);
    const Medida c =
        runChild({self, "--child", "batch-memory", key, cert, small.string(), outs.string(), std::to_string(kCount)});
    row("1000 x 1 KB, no fsync", c, Medida{});
    return a.ok();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);

    std::string key, cert;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--key") && i + 1 < argc) key = argv[++i];
        else if (!std::strcmp(argv[i], "--cert") && i + 1 < argc) cert = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
    }
    const fs::path dir = orv::testing::bench::pastaPrivada(orv::testing::bench::modeloSobTmpdir("cms-bench"));
    if (dir.empty()) {
        std::perror("mkdtemp");
        return 1;
    }
    if (key.empty() || cert.empty()) {
        key = (dir / "key.pem").string();
        cert = (dir / "cert.pem").string();
        if (!runChild(orv::testing::bench::comandoAutoassinado(key, cert, "cms-bench")).ok()) {
            std::fprintf(stderr, "cannot make a key with openssl\n");
            return 1;
        }
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    std::printf("%-28s %22s   %22s\n", "case", "codec (wall, peak RSS)", "openssl cms -sign");
    std::fflush(stdout);
    benchSizes(dir, self, key, cert);
    const bool ok = benchBatch(dir, self, key, cert);

    if (!keep) fs::remove_all(dir);
    else std::printf("files kept in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
