// The X helper against windows of its own on the suite's Xvfb: their order,
// titles and map state as it reads them, and the close it sends as a
// window manager does.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "JanelasX.h"

namespace orv::e2e {
namespace {

using namespace std::chrono_literals;

// A client of its own: plain xcb windows with a title, as a program makes
// them.
class ClienteX {
public:
    // When ORV_E2E_DISPLAY is unset, getenv gives null, and xcb then falls back to DISPLAY. The
    // windows are made on the first screen's root.
    ClienteX() : x_(xcb_connect(std::getenv("ORV_E2E_DISPLAY"), nullptr)) {
        if (xcb_connection_has_error(x_) != 0) throw std::runtime_error("no X connection");
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        wmProtocols_ = atomo("WM_PROTOCOLS");
        wmDeleteWindow_ = atomo("WM_DELETE_WINDOW");
    }
    ~ClienteX() { xcb_disconnect(x_); }

    // Creates a 200x100 child of the root with a UTF-8 _NET_WM_NAME and a WM_PROTOCOLS list naming
    // WM_DELETE_WINDOW, so it takes the close message. The flush makes the server hold the window
    // before JanelasX reads it on its own connection.
    xcb_window_t criar(const std::string& titulo, bool mapear) {
        const xcb_window_t w = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, w, raiz_, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t utf8 = atomo("UTF8_STRING");
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, w, atomo("_NET_WM_NAME"), utf8, 8,
                            static_cast<std::uint32_t>(titulo.size()), titulo.data());
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, w, wmProtocols_, XCB_ATOM_ATOM, 32, 1, &wmDeleteWindow_);
        if (mapear) xcb_map_window(x_, w);
        xcb_flush(x_);
        return w;
    }

    // The WM_DELETE_WINDOW message `w` got within `limite`.
    bool recebeuFechamento(xcb_window_t w, std::chrono::milliseconds limite) {
        const auto fim = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fim) {
            // Drains every pending event each round, then sleeps 20 ms until the deadline.
            while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> dono(e, &std::free);
                // Masking with 0x7f clears the bit X sets on events sent with SendEvent, which the
                // message from fecharComoGerenciador carries.
                if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                if (m->window == w && m->type == wmProtocols_ && m->format == 32 &&
                    m->data.data32[0] == wmDeleteWindow_)
                    return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    // Same interning as JanelasX: the atom is created when missing, XCB_ATOM_NONE is returned on
    // failure, and the reply is freed by hand.
    xcb_atom_t atomo(const char* nome) {
        auto* r = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(nome)), nome),
                                        nullptr);
        const xcb_atom_t a = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t* x_;
    xcb_window_t raiz_ = 0;
    xcb_atom_t wmProtocols_ = 0, wmDeleteWindow_ = 0;
};

class JanelasXTeste : public ::testing::Test {
protected:
    void SetUp() override {
        if (!naTelaX()) GTEST_SKIP() << "runs on the X server of the suite's Xvfb run";
    }
};

TEST_F(JanelasXTeste, ReadsOrderTitlesAndMapStateAndClosesAsAWindowManager) {
    ClienteX cliente;
    // Created bottom to top, since a new window is stacked above its siblings. The titles carry
    // non-ASCII UTF-8 bytes to check they come back byte for byte.
    const xcb_window_t oculta = cliente.criar("Ajuda oculta \xC3\xA7", false);
    const xcb_window_t baixo = cliente.criar("Janela de baixo", true);
    const xcb_window_t cima = cliente.criar("Janela de cima \xC3\xA9", true);
    JanelasX x;
    const auto achada = x.aguardarJanela("de cima", 5s);
    ASSERT_TRUE(achada.has_value()) << descrever(x.janelas());
    EXPECT_EQ(achada->id, cima);
    EXPECT_EQ(achada->titulo, "Janela de cima \xC3\xA9");
    // The hidden window is in the tree but not viewable, so the wait must time out.
    EXPECT_FALSE(x.aguardarJanela("oculta", 200ms).has_value()) << descrever(x.janelas());

    const std::vector<JanelaX> v = x.janelas();
    // An index stays -1 until its window is found, which the ASSERT_GE checks catch.
    int iOculta = -1, iBaixo = -1, iCima = -1;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        if (v[i].id == oculta) iOculta = i;
        if (v[i].id == baixo) iBaixo = i;
        if (v[i].id == cima) iCima = i;
    }
    ASSERT_GE(iOculta, 0) << descrever(v);
    ASSERT_GE(iBaixo, 0) << descrever(v);
    ASSERT_GE(iCima, 0) << descrever(v);
    EXPECT_LT(iOculta, iBaixo);
    EXPECT_LT(iBaixo, iCima);
    EXPECT_FALSE(v[iOculta].mapeada);
    EXPECT_EQ(v[iOculta].titulo, "Ajuda oculta \xC3\xA7");
    EXPECT_TRUE(v[iBaixo].mapeada);
    EXPECT_TRUE(v[iCima].mapeada);

    ASSERT_TRUE(x.fecharComoGerenciador(cima));
    EXPECT_TRUE(cliente.recebeuFechamento(cima, 5s));
    // No window of this run has that id, so the checked send gets an error and returns false.
    EXPECT_FALSE(x.fecharComoGerenciador(0x7fffffff));
}

TEST_F(JanelasXTeste, ADisplayThatIsNotThereRaises) {
    // No server answers at this display, so the constructor throws.
    EXPECT_THROW(JanelasX(":987"), std::runtime_error);
}

}  // namespace
}  // namespace orv::e2e
