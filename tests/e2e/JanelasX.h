#pragma once
// The windows of an X server as a window manager sees them, for the
// end-to-end tests on the suite's Xvfb: the top-level windows in stacking
// order with their titles, the close a window manager's close button sends,
// and a wait for a window by its title. Over xcb, on its own connection.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::e2e {

// One top-level window. With a reparenting window manager the client window
// inside the frame is the one described (its id, title and map state); the
// stacking order is the frames'.
struct JanelaX {
    std::uint32_t id = 0;
    bool mapeada = false;             // viewable: mapped, and its ancestors too
    std::string titulo;               // _NET_WM_NAME (UTF-8), else WM_NAME
    std::vector<std::string> tipos;   // _NET_WM_WINDOW_TYPE atom names ("_NET_WM_WINDOW_TYPE_SPLASH", ...)
    std::uint32_t pid = 0;            // _NET_WM_PID; 0 when not set
};

class JanelasX {
public:
    // Connects to `tela` (":99"); empty: ORV_E2E_DISPLAY, else DISPLAY.
    // Raises std::runtime_error when no display is named or it cannot be
    // reached.
    explicit JanelasX(const std::string& tela = {});
    ~JanelasX();
    JanelasX(const JanelasX&) = delete;
    JanelasX& operator=(const JanelasX&) = delete;

    // The root's children, bottom to top. Windows that go while they are
    // read are left out.
    std::vector<JanelaX> janelas();

    // Sends `id` the WM_PROTOCOLS client message with WM_DELETE_WINDOW, as a
    // window manager's close button does. False when it could not be sent
    // (no such window).
    bool fecharComoGerenciador(std::uint32_t id);

    // Waits, looking every 50 ms, until a mapped window whose title contains
    // `parteTitulo` exists; the topmost such window, or nothing past `limite`.
    std::optional<JanelaX> aguardarJanela(const std::string& parteTitulo, std::chrono::milliseconds limite);

private:
    struct Conexao;
    std::unique_ptr<Conexao> c_;
};

// Whether the tests run on the real X server of the suite's Xvfb run, which
// ORV_E2E_DISPLAY names; elsewhere the programs run offscreen.
bool naTelaX();

// The window list for a failure message: one line a window, bottom to top.
std::string descrever(const std::vector<JanelaX>& janelas);

}  // namespace orv::e2e
