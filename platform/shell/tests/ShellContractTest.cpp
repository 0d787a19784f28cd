// The pieces of the file-manager contract that both sides share: the drop
// list (count, lengths, copies that never pass the buffer), the data object
// that hands it out, and the menu model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/shell/DropList.h"
#include "platform/shell/FileDataObject.h"
#include "platform/shell/Menu.h"

namespace orv::shell {
namespace {

using orv::com::ComPtr;

// `nome` becomes the suffix of each instantiated test's name.
struct CasoLista {
    const char* nome;
    std::vector<std::string> caminhos;
};

class DropListTest : public ::testing::TestWithParam<CasoLista> {};

TEST_P(DropListTest, EveryPathComesBackWholeAndCopiesStopAtTheBuffer) {
    const auto& caminhos = GetParam().caminhos;
    MemoryBlock bloco = BuildDropList(caminhos);
    ASSERT_NE(bloco, nullptr);
    // The count query ignores the buffer and size.
    EXPECT_EQ(DragQueryFile(bloco, DRAG_QUERY_COUNT, nullptr, 0), caminhos.size());
    for (UINT i = 0; i < caminhos.size(); ++i) {
        const UINT n = DragQueryFile(bloco, i, nullptr, 0);
        ASSERT_EQ(n, caminhos[i].size());
        // Exactly n + 1 bytes, so a correct copy fills the path and its terminator with no 'x'
        // left over.
        std::string inteiro(n + 1, 'x');
        EXPECT_EQ(DragQueryFile(bloco, i, inteiro.data(), n + 1), n);
        EXPECT_EQ(inteiro, caminhos[i] + '\0');
        // A short buffer gets a terminated prefix and never a byte more.
        std::string curto(6, '#');
        const UINT copiados = DragQueryFile(bloco, i, curto.data(), 4);
        // Size 4 allows 3 bytes: "/x" (n = 2) copies 2, and the 5000-byte path copies 3.
        EXPECT_EQ(copiados, std::min<UINT>(n, 3));
        EXPECT_EQ(curto.substr(0, copiados), caminhos[i].substr(0, copiados));
        EXPECT_EQ(curto[copiados], '\0');
        EXPECT_EQ(curto.substr(4), "##");
    }
    // An index equal to the count is past the end and gives 0.
    EXPECT_EQ(DragQueryFile(bloco, static_cast<UINT>(caminhos.size()), nullptr, 0), 0u);
    FreeMemory(bloco);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DropListTest,
    ::testing::Values(CasoLista{"Empty", {}}, CasoLista{"One", {"/home/u/contrato.pdf"}},
                      CasoLista{"Several", {"/a b/c.txt", "/d\"e", "/f\ng", ""}},
                      CasoLista{"Long", {std::string(5000, 'a'), "/x"}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(DropList, ABlockThatIsNoListGivesNothing) {
    // A zeroed block has no marker, so it reads as no list.
    MemoryBlock bloco = AllocateMemory(16);
    EXPECT_EQ(DragQueryFile(bloco, DRAG_QUERY_COUNT, nullptr, 0), 0u);
    FreeMemory(bloco);
    EXPECT_EQ(DragQueryFile(nullptr, DRAG_QUERY_COUNT, nullptr, 0), 0u);
    // Built with an explicit length of 3, because a plain literal would stop at the NUL.
    EXPECT_THROW(BuildDropList({std::string("a\0b", 3)}), std::invalid_argument);
}

TEST(FileDataObject, GivesTheDropListInMemoryOnly) {
    ComPtr<IDataObject> dados;
    ASSERT_EQ(CreateFileDataObject({"/um", "/dois"}, dados.put()), orv::com::S_OK);
    FormatEtc f{FORMAT_DROP_LIST, nullptr, ASPECT_CONTENT, -1, MEDIUM_MEMORY};
    StorageMedium m;
    ASSERT_EQ(dados->GetData(&f, &m), orv::com::S_OK);
    EXPECT_EQ(DragQueryFile(LockMemory(m.memory), DRAG_QUERY_COUNT, nullptr, 0), 2u);
    UnlockMemory(m.memory);
    ReleaseStgMedium(&m);
    // Releasing empties the medium as well as freeing the block.
    EXPECT_EQ(m.memory, nullptr);

    // Format 1 fails the format check before the medium is looked at.
    FormatEtc texto{1, nullptr, ASPECT_CONTENT, -1, MEDIUM_MEMORY};
    EXPECT_EQ(dados->GetData(&texto, &m), DATA_E_FORMAT);
    // Medium 4 lacks the memory bit, so the format passes and the medium check fails.
    FormatEtc outroMeio{FORMAT_DROP_LIST, nullptr, ASPECT_CONTENT, -1, 4};
    EXPECT_EQ(dados->GetData(&outroMeio, &m), DATA_E_MEDIUM);
}

TEST(Menu, ItemsAndPopupsByPosition) {
    ComPtr<IMenu> menu, popup;
    ASSERT_EQ(CreatePopupMenu(menu.put()), orv::com::S_OK);
    ASSERT_EQ(CreatePopupMenu(popup.put()), orv::com::S_OK);
    // Order traced: "b" at 0 gives [b]; "a" at 0 gives [a, b]; "d" at 99 appends, giving [a, b,
    // d]; the popup "c" at 2 gives [a, b, c, d].
    EXPECT_EQ(menu->InsertItem(0, 10, "b"), orv::com::S_OK);
    EXPECT_EQ(menu->InsertItem(0, 11, "a"), orv::com::S_OK);
    EXPECT_EQ(menu->InsertItem(99, 12, "d"), orv::com::S_OK);
    EXPECT_EQ(menu->InsertPopup(2, popup.get(), "c"), orv::com::S_OK);
    // The two refused inserts must leave the count at 4.
    EXPECT_EQ(menu->InsertPopup(0, menu.get(), "self"), orv::com::E_INVALIDARG);
    EXPECT_EQ(menu->InsertItem(0, 1, nullptr), orv::com::E_INVALIDARG);
    ASSERT_EQ(menu->GetItemCount(), 4u);
    std::vector<std::string> textos;
    for (UINT i = 0; i < 4; ++i) {
        MenuItem item;
        ASSERT_EQ(menu->GetItem(i, &item), orv::com::S_OK);
        textos.emplace_back(item.text);
        if (i == 2) {
            // The item gives back the same popup object that was inserted, not a copy.
            EXPECT_EQ(item.popup, popup.get());
        }
    }
    EXPECT_EQ(textos, (std::vector<std::string>{"a", "b", "c", "d"}));
    MenuItem fora;
    // Position 4 equals the count, so it is past the end.
    EXPECT_EQ(menu->GetItem(4, &fora), orv::com::E_INVALIDARG);
}

}  // namespace
}  // namespace orv::shell
