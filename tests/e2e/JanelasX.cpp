/*
 * Keeps one xcb connection in the private Conexao and asks the server afresh on every call;
 * nothing about windows is cached between calls. The constructor picks the display and screen and
 * interns the atoms once. janelas walks the root's children, swaps each frame for its client
 * window, and reads map state, title, window types and pid from that client. aguardarJanela polls
 * janelas. fecharComoGerenciador sends the ICCCM delete message and waits for the server's verdict
 * on the send.
 */
#include "JanelasX.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orv::e2e {

namespace {

// xcb's replies are malloc'ed.
struct LiberarC {
    // The deleter of Resposta, so every reply held in one is freed on every return path, early
    // ones included.
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Resposta = std::unique_ptr<T, LiberarC>;

}  // namespace

// Owns the connection and disconnects it on destruction. The constructor fills the root and the
// atoms; an atom that could not be interned stays XCB_ATOM_NONE.
struct JanelasX::Conexao {
    xcb_connection_t* x = nullptr;
    xcb_window_t raiz = 0;
    xcb_atom_t netWmName = 0, utf8 = 0, wmProtocols = 0, wmDeleteWindow = 0, wmState = 0, tipo = 0, netWmPid = 0;

    ~Conexao() {
        if (x != nullptr) xcb_disconnect(x);
    }

    // only_if_exists is 0, so the server creates the atom when it is missing. This is a blocking
    // round trip, and a failed reply yields XCB_ATOM_NONE.
    xcb_atom_t atomo(const char* nome) const {
        const auto c = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(nome)), nome);
        const Resposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(x, c, nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // Empty when the server sends no reply, as for an atom id it does not know.
    std::string nomeAtomo(xcb_atom_t a) const {
        const Resposta<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(x, xcb_get_atom_name(x, a), nullptr));
        if (!r) return {};
        return std::string(xcb_get_atom_name_name(r.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
    }

    // The property's value; nothing when the window has none of that type
    // (or is gone).
    Resposta<xcb_get_property_reply_t> propriedade(xcb_window_t w, xcb_atom_t nome, xcb_atom_t tipoValor) const {
        // Reads from offset 0 up to 65536 four-byte units without deleting the property; this is
        // one blocking round trip.
        Resposta<xcb_get_property_reply_t> r(
            xcb_get_property_reply(x, xcb_get_property(x, 0, w, nome, tipoValor, 0, 1 << 16), nullptr));
        // A reply whose type is XCB_ATOM_NONE means the property does not exist. Both that and a
        // failed request give null, so callers only test the pointer.
        if (!r || r->type == XCB_ATOM_NONE) return nullptr;
        return r;
    }

    std::string texto(xcb_window_t w, xcb_atom_t nome, xcb_atom_t tipoValor) const {
        const auto r = propriedade(w, nome, tipoValor);
        // Only 8-bit values are taken as text, since then the value length is the byte count; any
        // other format gives an empty string.
        if (!r || r->format != 8) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    }

    // The server lists children bottom to top, and janelas keeps that order; on an error the list
    // is empty.
    std::vector<xcb_window_t> filhas(xcb_window_t w) const {
        const Resposta<xcb_query_tree_reply_t> r(xcb_query_tree_reply(x, xcb_query_tree(x, w), nullptr));
        if (!r) return {};
        const xcb_window_t* v = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(v, v + xcb_query_tree_children_length(r.get()));
    }

    // The client window of a top-level one: itself when it has WM_STATE or
    // no window manager framed it, else the first window below it, breadth
    // first, that carries WM_STATE (a reparenting manager's frame).
    xcb_window_t cliente(xcb_window_t topo) const {
        // Without a WM_STATE atom no client can be recognised, so the top window itself is used.
        if (wmState == XCB_ATOM_NONE || propriedade(topo, wmState, XCB_ATOM_ANY)) return topo;
        std::deque<std::pair<xcb_window_t, int>> fila{{topo, 0}};
        while (!fila.empty()) {
            const auto [w, nivel] = fila.front();
            fila.pop_front();
            if (w != topo && propriedade(w, wmState, XCB_ATOM_ANY)) return w;
            // Children are queued only from levels 0 to 2, so the search looks at most three
            // levels below the top. For example, frame (0), decoration (1), client (2) is found,
            // but a client at level 4 is not.
            if (nivel < 3)
                for (xcb_window_t f : filhas(w)) fila.emplace_back(f, nivel + 1);
        }
        return topo;
    }
};

JanelasX::JanelasX(const std::string& tela) : c_(std::make_unique<Conexao>()) {
    std::string nome = tela;
    // An explicit `tela` wins; otherwise the first non-empty of the two variables is used.
    if (nome.empty())
        for (const char* variavel : {"ORV_E2E_DISPLAY", "DISPLAY"})
            if (const char* v = std::getenv(variavel); v != nullptr && *v != '\0') {
                nome = v;
                break;
            }
    if (nome.empty()) throw std::runtime_error("no X display named (ORV_E2E_DISPLAY, DISPLAY)");
    int numeroTela = 0;
    // xcb_connect sets numeroTela from the display name; for example, ":0.1" gives 1.
    c_->x = xcb_connect(nome.c_str(), &numeroTela);
    // If this throws, c_ is already built, so its destructor disconnects the failed connection.
    if (c_->x == nullptr || xcb_connection_has_error(c_->x) != 0)
        throw std::runtime_error("cannot connect to the X display " + nome);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_->x));
    // Each step lowers it.rem. With numeroTela 2 and one screen, the first step leaves rem 0 and
    // the loop stops, so the check below throws.
    for (int i = 0; i < numeroTela && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) throw std::runtime_error("the X display " + nome + " has no such screen");
    c_->raiz = it.data->root;
    c_->netWmName = c_->atomo("_NET_WM_NAME");
    c_->utf8 = c_->atomo("UTF8_STRING");
    c_->wmProtocols = c_->atomo("WM_PROTOCOLS");
    c_->wmDeleteWindow = c_->atomo("WM_DELETE_WINDOW");
    c_->wmState = c_->atomo("WM_STATE");
    c_->tipo = c_->atomo("_NET_WM_WINDOW_TYPE");
    c_->netWmPid = c_->atomo("_NET_WM_PID");
}

JanelasX::~JanelasX() = default;

std::vector<JanelaX> JanelasX::janelas() {
    std::vector<JanelaX> v;
    for (const xcb_window_t topo : c_->filhas(c_->raiz)) {
        JanelaX j;
        // The client supplies the attributes, title, types and pid; the list position is the
        // top-level window's.
        j.id = c_->cliente(topo);
        const Resposta<xcb_get_window_attributes_reply_t> atributos(
            xcb_get_window_attributes_reply(c_->x, xcb_get_window_attributes(c_->x, j.id), nullptr));
        if (!atributos) continue;  // gone meanwhile
        j.mapeada = atributos->map_state == XCB_MAP_STATE_VIEWABLE;
        j.titulo = c_->texto(j.id, c_->netWmName, c_->utf8);
        if (j.titulo.empty()) j.titulo = c_->texto(j.id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
        // The value length is in bytes, so dividing by 4 gives the atom count. Each atom name
        // costs one more round trip.
        if (const auto tipos = c_->propriedade(j.id, c_->tipo, XCB_ATOM_ATOM); tipos && tipos->format == 32) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(tipos.get()));
            for (int i = 0; i < xcb_get_property_value_length(tipos.get()) / 4; ++i) j.tipos.push_back(c_->nomeAtomo(a[i]));
        }
        // Only the first CARDINAL is read, and only when at least four bytes are present.
        if (const auto pid = c_->propriedade(j.id, c_->netWmPid, XCB_ATOM_CARDINAL);
            pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
            j.pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
        v.push_back(std::move(j));
    }
    return v;
}

bool JanelasX::fecharComoGerenciador(std::uint32_t id) {
    // ICCCM 4.2.8.1: a ClientMessage of type WM_PROTOCOLS, format 32, the
    // protocol atom first and the time second, sent to the client window
    // with no event mask.
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = id;
    e.type = c_->wmProtocols;
    e.data.data32[0] = c_->wmDeleteWindow;
    e.data.data32[1] = XCB_CURRENT_TIME;
    // The checked send lets xcb_request_check return the server's error, such as for an id with no
    // window. Propagate 0 with no event mask delivers the message to the client that owns the
    // window.
    const xcb_void_cookie_t envio = xcb_send_event_checked(c_->x, 0, id, XCB_EVENT_MASK_NO_EVENT,
                                                           reinterpret_cast<const char*>(&e));
    // Blocks until the server has answered the send.
    const Resposta<xcb_generic_error_t> erro(xcb_request_check(c_->x, envio));
    return !erro;
}

std::optional<JanelaX> JanelasX::aguardarJanela(const std::string& parteTitulo, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    for (;;) {
        const std::vector<JanelaX> v = janelas();
        // The list runs bottom to top, so scanning from the end returns the topmost match.
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            if (it->mapeada && it->titulo.find(parteTitulo) != std::string::npos) return *it;
        // The deadline is checked only after a full scan, so even a zero `limite` looks once.
        if (std::chrono::steady_clock::now() >= fim) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool naTelaX() {
    const char* tela = std::getenv("ORV_E2E_DISPLAY");
    return tela != nullptr && *tela != '\0';
}

std::string descrever(const std::vector<JanelaX>& janelas) {
    std::ostringstream s;
    for (const JanelaX& j : janelas) {
        s << "0x" << std::hex << j.id << std::dec << (j.mapeada ? " mapped" : " unmapped") << " \"" << j.titulo << '"';
        for (const std::string& t : j.tipos) s << ' ' << t;
        // A pid of 0 means _NET_WM_PID was not set, so it is left out.
        if (j.pid != 0) s << " pid " << j.pid;
        s << '\n';
    }
    return s.str();
}

}  // namespace orv::e2e
