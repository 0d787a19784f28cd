/*
 * Asks the user for a key's passphrase or a token's PIN. It first runs an external pinentry
 * program and speaks the Assuan line protocol to it over a socket; when that cannot ask, it reads
 * the answer on a terminal with echo turned off. A cancel from either one ends the request with no
 * answer. Only when neither can ask does askWithDefaultPrompt throw PromptUnavailable, giving both
 * reasons. PinentrySession owns the child process and the socket, and every read in one session
 * shares a single deadline. Text that held a secret lives in Wiped buffers, which cleanse it when
 * done.
 */
#include "platform/crypt/DefaultPrompt.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <openssl/crypto.h>

#include "platform/crypt/CryptError.h"

extern char** environ;

namespace orv::crypt {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A reply line longer than MaxLine makes the read fail. Answer bytes beyond MaxAnswer are dropped.
constexpr std::size_t MaxLine = 4096;  // Assuan lines are at most 1000 bytes
constexpr std::size_t MaxAnswer = 1024;

// Holds a text that carried a secret and wipes it when it goes.
struct Wiped {
    std::string text;
    // Reserving MaxLine + 1 lets the text grow to MaxLine bytes without reallocating, so no copy
    // of secret bytes is left behind in a freed buffer.
    Wiped() { text.reserve(MaxLine + 1); }
    ~Wiped() { wipe(); }
    void wipe() {
        if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
        text.clear();
    }
};

// Replaces control bytes and DEL with '?', so a label from a token or key cannot break a prompt
// line or send terminal control sequences.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// A request counts as a token's PIN when it names a token label or serial.
bool isToken(const PassphraseRequest& r) { return !r.tokenLabel.empty() || !r.tokenSerial.empty(); }

// ---- pinentry -------------------------------------------------------------------

// The program to run: an absolute path as it is, a bare name from PATH.
std::optional<fs::path> findProgram(const std::string& name) {
    // A name that contains a slash is used only when it is absolute and executable, never as a
    // relative path. A bare name is looked up along PATH, or along a fixed list when PATH is
    // unset. Empty and relative PATH entries are skipped, and a match must be an executable
    // regular file.
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (name[0] == '/' && ::access(name.c_str(), X_OK) == 0) return fs::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::string_view dir = dirs.substr(0, dirs.find(':'));
        // Drops the entry and its colon. The min keeps the last entry, which has no colon, from
        // going past the end.
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        if (dir.empty() || dir[0] != '/') continue;  // never the current folder
        fs::path candidate = fs::path(dir) / name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// An Assuan parameter: '%', CR and LF are percent-escaped; at most `limit` bytes.
std::string assuanEscaped(const std::string& text, std::size_t limit = 900) {
    // A byte is added only while a three-byte escape would still fit, so the output never exceeds
    // limit. Plain text therefore stops at limit - 2 bytes, which is 898 for the default of 900.
    std::string out;
    for (char c : text) {
        if (out.size() + 3 > limit) break;
        if (c == '%' || c == '\r' || c == '\n') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Gives the value of a hex digit, or -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The outcome of a pinentry session that did not give an answer.
enum class PinentryEnd { Answered, Cancelled, CannotAsk };

class PinentrySession {
public:
    explicit PinentrySession(Clock::time_point deadline) : deadline_(deadline) {}
    ~PinentrySession() { finish(); }

    // pinentry gets one end of a socket pair as both stdin and stdout, and its stderr goes to
    // /dev/null. The parent closes the child's end, so a pinentry that exits is seen as end of
    // input. fd_ is set even when the spawn fails, so finish() still closes it.
    bool start(const fs::path& program, std::string& problem) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            problem = std::string("no channel to pinentry: ") + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string programText = program.string();
        char* argv[] = {const_cast<char*>(programText.c_str()), nullptr};
        // The child receives this process's environment unchanged.
        const int rc = ::posix_spawn(&pid_, programText.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        fd_ = pair[0];
        if (rc != 0) {
            pid_ = -1;
            problem = "pinentry (" + programText + ") does not start: " + std::strerror(rc);
            return false;
        }
        return true;
    }

    bool send(const std::string& line) {
        std::string data = line + "\n";
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL makes a write to a pinentry that has gone fail with EPIPE instead of
            // raising SIGPIPE in this process.
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads the reply to a command up to its OK or ERR. "D" lines go, decoded,
    // into `data` when given. Returns false when pinentry ended, took too
    // long, or answered ERR (`error` then holds its text).
    bool reply(std::string* data, std::string& error, unsigned long* errorCode = nullptr) {
        Wiped line;
        while (readLine(line.text)) {
            const std::string& l = line.text;
            if (l == "OK" || l.rfind("OK ", 0) == 0) return true;
            if (l.rfind("ERR", 0) == 0) {
                // The number after ERR is the error code and the rest is its text. For example,
                // "ERR 83886179 Operation cancelled" gives code 83886179 (low 16 bits 99) and the
                // text "Operation cancelled".
                const char* p = l.c_str() + 3;
                while (*p == ' ') ++p;
                char* end = nullptr;
                const unsigned long code = std::strtoul(p, &end, 10);
                if (errorCode) *errorCode = code;
                error = printable(std::string(end ? end : p));
                while (!error.empty() && error.front() == ' ') error.erase(0, 1);
                if (error.empty()) error = "error " + std::to_string(code);
                return false;
            }
            // Each %XX in a D line is decoded into one byte. A % not followed by two hex digits is
            // kept as it is, and the answer stops growing at MaxAnswer bytes.
            if (l.rfind("D ", 0) == 0 && data) {
                for (std::size_t i = 2; i < l.size(); ++i) {
                    if (data->size() >= MaxAnswer) break;
                    if (l[i] == '%' && i + 2 < l.size() && hexValue(l[i + 1]) >= 0 && hexValue(l[i + 2]) >= 0) {
                        data->push_back(static_cast<char>(hexValue(l[i + 1]) * 16 + hexValue(l[i + 2])));
                        i += 2;
                    } else {
                        data->push_back(l[i]);
                    }
                }
            } else if (l.rfind("INQUIRE", 0) == 0) {
                // Nothing to give: end the inquiry so the command ends.
                if (!send("CAN")) break;
            }
            // "S" status lines and "#" comments say nothing we need.
            line.wipe();
        }
        // readLine failed: the deadline passed, pinentry closed the socket, a read failed, or a
        // line was too long.
        error = timedOut_ ? "pinentry gave no answer in time" : "pinentry ended without answering";
        return false;
    }

    // Sends BYE, closes the socket, then checks every 10 ms for up to 2 s for the child to exit
    // before killing and reaping it. fd_ and pid_ are reset, so the destructor's call after an
    // explicit one does nothing more.
    void finish() {
        if (fd_ >= 0) {
            if (pid_ > 0) send("BYE");
            ::close(fd_);
            fd_ = -1;
        }
        if (pid_ > 0) {
            // A pinentry that does not leave within a moment is ended.
            const auto until = Clock::now() + std::chrono::seconds(2);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() >= until) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                ::usleep(10 * 1000);
            }
            pid_ = -1;
        }
        OPENSSL_cleanse(buffer_, sizeof buffer_);
    }

private:
    // Returns lines from a 512-byte buffer. Before each refill the buffer is cleansed, since it
    // may have held D lines carrying the secret. A line with no newline within MaxLine bytes fails
    // the read.
    bool readLine(std::string& line) {
        line.clear();
        while (true) {
            while (pos_ < len_) {
                const char c = buffer_[pos_++];
                if (c == '\n') return true;
                if (line.size() >= MaxLine) return false;
                line.push_back(c);
            }
            OPENSSL_cleanse(buffer_, sizeof buffer_);
            pos_ = len_ = 0;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                return false;
            }
            pollfd p{fd_, POLLIN, 0};
            // Each poll waits at most one second, so the loop checks the deadline again at least
            // once a second.
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) continue;
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            len_ = static_cast<std::size_t>(n);
        }
    }

    Clock::time_point deadline_;
    pid_t pid_ = -1;
    int fd_ = -1;
    char buffer_[512];
    std::size_t pos_ = 0, len_ = 0;
    bool timedOut_ = false;
};

// libgpg-error's GPG_ERR_CANCELED and GPG_ERR_FULLY_CANCELED, in the low bits
// of an Assuan error number.
bool isCancelCode(unsigned long code) {
    // Only the low 16 bits are compared. In the example above, 83886179 & 0xFFFF = 99 counts as a
    // cancel.
    const unsigned long low = code & 0xFFFF;
    return low == 99 || low == 198;
}

PinentryEnd askPinentry(const fs::path& program, const PassphraseRequest& request, const DefaultPromptOptions& options,
                        std::optional<Secret>& answer, std::string& problem) {
    // The session's deadline is answerTime plus 10 s, while pinentry is told answerTime through
    // SETTIMEOUT. Its own timeout therefore ends first and is reported as an ERR.
    const auto deadline = Clock::now() + options.answerTime + std::chrono::seconds(10);
    PinentrySession session(deadline);
    if (!session.start(program, problem)) return PinentryEnd::CannotAsk;
    std::string error;
    // The first reply expected is pinentry's greeting OK, before any command is sent.
    if (!session.reply(nullptr, error)) {
        problem = "pinentry did not greet: " + error;
        return PinentryEnd::CannotAsk;
    }
    // The terminal pinentry-curses draws on: ours, when we have one.
    std::vector<std::string> setup;
    // The tty options are sent only when stdin is a terminal.
    if (::isatty(STDIN_FILENO)) {
        if (const char* tty = ::ttyname(STDIN_FILENO)) setup.push_back(std::string("OPTION ttyname=") + tty);
        if (const char* term = std::getenv("TERM")) setup.push_back(std::string("OPTION ttytype=") + term);
    }
    setup.push_back("SETTITLE OrvSigner");
    setup.push_back("SETDESC " + assuanEscaped(passphraseRequestText(request)));
    setup.push_back(isToken(request) ? "SETPROMPT PIN:" : "SETPROMPT Passphrase:");
    if (request.attempt > 1)
        setup.push_back(isToken(request) ? "SETERROR The PIN given was wrong" : "SETERROR The passphrase given was wrong");
    setup.push_back("SETTIMEOUT " + std::to_string(options.answerTime.count()));
    for (const auto& line : setup) {
        // An option pinentry does not know is refused harmlessly.
        if (!session.send(line)) {
            problem = "pinentry ended while it was being set up";
            return PinentryEnd::CannotAsk;
        }
        std::string ignored;
        // A refused OPTION, SETTIMEOUT or SETTITLE is ignored. A refused SETDESC, SETPROMPT or
        // SETERROR ends the session as CannotAsk.
        if (!session.reply(nullptr, ignored) && line.rfind("OPTION", 0) != 0 && line.rfind("SETTIMEOUT", 0) != 0 &&
            line.rfind("SETTITLE", 0) != 0) {
            problem = "pinentry refused its setup: " + ignored;
            return PinentryEnd::CannotAsk;
        }
    }
    if (!session.send("GETPIN")) {
        problem = "pinentry ended before it asked";
        return PinentryEnd::CannotAsk;
    }
    Wiped data;
    unsigned long code = 0;
    if (!session.reply(&data.text, error, &code)) {
        // A code of 0 means no ERR code was read, e.g. pinentry ended or timed out; that counts as
        // CannotAsk, not as a cancel.
        if (code != 0 && isCancelCode(code)) return PinentryEnd::Cancelled;
        problem = "pinentry could not ask: " + error;
        return PinentryEnd::CannotAsk;
    }
    // An OK that comes with no D line gives an empty answer.
    answer.emplace(data.text.data(), data.text.size());
    return PinentryEnd::Answered;
}

// ---- terminal -------------------------------------------------------------------

enum class TerminalEnd { Answered, Cancelled, CannotAsk };

TerminalEnd askTerminal(const fs::path& terminal, const PassphraseRequest& request, const DefaultPromptOptions& options,
                        std::optional<Secret>& answer, std::string& problem) {
    // O_NOCTTY keeps the opened terminal from becoming this process's controlling terminal.
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = "the terminal cannot be opened";
        return TerminalEnd::CannotAsk;
    }
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        problem = "there is no terminal";
        return TerminalEnd::CannotAsk;
    }
    termios quiet = saved;
    // Echo is turned off but canonical mode stays, so the kernel still handles line editing.
    // TCSAFLUSH throws away input typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    quiet.c_lflag |= ICANON;
    const std::string text =
        '\n' + passphraseRequestText(request) + '\n' + (isToken(request) ? "PIN: " : "Passphrase: ");
    auto writeAll = [fd](const std::string& s) {
        std::size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0 || !writeAll(text)) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        ::close(fd);
        problem = "the terminal cannot be used";
        return TerminalEnd::CannotAsk;
    }
    Wiped line;
    // Reads one byte at a time, so nothing after the end of the line is taken from the terminal.
    bool ended = false, complete = false, timedOut = false;
    const auto deadline = Clock::now() + options.answerTime;
    char c = 0;
    while (!complete && !ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ended = true;
            break;
        }
        if (r == 0) continue;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;  // end of input (Ctrl-D on an empty line)
            break;
        }
        // CR or LF ends the answer. Bytes past MaxAnswer are dropped, but reading goes on until
        // the line ends.
        if (c == '\n' || c == '\r') complete = true;
        else if (line.text.size() < MaxAnswer) line.text.push_back(c);
    }
    // c held the last byte typed, so it is cleared.
    c = 0;
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    writeAll("\n");
    ::close(fd);
    if (timedOut) {
        problem = "no answer was typed in time";
        return TerminalEnd::CannotAsk;
    }
    // End of input or a read error before a complete line counts as a cancel, not as CannotAsk.
    if (!complete) return TerminalEnd::Cancelled;
    answer.emplace(line.text.data(), line.text.size());
    return TerminalEnd::Answered;
}

}  // namespace

// All text that comes from the request is passed through printable() before it goes into the
// prompt.
std::string passphraseRequestText(const PassphraseRequest& request) {
    std::string text;
    if (isToken(request)) {
        text = "Enter the PIN of the token \"" + printable(request.tokenLabel) + "\"";
        if (!request.tokenSerial.empty()) text += " (serial " + printable(request.tokenSerial) + ")";
        if (!request.keyDescription.empty())
            text += " to use the certificate \"" + printable(request.keyDescription) + "\"";
        text += ".";
    } else {
        text = "Enter the passphrase of the private key of \"" + printable(request.keyDescription) + "\".";
    }
    if (request.attempt > 1)
        text += isToken(request) ? "\nThe PIN given was wrong." : "\nThe passphrase given was wrong.";
    switch (request.triesState) {
    case PinTriesState::CountLow:
        text += "\nThe token reports that few PIN tries are left: a wrong PIN brings it closer to blocking.";
        break;
    case PinTriesState::FinalTry:
        text += "\nThis is the final try: one more wrong PIN blocks the token.";
        break;
    case PinTriesState::Unknown:
        break;
    }
    return text;
}

// ORVSIGNER_PINENTRY chooses another pinentry. The terminal is offered only when stdin is a tty.
DefaultPromptOptions defaultPromptOptions() {
    DefaultPromptOptions options;
    const char* named = std::getenv("ORVSIGNER_PINENTRY");
    options.pinentry = named ? named : "pinentry";
    if (::isatty(STDIN_FILENO)) options.terminal = "/dev/tty";
    return options;
}

// tried collects the reason each method could not ask. A Cancelled result returns nullopt at once
// without trying the next method.
std::optional<Secret> askWithDefaultPrompt(const PassphraseRequest& request, const DefaultPromptOptions& options) {
    std::string tried;
    if (!options.pinentry.empty()) {
        if (auto program = findProgram(options.pinentry)) {
            std::optional<Secret> answer;
            std::string problem;
            switch (askPinentry(*program, request, options, answer, problem)) {
            case PinentryEnd::Answered: return answer;
            case PinentryEnd::Cancelled: return std::nullopt;
            case PinentryEnd::CannotAsk: tried = problem; break;
            }
        } else {
            tried = "no pinentry program (\"" + printable(options.pinentry) + "\") is installed";
        }
    } else {
        tried = "no pinentry program is set";
    }
    if (!options.terminal.empty()) {
        std::optional<Secret> answer;
        std::string problem;
        switch (askTerminal(options.terminal, request, options, answer, problem)) {
        case TerminalEnd::Answered: return answer;
        case TerminalEnd::Cancelled: return std::nullopt;
        case TerminalEnd::CannotAsk: tried += "; " + problem; break;
        }
    } else {
        tried += "; there is no terminal";
    }
    // The error names the token's label for a PIN, or just the key for a passphrase, and lists
    // both reasons.
    const std::string what = isToken(request) ? "the PIN of the token \"" + printable(request.tokenLabel) + "\""
                                              : std::string("the passphrase of the key");
    throw CryptError(CryptErrc::PromptUnavailable,
                     what + " cannot be asked (" + tried +
                         "): install a pinentry program (pinentry-curses, pinentry-gnome3) or run from a terminal");
}

std::optional<Secret> askWithDefaultPrompt(const PassphraseRequest& request) {
    return askWithDefaultPrompt(request, defaultPromptOptions());
}

}  // namespace orv::crypt
