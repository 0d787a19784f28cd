#include "platform/net/PemTrustSource.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace orv::net {

PemTrustSource::PemTrustSource(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio || pem.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("PEM text too large");
    for (;;) {
        X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!x) break;
        certs_.emplace_back(x);
    }
    // End of input shows up as a "no start line" error; anything else is a
    // damaged block.
    unsigned long err = ERR_peek_last_error();
    bool cleanEnd = err == 0 || ERR_GET_REASON(err) == PEM_R_NO_START_LINE;
    ERR_clear_error();
    if (!cleanEnd) throw std::runtime_error("a PEM certificate block does not parse");
    if (certs_.empty()) throw std::runtime_error("no PEM certificate found");
}

std::shared_ptr<PemTrustSource> PemTrustSource::fromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return std::make_shared<PemTrustSource>(text.str());
}

std::vector<X509Ptr> PemTrustSource::authorities() const {
    std::vector<X509Ptr> out;
    out.reserve(certs_.size());
    for (const auto& c : certs_) {
        X509_up_ref(c.get());
        out.emplace_back(c.get());
    }
    return out;
}

}  // namespace orv::net
