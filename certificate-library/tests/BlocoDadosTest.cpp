/*
 * Tests BlocoDados: the length and the zero byte kept after the data for each way of building one,
 * then copying, self-copy, release, write access and moves, and the refusal of lengths past the
 * signed 32-bit range.
 */
#include "certificate-library/BlocoDados.h"

#include <cstring>

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using orv::certlib::BlocoDados;
using orv::certlib::testing::HugeZeroSpan;

TEST(CertLibEncodingBlocoDados, KeepsAZeroByteAfterTheData) {
    const std::uint8_t raw[] = {'a', 'b', 0, 'c'};
    const BlocoDados cases[] = {BlocoDados(std::span(raw)), BlocoDados(std::string_view("abc")),
                                BlocoDados(std::vector<std::uint8_t>{1, 2, 3}), BlocoDados::zerado(5),
                                BlocoDados(), BlocoDados(std::string_view())};
    // sizes[i] is the expected length of cases[i]. The raw array counts its embedded zero, so it
    // has 4.
    const std::int32_t sizes[] = {4, 3, 3, 5, 0, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const BlocoDados& b = cases[i];
        EXPECT_EQ(b.tamanho(), sizes[i]);
        EXPECT_EQ(b.vazio(), sizes[i] == 0);
        ASSERT_NE(b.dados(), nullptr);
        // Even an empty block gives a non-null pointer with a zero at dados()[tamanho()].
        EXPECT_EQ(b.dados()[b.tamanho()], 0);
        EXPECT_EQ(b.bytes().size(), static_cast<std::size_t>(sizes[i]));
    }
    EXPECT_STREQ(cases[0].comoTexto(), "ab");  // read as text, it stops at the first zero
    EXPECT_STREQ(cases[1].comoTexto(), "abc");
    EXPECT_STREQ(cases[4].comoTexto(), "");
}

TEST(CertLibEncodingBlocoDados, CopyAndRelease) {
    BlocoDados a(std::string_view("conteudo"));
    BlocoDados b(std::string_view("x"));
    b.copiar(a);
    EXPECT_EQ(b, a);
    EXPECT_NE(b.dados(), a.dados());  // its own buffer
    // Copying a block into itself keeps its content.
    b.copiar(b);
    EXPECT_STREQ(b.comoTexto(), "conteudo");
    b.copiar(BlocoDados());
    EXPECT_TRUE(b.vazio());
    a.liberar();
    EXPECT_EQ(a.tamanho(), 0);
    EXPECT_EQ(a.dados()[0], 0);

    BlocoDados z = BlocoDados::zerado(3);
    std::memcpy(z.paraEscrita(), "xyz", 3);
    EXPECT_STREQ(z.comoTexto(), "xyz");
    // An empty block gives no writable pointer, although dados() is never null.
    EXPECT_EQ(BlocoDados().paraEscrita(), nullptr);

    BlocoDados moved(std::move(z));
    EXPECT_STREQ(moved.comoTexto(), "xyz");
    // After a move, the source has length 0 and still holds its zero byte.
    EXPECT_EQ(z.tamanho(), 0);  // NOLINT(bugprone-use-after-move): BlocoDados documents its moved-from state
    EXPECT_EQ(z.dados()[0], 0);
    z = std::move(moved);
    EXPECT_STREQ(z.comoTexto(), "xyz");
    EXPECT_TRUE(moved.vazio());
}

TEST(CertLibEncodingBlocoDados, LengthsBeyondSigned32BitAreRefused) {
    EXPECT_THROW(BlocoDados::zerado(-1), std::length_error);
    // 2^31 bytes is one past INT32_MAX, so the length check throws before any byte is read.
    const HugeZeroSpan over(std::size_t{1} << 31);  // INT32_MAX + 1 bytes, never read
    EXPECT_THROW(BlocoDados{over.span()}, std::length_error);
    EXPECT_THROW(BlocoDados{over.text()}, std::length_error);
}

}  // namespace
