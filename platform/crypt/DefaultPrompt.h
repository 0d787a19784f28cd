#pragma once
// The PIN and passphrase prompt of a process whose host installs none
// (KeyProvider::setPassphrasePrompt): the Linux convention for secrets. The
// `pinentry` program (Debian's pinentry-curses, -gnome3, -qt...) is asked
// over its Assuan protocol on its standard input and output; when none is
// installed, or it cannot show itself, the controlling terminal is asked
// with echo off; with neither, nothing can ask and the operation fails with
// CryptError PromptUnavailable (a failure, never a cancellation), at once: a
// process without a terminal never waits for an answer nobody can give.
//
// ORVSIGNER_PINENTRY names the program (a name looked up on PATH, or an
// absolute path); unset, "pinentry" is looked up on PATH; set and empty, no
// pinentry is used. The terminal is used only when standard input is one
// (an interactive run), never by a service or a test.
//
// The answer goes straight into a Secret; nothing of it is logged, and the
// buffers that carried it are wiped.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Secret.h"

namespace orv::crypt {

struct DefaultPromptOptions {
    // The pinentry program: a name looked up on PATH, or an absolute path;
    // empty: none.
    std::string pinentry;
    // The terminal to ask on; empty: none.
    std::filesystem::path terminal;
    // How long the user has to answer (pinentry is told so too).
    std::chrono::seconds answerTime{300};
};

// The options of this process: the environment and whether standard input
// is a terminal (see above).
DefaultPromptOptions defaultPromptOptions();

// Asks for `request` through pinentry, else the terminal. nullopt: the user
// cancelled. Throws CryptError PromptUnavailable when neither can ask (the
// message says what was tried).
std::optional<Secret> askWithDefaultPrompt(const PassphraseRequest& request, const DefaultPromptOptions& options);
std::optional<Secret> askWithDefaultPrompt(const PassphraseRequest& request);

}  // namespace orv::crypt
