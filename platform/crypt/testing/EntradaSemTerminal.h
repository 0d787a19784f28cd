#pragma once
// Test support: for as long as it lives, standard input is /dev/null, no
// terminal, so the default passphrase prompt asks nobody; at the end the
// prompt a test installed is removed and standard input comes back.

#include <fcntl.h>
#include <unistd.h>

#include "platform/crypt/KeyProvider.h"

namespace orv::crypt::testing {

class EntradaSemTerminal {
public:
    EntradaSemTerminal() {
        const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(nulo, STDIN_FILENO);
        ::close(nulo);
    }
    ~EntradaSemTerminal() {
        orv::crypt::KeyProvider::setPassphrasePrompt({});
        ::dup2(entrada_, STDIN_FILENO);
        ::close(entrada_);
    }
    EntradaSemTerminal(const EntradaSemTerminal&) = delete;
    EntradaSemTerminal& operator=(const EntradaSemTerminal&) = delete;

private:
    int entrada_ = ::dup(STDIN_FILENO);
};

}  // namespace orv::crypt::testing
