/*
 * Checks how the DEF section parser turns variable declarations and #define lines into entries of
 * the context. Each test parses one text, then looks names up and compares the complete messages,
 * so a missing report and a surplus one both fail. Entries, codes and messages are checked
 * together because many faulty declarations are reported and still entered, while others are
 * dropped. Some tests also look at the lexer's text pool, which must get back the bytes of words
 * that are not kept.
 */
#include "declarations/variables.h"

#include <gtest/gtest.h>

#include <string>

#include "format/clock_sequences.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// Runs the DEF section parser over text; the section ends at the input's end.
struct Def : LexerTest {
    int parse(const std::string& text) {
        set_input_text(ctx(), text);
        return parse_def_section(ctx()).code;
    }
    uint16_t code_of(const char* name) {
        const GlobalVariable* v = find_global_variable(ctx(), name);
        // EXPECT is used because ASSERT cannot return from a function that yields a value. The
        // fallback 0xFFFF avoids reading through a null pointer and lets the test go on.
        EXPECT_NE(v, nullptr) << name;
        return v ? v->code : 0xFFFF;
    }
};

TEST_F(Def, VariableCodesFollowTypeAndPosition) {
    EXPECT_EQ(parse("int a, b;\nchar c;\nunsigned d;\nunsigned char e;\nlong f;\nunsigned int g;\n"
                    "INT h;\n"),
              LINE_EOF);
    EXPECT_EQ(messages(), "");
    // The low five bits are the variable's position, the upper three its type: 0x20 int, 0x40
    // char, 0x60 long, with 0x80 added for unsigned. So e, the fifth variable and an unsigned
    // char, gets 0xC0 + 4 = 0xC4.
    struct {
        const char* name;
        uint16_t code;
    } expected[] = {{"a", 0x20}, {"b", 0x21}, {"c", 0x42}, {"d", 0xA3}, {"e", 0xC4},
                    {"f", 0x65}, {"g", 0xA6}, {"h", 0x27}};
    for (auto& e : expected) EXPECT_EQ(code_of(e.name), e.code) << e.name;
    EXPECT_EQ(ctx().decl.global_variable_count, 8);
}

TEST_F(Def, StaticVariables) {
    parse("static char s;\nstatic t;\nstatic int z;\nunsigned static u;\n");
    EXPECT_EQ(code_of("s"), STATIC_CHAR_CODE);
    EXPECT_EQ(code_of("t"), STATIC_CHAR_CODE);
    EXPECT_EQ(code_of("z"), STATIC_CHAR_CODE);
    EXPECT_EQ(code_of("u"), STATIC_CHAR_CODE);
    // A plain "static" counts as static char. Each further static is reported but entered all the
    // same, and "static int" draws two messages, one for the type and one for the repetition.
    EXPECT_EQ(messages(), error_line(2, 243, "static char multiple declared") +
                             error_line(3, 55, "illegal unsigned variable type: int") +
                             error_line(3, 243, "static char multiple declared") +
                             error_line(4, 243, "static char multiple declared"));
    EXPECT_TRUE(find_static_char(ctx()));
}

TEST_F(Def, UnsignedCombinationsReported) {
    parse("unsigned long a;\nunsigned unsigned b;\n");
    // The unsigned bit is set even where it is reported: long gives 0x60 + 0x80 = 0xE0, and the
    // doubled unsigned gives no type bits, just 0x80 plus position 1.
    EXPECT_EQ(code_of("a"), 0xE0);
    EXPECT_EQ(code_of("b"), 0x81);
    EXPECT_EQ(messages(), error_line(1, 55, "illegal unsigned variable type: long") +
                             error_line(2, 55, "illegal unsigned variable type: unsigned"));
}

TEST_F(Def, TypeKeywordsGiveTheirBytesBack) {
    parse("unsigned char a;\n");
    EXPECT_STREQ(ctx().lex.text_pool, "a");
    // The name and its ending zero take two bytes; the words "unsigned" and "char" leave nothing
    // behind.
    EXPECT_EQ(ctx().lex.text_pool_next, 2);
}

TEST_F(Def, SemicolonRules) {
    parse("int a; int b;\nint c ;\nint d\nint e, f");
    EXPECT_NE(find_global_variable(ctx(), "a"), nullptr);
    EXPECT_EQ(find_global_variable(ctx(), "b"), nullptr);  // text after ';' is not read
    EXPECT_NE(find_global_variable(ctx(), "c"), nullptr);
    EXPECT_NE(find_global_variable(ctx(), "d"), nullptr);
    EXPECT_NE(find_global_variable(ctx(), "f"), nullptr);  // a last line without newline
    EXPECT_EQ(messages(), syntax_line(2, 57, "missing ';' ") + syntax_line(3, 57, "missing ';' "));
}

TEST_F(Def, ListSeparators) {
    parse("int a,   b;\nint c ,d;\n");
    EXPECT_NE(find_global_variable(ctx(), "b"), nullptr);
    EXPECT_NE(find_global_variable(ctx(), "c"), nullptr);
    // Blanks may follow a comma but not precede it: the blank after c ends the list, so d is lost.
    EXPECT_EQ(find_global_variable(ctx(), "d"), nullptr);
    EXPECT_EQ(messages(), syntax_line(2, 57, "missing ';' "));
}

TEST_F(Def, BadTypeAndNameClashes) {
    ctx().decl.label_identifiers[0] = {"ADDR", 0, 0};
    ctx().decl.label_identifier_count = 1;
    enter_clock_sequence_identifier(ctx().format, "S1", 0);
    parse("float x;\nint ADDR, S1, tell, TellPart;\n#define K 1\nint K;\nint ADDR;\n");
    EXPECT_EQ(messages(),
              error_line(1, 50, "illegal variable type: float") +
                  error_line(2, 273, "name already in use ADDR") + error_line(2, 273, "name already in use S1") +
                  error_line(2, 256, "reserved name: tell") + error_line(2, 256, "reserved name: TellPart") +
                  error_line(4, 56, "global variable 'K' multiple declared") +
                  error_line(5, 56, "global variable 'ADDR' multiple declared"));
    // The four are ADDR, S1, tell and TellPart. A clash with a constant or an earlier variable is
    // stricter: K and the second ADDR are not entered, nor is x with its unknown type.
    EXPECT_EQ(ctx().decl.global_variable_count, 4);  // clashing names are still declared
}

TEST_F(Def, ThirtyThirdVariable) {
    std::string text;
    for (int i = 0; i < 33; ++i) text += "char v" + std::to_string(i) + ";\n";
    parse(text);
    EXPECT_EQ(ctx().decl.global_variable_count, 32);
    // Position 31 fills the five low bits: 0x40 + 0x1F = 0x5F. A 33rd variable would run over into
    // the type bits.
    EXPECT_EQ(code_of("v31"), 0x5F);
    EXPECT_EQ(find_global_variable(ctx(), "v32"), nullptr);
    EXPECT_EQ(messages(), error_line(33, 32, "maximum number of global variables (32) exceeded"));
}

TEST_F(Def, Defines) {
    parse("#define A 0x7FFF\n# DEFINE B -32768\n#define C 40000\n#define D 'x'\n#Define E 1\n");
    // 40000 is reported but still stored, wrapped to 16 bits: 40000 - 65536 = -25536. The keyword
    // may be all lower or all upper case, with blanks after the '#', but the mixed "Define" is
    // refused.
    struct {
        const char* name;
        int16_t value;
    } expected[] = {{"A", 32767}, {"B", -32768}, {"C", -25536}, {"D", 'x'}};
    for (auto& e : expected) {
        const Constant* c = find_constant(ctx(), e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->value, e.value) << e.name;
    }
    EXPECT_EQ(find_constant(ctx(), "E"), nullptr);
    EXPECT_EQ(messages(), error_line(3, 70, "number too big") + syntax_line(5, 68, "missing 'define' "));
}

TEST_F(Def, DefineNameAlreadyUsed) {
    parse("int v;\n#define v 1\n#define K 2\n#define K 3\n");
    // Constants and variables share their names, so v is refused as a constant, and a repeated K
    // keeps its first value.
    EXPECT_EQ(messages(), error_line(2, 69, "constant 'v' multiple declared") +
                             error_line(4, 69, "constant 'K' multiple declared"));
    EXPECT_EQ(find_constant(ctx(), "K")->value, 2);
    // The refused names gave their bytes back: only "v" and "K" stay in the pool.
    EXPECT_EQ(ctx().lex.text_pool_next, 4);
}

TEST_F(Def, HashOnlyStartsADefineAtTheLineStart) {
    parse("int a; #define X 1\n");
    EXPECT_EQ(find_constant(ctx(), "X"), nullptr);
    // The rest of the line after the ';' is skipped unread, so the #define there brings neither a
    // constant nor a message.
    EXPECT_EQ(messages(), "");
}

TEST_F(Def, HundredAndThirtiethConstant) {
    std::string text;
    for (int i = 0; i < 130; ++i) text += "#define K" + std::to_string(i) + " " + std::to_string(i) + "\n";
    parse(text);
    EXPECT_EQ(ctx().decl.constant_count, 129);
    EXPECT_EQ(messages(), error_line(130, 41, "maximum number of number of constants (129) exceeded"));
}

TEST_F(Def, SectionEndsAtTheNextHeader) {
    // A repeated %%DEF header does not end the section, and a declaration behind it on the same
    // line is read. %%EQU ends it, with c left unread.
    EXPECT_EQ(parse("int a;\n%%DEF\n%%DEF int b;\n%%EQU\nint c;\n"), LINE_EQU_HEADER);
    EXPECT_NE(find_global_variable(ctx(), "b"), nullptr);
    EXPECT_EQ(find_global_variable(ctx(), "c"), nullptr);
}

}  // namespace
