#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>

#include "system/file_names.h"

using namespace dscc;

namespace {

TEST(FileNames, LastCharAsTheNameIsSpelled) {
    struct Case {
        std::string name;
        const char* chars;
        size_t at;
    } cases[] = {
        {"dir/sub\\cpu.dsc", "/\\", 7},
        {"cpu", "/\\:", std::string::npos},
        {"", "/", std::string::npos},
        {"a:b:c", ":", 3},
        {"\\", "\\", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(find_last_char(c.name, c.chars), c.at) << c.name;
}

// In a double-byte code page the second byte of a character may be 0x5C,
// the backslash: in Shift-JIS 0x95 0x5C is one character. It ends no
// directory.
TEST(FileNames, SecondByteOfADoubleByteCharacterIsNoSeparator) {
#ifdef _WIN32
    if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not Shift-JIS (932)";
    EXPECT_EQ(find_last_char("dir\\\x95\x5c", "\\"), 3u);
    EXPECT_EQ(find_last_char("\x95\x5c\\cpu", "\\"), 2u);
    EXPECT_EQ(find_last_char("\x95\x5c", "\\"), std::string::npos);
#else
    GTEST_SKIP() << "names are bytes on this system";
#endif
}

// A byte above 0x7F is read in the ANSI code page on Windows, as fopen reads
// it; 0x80 is the euro sign in the Western one.
TEST(FileNames, PathsAndUtf8InTheSystemsSpelling) {
    const std::string name = "a\x80" "b.dis";
#ifdef _WIN32
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    EXPECT_EQ(system_path(name).wstring(), L"a\u20ACb.dis");
    EXPECT_EQ(name_as_utf8(name), "a\xE2\x82\xAC" "b.dis");
#else
    EXPECT_EQ(system_path(name).string(), name);
    EXPECT_EQ(name_as_utf8(name), name);
#endif
}

}  // namespace
