// SHA-256: the published test vectors plus lengths around the padding boundaries and bytes
// above 0x7F.
#include "platform/base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace r08 {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

class Sha256Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, DigestMatches) {
  EXPECT_EQ(Sha256Hex(GetParam().message), GetParam().digest);
}

std::string AllByteValues() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Published, Sha256Vectors,
    ::testing::Values(
        Vector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"Message448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"Message896Bits",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
               "klmnopqrlmnopqrsmnopqrstnopqrstu",
               "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        Vector{"MillionA", std::string(1000000, 'a'),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& info) { return std::string(info.param.name); });

// 55 bytes is the longest message whose padding fits its own block; 56 and 63 need a second
// one; 64, 65, 119 and 120 cross a full block first.
INSTANTIATE_TEST_SUITE_P(
    PaddingBoundaries, Sha256Vectors,
    ::testing::Values(Vector{"A55", std::string(55, 'a'),
                             "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
                      Vector{"A56", std::string(56, 'a'),
                             "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
                      Vector{"A63", std::string(63, 'a'),
                             "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
                      Vector{"A64", std::string(64, 'a'),
                             "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
                      Vector{"A65", std::string(65, 'a'),
                             "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
                      Vector{"A119", std::string(119, 'a'),
                             "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
                      Vector{"A120", std::string(120, 'a'),
                             "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes are taken unsigned: a sign-extension slip shows up on 0x80..0xFF and on UTF-8 text.
INSTANTIATE_TEST_SUITE_P(
    HighBytes, Sha256Vectors,
    ::testing::Values(Vector{"AllByteValues", AllByteValues(),
                             "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
                      Vector{"Utf8Password", "Senha@\xC3\x87\xC3\xA3o",
                             "fed9d723ce4e71d2c3f361f5eeaf565a6131cd2580d8b292d159a59c93864640"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256, EmbeddedZeroByteIsHashed) {
  // The whole view is hashed, not only up to the first NUL.
  EXPECT_EQ(Sha256Hex(std::string("ab\0c", 4)),
            "6c032e631d39a14d85aff7e319546af701e26c97b57ca95fbfe9c6ba855f67bf");
}

}  // namespace
}  // namespace r08
