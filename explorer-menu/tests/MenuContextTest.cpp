// OrvSignerMenuContext as a file manager uses it, in process through the
// host and as the orv-menu-host program: every item of the "Orv Signer"
// submenu, for one file, several, a .p7s and a folder, starts the fake
// OrvSigner with exactly the first path and the command's digit; paths that
// cannot be passed whole and unchanged get no menu and start nothing; the
// contract's edges (ids, help texts, verbs, InstallDir) and registration.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "MenuSupport.h"
#include "explorer-menu/host/HospedeiroMenu.h"
#include "explorer-menu/interfaces/IMenuContext.h"
#include "platform/com/ComPtr.h"
#include "platform/shell/ContextMenu.h"
#include "platform/shell/FileDataObject.h"

namespace orv::menu::testes {
namespace {

using orv::com::ComPtr;
using orv::menu::host::HospedeiroMenu;
using orv::shell::UINT;

// Item paths in menu order; each item's index is the digit OrvSigner is expected to receive.
const std::vector<std::string> kItens = {"Orv Signer/Abrir", "Orv Signer/Assinar", "Orv Signer/Carimbar",
                                         "Orv Signer/Assinar e Carimbar"};
// Help texts in the same order as kItens.
const std::vector<std::string> kAjudas = {"Abrir arquivo", "Assinar arquivo", "Carimbar arquivo",
                                          "Assinar e Carimbar arquivo"};

// Makes each name under the documents folder (a name ending in "/" is a
// folder) and gives the full paths; "@" alone stands for a path of `n`
// characters that need not exist.
struct CasoSelecao {
    const char* nome;
    std::vector<std::string> nomes;
    std::size_t longo = 0;  // when > 0: one path of that many bytes, not made
};

void PrintTo(const CasoSelecao& caso, std::ostream* os) { *os << caso.nome; }

// The long path is the documents folder plus "/", padded with 'a' to exactly longo bytes, and it
// comes before any named entries; longo must exceed that prefix's length. With a 40-byte folder
// and longo 4095, the path gets 4054 'a's. Named entries are created on disk: a folder for a
// trailing "/", otherwise a file holding "conteudo".
std::vector<std::string> preparar(const ArvoreMenu& arvore, const CasoSelecao& caso) {
    std::vector<std::string> caminhos;
    if (caso.longo > 0) {
        std::string p = arvore.documentos().string() + "/";
        p += std::string(caso.longo - p.size(), 'a');
        caminhos.push_back(p);
    }
    for (const std::string& n : caso.nomes) {
        const fs::path p = arvore.documentos() / n;
        if (!n.empty() && n.back() == '/') fs::create_directories(p);
        else std::ofstream(p) << "conteudo";
        caminhos.push_back(p.string());
    }
    return caminhos;
}

class MenuSelecao : public ::testing::TestWithParam<CasoSelecao> {};

// Invokes each of the four items in turn and expects OrvSigner to get only the selection's first
// path and the item's index, whatever follows that path.
TEST_P(MenuSelecao, EveryItemStartsOrvSignerWithTheFirstPathExactly) {
    ArvoreMenu arvore;
    const std::vector<std::string> caminhos = preparar(arvore, GetParam());
    HospedeiroMenu hospedeiro(caminhos);
    hospedeiro.carregar();
    // All four items must appear for every accepted selection.
    ASSERT_EQ(hospedeiro.itens().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kItens[i]);
        EXPECT_EQ(hospedeiro.itens()[i].caminho, kItens[i]);
        EXPECT_EQ(hospedeiro.itens()[i].ajuda, kAjudas[i]);
        // InvokeCommand's result is checked before reading what the started program recorded.
        ASSERT_EQ(hospedeiro.invocar(hospedeiro.itens()[i].id), orv::com::S_OK);
        const auto recebidos = arvore.argumentosRecebidos();
        ASSERT_TRUE(recebidos.has_value()) << "OrvSigner was not started";
        // Only caminhos.front() is passed, even when several files are selected.
        EXPECT_EQ(*recebidos, (std::vector<std::string>{caminhos.front(), std::to_string(i)}));
    }
}

// "OnlyTheFirstIsJudged" still gets a menu although its second name holds quotes.
// "LongestPathTaken" at 4095 bytes is accepted while 4096 bytes in MenuRecusado is refused, which
// pins the boundary.
INSTANTIATE_TEST_SUITE_P(
    Casos, MenuSelecao,
    ::testing::Values(CasoSelecao{"OneFile", {"contrato.pdf"}},
                      CasoSelecao{"SeveralFiles", {"a.pdf", "b.txt", "c.docx"}},
                      CasoSelecao{"Signature", {"contrato.pdf.p7s"}},
                      CasoSelecao{"Folder", {"pasta/"}},
                      CasoSelecao{"BlanksAndAccents", {"meu contrato de locação.pdf"}},
                      CasoSelecao{"OnlyTheFirstIsJudged", {"bom.pdf", "com \"aspas\".pdf"}},
                      CasoSelecao{"LongestPathTaken", {}, 4095}),
    [](const auto& info) { return std::string(info.param.nome); });

class MenuRecusado : public ::testing::TestWithParam<CasoSelecao> {};

// A path with a quote would end the argument where OrvSigner's hand-over
// quotes it (and sign another file); control characters split lines; a
// path longer than the buffer would be cut to another file's name.
TEST_P(MenuRecusado, NoMenuAndNothingStarted) {
    ArvoreMenu arvore;
    std::vector<std::string> caminhos;
    if (GetParam().longo > 0) {
        caminhos = preparar(arvore, GetParam());
    } else {
        for (const std::string& n : GetParam().nomes) caminhos.push_back((arvore.documentos() / n).string());
        // Files are created so that each refused name exists on disk, including the names with
        // control characters.
        for (const std::string& c : caminhos) std::ofstream(c) << "x";
    }
    // A plain second file follows the refused path, so the refusal can only come from the first
    // path.
    caminhos.push_back((arvore.documentos() / "segundo.pdf").string());
    HospedeiroMenu hospedeiro(caminhos);
    hospedeiro.carregar();
    EXPECT_TRUE(hospedeiro.itens().empty());
    // Expects no items and exactly one warning, the one carregar records when Initialize fails.
    ASSERT_EQ(hospedeiro.avisos().size(), 1u);
    EXPECT_NE(hospedeiro.avisos()[0].find("refused"), std::string::npos) << hospedeiro.avisos()[0];
    // With no handler kept, even the first id falls in no range.
    EXPECT_EQ(hospedeiro.invocar(HospedeiroMenu::kPrimeiroId), orv::com::E_INVALIDARG);
    EXPECT_FALSE(arvore.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

// The long cases sit at and above 4096 bytes, just past the 4095 accepted in MenuSelecao.
INSTANTIATE_TEST_SUITE_P(
    Casos, MenuRecusado,
    ::testing::Values(CasoSelecao{"DoubleQuote", {"contrato\" 3 \"outro.pdf"}},
                      CasoSelecao{"LineFeed", {"linha\numa.pdf"}},
                      CasoSelecao{"CarriageReturn", {"linha\rduas.pdf"}},
                      CasoSelecao{"Tab", {"com\ttab.pdf"}},
                      CasoSelecao{"Escape", {"cor\x1b[31m.pdf"}},
                      CasoSelecao{"Delete", {"apagar\x7f.pdf"}},
                      CasoSelecao{"AsLongAsTheBuffer", {}, 4096},
                      CasoSelecao{"FiveThousandCharacters", {}, 5000}),
    [](const auto& info) { return std::string(info.param.nome); });

// The handler itself, as a file manager calls it.
class MenuContextCom : public ::testing::Test {
protected:
    // Creates the handler directly by its CLSID, bypassing the registry list, and takes
    // IContextMenu3 from the same object. No selection is given here; each test initialises one
    // when it needs it.
    void SetUp() override {
        ASSERT_EQ(orv::com::createInstance(CLSID_MenuContext, init_), orv::com::S_OK);
        ASSERT_EQ(init_->QueryInterface(menu_.put()), orv::com::S_OK);
        arquivo_ = (arvore_.documentos() / "contrato.pdf").string();
        std::ofstream(arquivo_) << "x";
    }
    orv::com::HRESULT inicializar(const std::vector<std::string>& caminhos) {
        ComPtr<orv::shell::IDataObject> dados;
        EXPECT_EQ(orv::shell::CreateFileDataObject(caminhos, dados.put()), orv::com::S_OK);
        return init_->Initialize(nullptr, dados.get(), "*");
    }
    // Invokes by verb string alone; commandOffsetVerb(n) gives the verb that stands for offset n.
    orv::com::HRESULT invocar(const char* verbo) {
        orv::shell::CommandInvocation inv;
        inv.verb = verbo;
        return menu_->InvokeCommand(&inv);
    }

    ArvoreMenu arvore_;
    ComPtr<orv::shell::IShellExtInit> init_;
    ComPtr<orv::shell::IContextMenu3> menu_;
    std::string arquivo_;
};

// Every interface must be reachable from the one object created in SetUp.
TEST_F(MenuContextCom, AnswersItsInterfacesInOneIdentity) {
    ComPtr<IMenuContext> padrao;
    ComPtr<orv::com::IDispatch> despacho;
    ComPtr<orv::shell::IContextMenu> c1;
    ComPtr<orv::shell::IContextMenu2> c2;
    EXPECT_EQ(init_->QueryInterface(padrao.put()), orv::com::S_OK);
    EXPECT_EQ(init_->QueryInterface(despacho.put()), orv::com::S_OK);
    EXPECT_EQ(init_->QueryInterface(c1.put()), orv::com::S_OK);
    EXPECT_EQ(init_->QueryInterface(c2.put()), orv::com::S_OK);
}

// The host menu holds two items and the handler inserts at position 1, so its submenu lands
// between them. Ids count up from idCmdFirst, giving 100..103, and the returned 4 is that count.
TEST_F(MenuContextCom, QueryContextMenuNumbersFromTheFirstIdAndAnswersFour) {
    ASSERT_EQ(inicializar({arquivo_}), orv::com::S_OK);
    ComPtr<orv::shell::IMenu> raiz;
    ASSERT_EQ(orv::shell::CreatePopupMenu(raiz.put()), orv::com::S_OK);
    raiz->InsertItem(0, 1, "Abrir com");
    raiz->InsertItem(1, 2, "Propriedades");
    EXPECT_EQ(menu_->QueryContextMenu(raiz.get(), 1, 100, 200, orv::shell::CMF_NORMAL), 4);
    ASSERT_EQ(raiz->GetItemCount(), 3u);
    orv::shell::MenuItem submenu;
    ASSERT_EQ(raiz->GetItem(1, &submenu), orv::com::S_OK);
    EXPECT_STREQ(submenu.text, "Orv Signer");
    ASSERT_NE(submenu.popup, nullptr);
    ASSERT_EQ(submenu.popup->GetItemCount(), 4u);
    for (UINT i = 0; i < 4; ++i) {
        orv::shell::MenuItem item;
        ASSERT_EQ(submenu.popup->GetItem(i, &item), orv::com::S_OK);
        EXPECT_EQ(item.commandId, 100 + i);
        EXPECT_EQ("Orv Signer/" + std::string(item.text), kItens[i]);
    }
}

// There is no Initialize here, so help texts must come without a selection. With a byte count of
// 8, "Assinar e Carimbar arquivo" is cut to "Assinar" plus its NUL, and a[8] keeps its '#'.
TEST_F(MenuContextCom, HelpTextsNeverPassTheBuffer) {
    char a[64];
    std::memset(a, '#', sizeof a);
    EXPECT_EQ(menu_->GetCommandString(1, orv::shell::GCS_HELPTEXTA, nullptr, a, sizeof a), orv::com::S_OK);
    EXPECT_STREQ(a, "Assinar arquivo");
    std::memset(a, '#', sizeof a);
    EXPECT_EQ(menu_->GetCommandString(3, orv::shell::GCS_HELPTEXTA, nullptr, a, 8), orv::com::S_OK);
    EXPECT_STREQ(a, "Assinar");
    EXPECT_EQ(a[8], '#');

    // The wide form counts in char16_t units: 9 holds "Carimbar" and its NUL, and w[9] is left
    // untouched.
    char16_t w[32];
    std::fill(std::begin(w), std::end(w), u'#');
    EXPECT_EQ(menu_->GetCommandString(2, orv::shell::GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(w), 9),
              orv::com::S_OK);
    EXPECT_EQ(std::u16string(w), u"Carimbar");
    EXPECT_EQ(w[9], u'#');

    // Verb and validation requests succeed but write nothing into the buffer.
    for (const UINT flag : {orv::shell::GCS_VERBA, orv::shell::GCS_VALIDATEA, orv::shell::GCS_VERBW}) {
        std::memset(a, '#', sizeof a);
        EXPECT_EQ(menu_->GetCommandString(0, flag, nullptr, a, sizeof a), orv::com::S_OK);
        EXPECT_EQ(a[0], '#') << "flag " << flag;
    }
    // Offset 4 lies past the four commands.
    EXPECT_EQ(menu_->GetCommandString(4, orv::shell::GCS_HELPTEXTA, nullptr, a, sizeof a), orv::com::E_INVALIDARG);
    // The message handlers succeed and leave the result value as it was.
    orv::shell::LRESULT r = 77;
    EXPECT_EQ(menu_->HandleMenuMsg2(0x2B, 0, 0, &r), orv::com::S_OK);
    EXPECT_EQ(r, 77);
    EXPECT_EQ(menu_->HandleMenuMsg(0x2C, 0, 0), orv::com::S_OK);
}

// A named verb and an offset past the last item are both refused, and nothing starts.
TEST_F(MenuContextCom, VerbsAndOffsetsOutsideTheFourAreRefused) {
    ASSERT_EQ(inicializar({arquivo_}), orv::com::S_OK);
    EXPECT_EQ(invocar("open"), orv::com::E_INVALIDARG);
    EXPECT_EQ(invocar(orv::shell::commandOffsetVerb(4)), orv::com::E_INVALIDARG);
    EXPECT_FALSE(arvore_.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

// Both a missing InstallDir and a relative one make the invocation fail before anything starts.
TEST_F(MenuContextCom, WithoutInstallDirNothingStarts) {
    ASSERT_EQ(inicializar({arquivo_}), orv::com::S_OK);
    ArvoreMenu::removerInstallDir();
    EXPECT_TRUE(orv::com::FAILED(invocar(orv::shell::commandOffsetVerb(1))));
    ArvoreMenu::definirInstallDir("relativo/OrvSigner");
    EXPECT_TRUE(orv::com::FAILED(invocar(orv::shell::commandOffsetVerb(1))));
    EXPECT_FALSE(arvore_.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

// InstallDir names a folder, and the program is found inside it under kExecutavelOrvSigner's name,
// here a link to the fake. Offset 3 passes the digit 3.
TEST_F(MenuContextCom, AnInstallDirNamingAFolderStartsTheProgramInIt) {
    const fs::path pasta = arvore_.arvore().root() / "programa";
    fs::create_directories(pasta);
    fs::create_symlink(ORV_FAKE_ORVSIGNER, pasta / "OrvSigner");
    ArvoreMenu::definirInstallDir(pasta.string());
    ASSERT_EQ(inicializar({arquivo_}), orv::com::S_OK);
    EXPECT_EQ(invocar(orv::shell::commandOffsetVerb(3)), orv::com::S_OK);
    EXPECT_EQ(arvore_.argumentosRecebidos(), (std::vector<std::string>{arquivo_, "3"}));
}

// A refused Initialize drops the selection accepted before it, so offset 0 fails afterwards. An
// empty selection and a null data object are refused the same way.
TEST_F(MenuContextCom, ARefusedSelectionLeavesNoEarlierFileToStart) {
    ASSERT_EQ(inicializar({arquivo_}), orv::com::S_OK);
    EXPECT_EQ(inicializar({arquivo_ + "\n"}), orv::com::E_INVALIDARG);
    EXPECT_EQ(inicializar({}), orv::com::E_INVALIDARG);
    EXPECT_EQ(init_->Initialize(nullptr, nullptr, nullptr), orv::com::E_INVALIDARG);
    EXPECT_TRUE(orv::com::FAILED(invocar(orv::shell::commandOffsetVerb(0))));
    EXPECT_FALSE(arvore_.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

// Checks what registration left in the registry, then unregisters the module and expects every key
// and the approval value to be gone.
TEST(MenuRegistro, RegistersTheHandlerOfEveryFileAndRemovesIt) {
    ArvoreMenu arvore;
    using orv::com::RegistryKey;
    using orv::com::RootKey;
    const std::string clsid = CLSID_MenuContext.toString();
    RegistryKey k;
    std::string valor;
    ASSERT_EQ(k.open(RootKey::ClassesRoot, "*\\ShellEx\\ContextMenuHandlers\\MenuContext"), orv::com::ERROR_SUCCESS);
    EXPECT_EQ(k.queryString("", valor), orv::com::ERROR_SUCCESS);
    EXPECT_EQ(valor, clsid);
    ASSERT_EQ(k.open(RootKey::ClassesRoot, "OrvSignerMenuContext.MenuContext"), orv::com::ERROR_SUCCESS);
    k.queryString("", valor);
    EXPECT_EQ(valor, "MenuContext Class");
    ASSERT_EQ(k.open(RootKey::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32"), orv::com::ERROR_SUCCESS);
    k.queryString("ThreadingModel", valor);
    EXPECT_EQ(valor, "Apartment");
    ASSERT_EQ(k.open(RootKey::ClassesRoot, "CLSID\\" + clsid + "\\TypeLib"), orv::com::ERROR_SUCCESS);
    k.queryString("", valor);
    // Compared against the type library's id.
    EXPECT_EQ(valor, "{515ABA3C-FE50-4170-8D1F-C4EC530F88E6}");
    ASSERT_EQ(k.open(RootKey::LocalMachine, orv::shell::kApprovedExtensionsKey), orv::com::ERROR_SUCCESS);
    EXPECT_EQ(k.queryString(clsid, valor), orv::com::ERROR_SUCCESS);
    EXPECT_EQ(valor, "SimpleShlExt extension");

    // Runs the registration tool silently with /u to unregister the module.
    const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", "/u", ORV_MENU_MODULE});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    EXPECT_FALSE(RegistryKey::exists(RootKey::ClassesRoot, "*\\ShellEx\\ContextMenuHandlers\\MenuContext"));
    EXPECT_FALSE(RegistryKey::exists(RootKey::ClassesRoot, "OrvSignerMenuContext.MenuContext"));
    EXPECT_FALSE(RegistryKey::exists(RootKey::ClassesRoot, "CLSID\\" + clsid));
    ASSERT_EQ(k.open(RootKey::LocalMachine, orv::shell::kApprovedExtensionsKey), orv::com::ERROR_SUCCESS);
    EXPECT_NE(k.queryString(clsid, valor), orv::com::ERROR_SUCCESS);
    // With the handler gone the host offers nothing.
    HospedeiroMenu hospedeiro({(arvore.documentos() / "x.pdf").string()});
    // With the handler's key gone, the host finds nothing to create.
    hospedeiro.carregar();
    EXPECT_TRUE(hospedeiro.itens().empty());
}

// The host as a program: list, then invoke by the path of captions, with a
// relative name taken from the current folder.
TEST(MenuHospedeiroPrograma, ListsAndInvokesLikeAFileManager) {
    // Runs the host as a process. list prints ids from kPrimeiroId, so 1..4, and invoke by caption
    // path runs the fourth item, whose digit is 3.
    ArvoreMenu arvore;
    const fs::path doc = arvore.documentos() / "nota fiscal.xml";
    std::ofstream(doc) << "x";
    const auto lista = orv::testing::executarProcesso({ORV_MENU_HOST, "list", "--", doc.string()});
    ASSERT_EQ(lista.codigo, 0) << lista.saida;
    EXPECT_EQ(lista.saida,
              "1\tOrv Signer/Abrir\tAbrir arquivo\n2\tOrv Signer/Assinar\tAssinar arquivo\n"
              "3\tOrv Signer/Carimbar\tCarimbar arquivo\n4\tOrv Signer/Assinar e Carimbar\tAssinar e Carimbar arquivo\n");
    const auto invoca =
        orv::testing::executarProcesso({ORV_MENU_HOST, "invoke", "Orv Signer/Assinar e Carimbar", "--", doc.string()});
    ASSERT_EQ(invoca.codigo, 0) << invoca.saida;
    EXPECT_EQ(arvore.argumentosRecebidos(), (std::vector<std::string>{doc.string(), "3"}));

    // A quote in the path makes the handler refuse the selection, so invoke exits 1 and nothing
    // starts.
    const auto recusa = orv::testing::executarProcesso(
        {ORV_MENU_HOST, "invoke", "Orv Signer/Assinar", "--", (arvore.documentos() / "a\"b").string()});
    EXPECT_EQ(recusa.codigo, 1) << recusa.saida;
    EXPECT_FALSE(arvore.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

}  // namespace
}  // namespace orv::menu::testes
